/*
 * Builds a dictionary in memory that an import can write into, and turns its section into one line
 * of text for comparison. The constructor extends the default structure first and creates the
 * dictionary afterwards, then tells the section which attribute holds its notes. Add puts entries
 * in as existing data, and Dump walks the section through DumpNode, which calls itself for child
 * nodes.
 */
#include "csvfixture.h"

#include "quendle/model/dtd.h"

CSVTestDoc::CSVTestDoc()
{
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    doc.CreateDefaultRefLabels();
    zcDTD* dtd = doc.GetDTD();
    zcElement* entry = dtd->GetElementByID(ELEMID_ENTRY);
    auto* list = new zcAttrList(L"PoS");
    // The list and its items draw their numbers from the same counter, so none of them share one.
    list->SetID(dtd->AssignListID());
    list->AddListItem((int)dtd->AssignListID(), L"noun", true);
    list->AddListItem((int)dtd->AssignListID(), L"verb", true);
    dtd->AddAttrListLoad(list);
    pos = new zcAttribute(entry);
    pos->SetID(dtd->AssignTypeID());
    pos->SetName(L"PoS");
    pos->SetType(ATTR_LIST);
    pos->SetDefaultType(ATTRDEF_IMPLIED);
    pos->SetList(list);
    entry->AddAttribute(pos);
    notes = new zcAttribute(entry);
    notes->SetID(dtd->AssignTypeID());
    notes->SetName(L"Notes");
    notes->SetType(ATTR_CDATA);
    notes->SetDefaultType(ATTRDEF_IMPLIED);
    entry->AddAttribute(notes);
    auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
    doc.SetDictionary(dict);
    dict->CreateMonolingual(L"Test", L"English", 0, L"", L"");
    section = dict->GetLanguage(0);
    // The notes field is recorded by attribute ID, so this has to come after SetID above.
    section->m_aNotesDesc.push_back(zcAttributeDesc(ELEMID_ENTRY, notes->GetID()));
}

CSVTestDoc::~CSVTestDoc() = default;

zcEntry* CSVTestDoc::Add(const std::wstring& lemma)
{
    auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
    e->SetLemmaSign(lemma.c_str());
    section->InsertEntry(e);
    std::vector<zcEntry*> changed;
    // Runs after the insertion so that the new entry is counted among its homonyms. The list of
    // changed entries is not needed here.
    section->FixHomonymNumbers(e, changed);
    return e;
}

std::wstring CSVTestDoc::DumpNode(zcNode* node)
{
    std::wstring out;
    zcElement* elem = node->GetElement();
    out += elem ? elem->GetName() : L"?";
    if (node->IsKindOfClass(NODE_ENTRY)) {
        auto* e = static_cast<zcEntry*>(node);
        // An entry shows its lemma in place of the element name.
        out = e->GetLemmaSign() ? e->GetLemmaSign() : L"";
        if (e->GetHomNum())
            out += L"#" + std::to_wstring(e->GetHomNum());
    }
    std::wstring attrs;
    for (unsigned i = 0; elem && i < elem->GetNumAttributes(); ++i) {
        zcAttribute* a = elem->GetAttribute(i);
        if (node->IsKindOfClass(NODE_ENTRY) && (a->GetID() == ATTRID_ENTRY_LEMMASIGN || a->GetID() == ATTRID_ENTRY_HOMNUM))
            continue;
        const std::wstring v = node->GetAttributeDisplayAsString(a);
        // A real value of "0" is dropped too, so a test cannot tell it from an unset one.
        if (v.empty() || v == L"0")
            continue;
        attrs += (attrs.empty() ? L"" : L",") + std::wstring(a->GetName()) + L"=" + v;
    }
    if (!attrs.empty())
        out += L"{" + attrs + L"}";
    if (node->GetNumChildren()) {
        out += L"[";
        // Children nest in the same form, as in cat[Sense{Number=1,Gloss=feline}].
        for (int i = 0; i < node->GetNumChildren(); ++i)
            out += (i ? L"," : L"") + DumpNode(node->GetChild(i));
        out += L"]";
    }
    return out;
}

std::wstring CSVTestDoc::Dump() const
{
    std::wstring out;
    for (int i = 0; i < section->GetNumEntries(); ++i)
        out += (i ? L" | " : L"") + DumpNode(section->GetEntry(i));
    return out;
}
