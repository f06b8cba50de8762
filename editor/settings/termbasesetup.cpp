/*
 * Adds languages to a termbase, finds the language that fits a code, and files term lines into an
 * entry. SetupTermbaseLanguages makes its checks first, then takes the document's write lock,
 * builds one element type per language and puts a node of each into the entries. The language and
 * term special types tie the parts together: the set-up appends element and attribute IDs to them,
 * and the matcher and the filing look languages and term attributes up there. For lines from other
 * documents, zAddTermLanguagesOfLines runs first, because zAddAllLines_zdTerm only files under
 * languages that exist by then.
 */
#include "editor/settings/termbasesetup.h"

#include <algorithm>
#include <set>

#include "Shared/editing/editgate.h"
#include "Shared/editing/structure.h"
#include "Shared/editing/structureevents.h"
#include "Shared/localisation/translate.h"
#include "quendle/base/log.h"
#include "quendle/filter/multisearch.h"
#include "quendle/intl/languagedb.h"
#include "quendle/io/io.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/privilege.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/escape.h"
#include "quendle/text/strings.h"

namespace
{
// Null until something is registered, so whoever takes it from the getter has to test it before
// calling.
zfnTermbaseLanguagesDialog g_pfnLanguagesDialog = nullptr;

// The length is repeated as a plain 10 in zTermLanguageColour, AddLanguage and
// SetupTermbaseLanguages; adding or dropping a colour means changing all of them.
const wchar_t* const kColours[] = {L"963c3c", L"AD4A18", L"AD9410", L"6B6B21", L"425A10",
                                   L"184A18", L"004A4A", L"005263", L"08215A", L"21004A"};

// The style stays at its defaults and m_bTerm stays false; the zsTermbaseSetup constructor changes
// them on the returned field where needed.
zsTermField Field(const wchar_t* name, bool enabled, zeType type, zeDefaultType defaultType,
                  std::vector<std::wstring> items = {})
{
    zsTermField f;
    f.m_sName = name;
    f.m_bEnabled = enabled;
    f.m_eType = type;
    f.m_eDefaultType = defaultType;
    f.m_aListItems = std::move(items);
    return f;
}

/// The attribute of a language element that holds its code: "xml:lang", else "lang".
zcAttribute* CodeAttribute(zcElement* language)
{
    if (!language)
        return nullptr;
    zcAttribute* attr = language->FindAttributeByName(L"xml:lang");
    return attr ? attr : language->FindAttributeByName(L"lang");
}

// Without a hyphen find gives npos and substr keeps the whole code: "en-US" gives "en", "en" stays
// "en", and an empty code stays empty.
std::wstring PrimarySubtag(const std::wstring& code)
{
    return code.substr(0, code.find(L'-'));
}

/// Moves the attribute's item to the end of the order, the others keeping their order.
void MoveAttrStyleToEnd(zcElementOrderItems* items, const zcAttribute* attr)
{
    if (!items || !attr)
        return;
    int at = items->FindIndexAttribute(unsigned(attr->GetID()));
    if (at < 0)
        return;
    // Swapping one step at a time is what keeps the others in order: moving B in A B C D gives A C
    // B D, then A C D B.
    for (unsigned i = unsigned(at); i + 1 < items->GetNumOrderItems(); ++i)
        items->SwopItems(i, i + 1);
}

// Goes by default type, not by name. If two attributes share the type only the earlier one is
// found, so ReorderEntryTail leaves the later one in its place.
const zcAttribute* FirstOfDefaultType(const zcElement* elem, zeDefaultType type)
{
    for (unsigned i = 0; i < elem->GetNumAttributes(); ++i)
        if (const zcAttribute* a = elem->GetAttribute(i); a && a->GetDefaultType() == type)
            return a;
    return nullptr;
}

/// The entry element's notes, date changed, date created, user changed and user created go to
/// the end of its order in every style set, in this order.
void ReorderEntryTail(zcDocument* doc, zcElement* entry)
{
    moLog("ReorderStyles");
    // The array order is the final order, as each attribute moved to the end pushes the ones moved
    // before it forward. Attributes the entry element lacks are null here and MoveAttrStyleToEnd
    // passes over them.
    const zcAttribute* tail[] = {entry->FindAttributeByName(L"Notes"), FirstOfDefaultType(entry, ATTRDEF_DATECHANGED),
                                 FirstOfDefaultType(entry, ATTRDEF_DATECREATED),
                                 FirstOfDefaultType(entry, ATTRDEF_USERCHANGED),
                                 FirstOfDefaultType(entry, ATTRDEF_USERCREATED)};
    for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i) {
        zcStyles* set = doc->GetStyleSet(i);
        zcElementOrderItems* items = set && set->GetOrder() ? set->GetOrder()->GetOrderElement(entry) : nullptr;
        for (const zcAttribute* attr : tail)
            MoveAttrStyleToEnd(items, attr);
    }
}

/// The list of a list field: the list of that name in the structure, made when missing.
zcAttrList* FieldList(zcDTD* dtd, zcAttribute* attr)
{
    // An attribute that already has a list keeps it. Otherwise the search by name makes languages
    // share: the first new language creates the list "PartOfSpeech", and the second finds that
    // same list instead of making another.
    if (attr->GetList())
        return attr->GetList();
    zcAttrList* list = dtd->FindListByName(attr->GetName());
    if (!list) {
        list = new zcAttrList(attr->GetName());
        list->SetID(dtd->AssignListID());
        dtd->AddAttrList(list);
    }
    attr->SetList(list);
    return list;
}

// Takes a new type ID from the structure on each call. The result can be null, and the callers
// test it before they add a style.
zcAttribute* NewAttribute(zcDocument* doc, zcElement* elem, const std::wstring& name, zeType type,
                          zeDefaultType defaultType, const wchar_t* defaultValue)
{
    zcDTD* dtd = doc->GetDTD();
    return AddElementAttribute(doc, elem, name.c_str(), type, defaultType, defaultValue,
                               static_cast<int>(dtd->AssignTypeID()), 0, true, true);
}

/// One language: its element, attributes, styles and special-type entries. Null when its name is
/// taken (the language is skipped).
zcElement* AddLanguage(zcDocument* doc, zcElement* entry, const zsTermbaseSetup& setup, const zsTermLanguage& language,
                       size_t& colour)
{
    zcDTD* dtd = doc->GetDTD();
    const std::wstring name = zTermLanguageElementName(language.m_sName);
    // This test is needed even though SetupTermbaseLanguages has already compared names: two
    // languages of one set-up can lead to the same element name, and then the second finds the
    // element the first has just made.
    if (dtd->FindElementByName(name.c_str()))
        return nullptr;
    zcElement* elem = AddElement(doc, name.c_str(), NODE_NODE, static_cast<int>(dtd->AssignTypeID()), 0, false);
    if (!elem)
        return nullptr;
    // A language is recorded by its element alone, with 0 as attribute ID; the term special type
    // further down records the element together with its term attribute.
    doc->FindSpecial(SPECIAL_TERM_LANGUAGE, true)->aDesc.emplace_back(elem->GetID(), 0);
    entry->AddChildElement(elem, CHILD_ONEORMORE, 0);
    // Each style set has its own order, so the new child is entered in every one that has an
    // order.
    for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i)
        if (zcOrder* order = doc->GetOrderByIndex(i))
            order->AddElementOrderChild(entry, elem, true);
    zAddStyleElement(doc, elem, L"", -1, -1, -1, -1, -1, -1, L"", L"", L"", L"", zTermLanguageColour(colour), L"",
                     L"%n", L"", L"%n");
    // The counter belongs to the caller and moves on only once an element was made, so skipped
    // languages use up no colour. Starting at 8, three new languages get the colours 8, 9 and 0.
    colour = (colour + 1) % 10;

    // The code is stored as the fixed attribute's default value, which is where
    // FindClosestMatchingTermLang reads it back.
    if (zcAttribute* code = NewAttribute(doc, elem, L"xml:lang", ATTR_CDATA, ATTRDEF_FIXED, language.m_sCode.c_str())) {
        zAddStyleAttribute(doc, elem, code, L"", 7, -1, -1, -1, -1, -1, L"[", L"]", L"", L"", L"", L"", L"", L"", L"");
        // The code is hidden in each style set whose order lists it; a set without an order, or
        // without an item for this attribute, is passed over.
        for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i) {
            zcOrder* order = doc->GetOrderByIndex(i);
            zcElementOrderItems* items = order ? order->GetOrderElement(elem) : nullptr;
            const int at = items ? items->FindIndexAttribute(unsigned(code->GetID())) : -1;
            if (at >= 0)
                items->GetOrderItem(unsigned(at))->SetVisible(false);
        }
    }
    for (const zsTermField& field : setup.m_aFields) {
        if (!field.m_bEnabled)
            continue;
        // The correction is made on a copy, since the set-up is const and its field names are used
        // again for the next language.
        std::wstring fieldName = field.m_sName;
        zMakeValidXMLName(fieldName);
        zcAttribute* attr = NewAttribute(doc, elem, fieldName, field.m_eType, field.m_eDefaultType, nullptr);
        // A field whose attribute could not be made is dropped by itself; the language still gets
        // its other fields.
        if (!attr)
            continue;
        const zcStyle& s = field.m_Style;
        zAddStyleAttribute(doc, elem, attr, s.sFont.c_str(), s.fSize, s.nB, s.nI, s.nU, s.nSup, s.nSub,
                           s.sBeforeI.c_str(), s.sAfterI.c_str(), s.sBeforeO.c_str(), s.sAfterO.c_str(), L"", L"",
                           s.sBeforeG.c_str(), s.sAfterG.c_str(), s.sBetween.c_str());
        if (field.m_eType == ATTR_LIST || field.m_eType == ATTR_LISTN) {
            zcAttrList* list = FieldList(dtd, attr);
            // Only an empty list is filled. With three new languages sharing "PartOfSpeech", its
            // nine values go in once, and a list the termbase had already filled keeps its own
            // values.
            if (list->GetNumItems() == 0)
                for (const std::wstring& item : field.m_aListItems)
                    list->AddListItem(static_cast<int>(dtd->AssignListID()), item.c_str());
        }
        if (field.m_bTerm) {
            // This pair is how zAddAllLines_zdTerm later finds the attribute to write a term into.
            // A language without such a pair can't take any lines.
            doc->FindSpecial(SPECIAL_TERM_TERM, true)->aDesc.emplace_back(elem->GetID(), attr->GetID());
            // Only the term attribute is marked right-to-left; the language's other fields keep
            // their flags.
            if (zIsRightToLeftLanguage(language.m_sCode))
                attr->SetFlags(attr->GetFlags() | ATTRFLAG_RTL);
        }
    }
    // "Created" and "Modified" are not among the set-up's fields, so each new language gets them
    // whatever is enabled, after the fields.
    if (zcAttribute* created = NewAttribute(doc, elem, L"Created", ATTR_CDATA, ATTRDEF_DATECREATED, nullptr))
        zAddStyleAttribute(doc, elem, created, L"", 8, -1, 1, -1, -1, -1, L" [", L"]", L"", L"", L"444444", L"", L"",
                           L"", L"");
    if (zcAttribute* modified = NewAttribute(doc, elem, L"Modified", ATTR_CDATA, ATTRDEF_DATECHANGED, nullptr))
        zAddStyleAttribute(doc, elem, modified, L"", 8, -1, -1, -1, -1, -1, L" [", L"]", L"", L"", L"444444", L"",
                           L"", L"", L"");
    return elem;
}

// Returns what the sections hold at the time of the call, in section order, without loading
// anything. SetupTermbaseLanguages therefore loads the sections before it relies on this list.
std::vector<zcEntry*> AllEntries(zcDocument* doc)
{
    std::vector<zcEntry*> out;
    for (int s = 0; s < doc->GetNumSections(); ++s)
        if (zcLanguage* section = doc->GetSection(unsigned(s)))
            for (int i = 0; i < section->GetNumEntries(); ++i)
                if (zcEntry* entry = section->GetEntry(i))
                    out.push_back(entry);
    return out;
}

// Used for the exits before the first change to the structure, so aAdded is empty in what it
// returns.
zsTermbaseSetupResult Refused(zeTermbaseSetup why, std::wstring message)
{
    zsTermbaseSetupResult r;
    r.eResult = why;
    r.sMessage = std::move(message);
    moLog(L"SetupTermbaseLanguages: %ls", r.sMessage.c_str());
    return r;
}
} // namespace

// The order of the fields matters twice: AddLanguage creates the attributes in it, and
// CPanelLanguages shows the fields in it and writes a tick back by position.
zsTermbaseSetup::zsTermbaseSetup()
{
    zsTermField term = Field(L"Term", true, ATTR_CDATA, ATTRDEF_IMPLIED);
    term.m_bTerm = true;
    term.m_Style.nB = 1;
    term.m_Style.fSize = 11;
    m_aFields.push_back(term);
    zsTermField pos = Field(L"PartOfSpeech", true, ATTR_LISTN, ATTRDEF_IMPLIED,
                            {L"noun", L"verb", L"pronoun", L"adjective", L"adverb", L"preposition", L"conjunction",
                             L"interjection", L"other"});
    pos.m_Style.nI = 1;
    pos.m_Style.sBeforeO = L" ";
    pos.m_Style.sBeforeI = L"(";
    pos.m_Style.sAfterI = L")";
    m_aFields.push_back(pos);
    // No values are given, so a list newly made for this field starts out empty.
    zsTermField subject = Field(L"Subject", true, ATTR_LISTN, ATTRDEF_IMPLIED);
    subject.m_Style.sBeforeO = L" ";
    subject.m_Style.sBeforeI = L"[";
    subject.m_Style.sAfterI = L"]";
    m_aFields.push_back(subject);
    zsTermField usage = Field(L"UsageRegister", true, ATTR_LISTN, ATTRDEF_IMPLIED,
                              {L"slang", L"vulgar", L"informal", L"formal"});
    usage.m_Style.sBeforeO = L" ";
    usage.m_Style.sBeforeI = L"(";
    usage.m_Style.sAfterI = L")";
    m_aFields.push_back(usage);
    zsTermField definition = Field(L"Definition", true, ATTR_CDATA, ATTRDEF_IMPLIED);
    definition.m_Style.fSize = 9;
    definition.m_Style.sBeforeO = L" ";
    m_aFields.push_back(definition);
    zsTermField pronunciation = Field(L"Pronunciation", false, ATTR_CDATA, ATTRDEF_IMPLIED);
    pronunciation.m_Style.sBeforeO = L" ";
    pronunciation.m_Style.sBeforeI = L"[";
    pronunciation.m_Style.sAfterI = L"]";
    m_aFields.push_back(pronunciation);
    m_aFields.push_back(Field(L"Audio", false, ATTR_CDATA, ATTRDEF_SOUNDFILE));
    zsTermField image = Field(L"Image", false, ATTR_CDATA, ATTRDEF_IMAGEFILE);
    image.m_Style.sBeforeO = L"%n";
    m_aFields.push_back(image);
}

std::wstring zTermLanguageElementName(const std::wstring& name)
{
    std::wstring out = name;
    zMakeValidXMLName(out);
    std::wstring single;
    for (size_t i = 0; i < out.size(); ++i) {
        // A pair gives one dot and both are consumed, so the result isn't compared again: in
        // "a...b" the first two dots become one and the third is copied, which leaves "a..b".
        if (out[i] == L'.' && i + 1 < out.size() && out[i + 1] == L'.') {
            single += L'.';
            ++i;
            continue;
        }
        single += out[i];
    }
    if (!single.empty() && single.back() == L'.')
        single.pop_back();
    return single;
}

const wchar_t* zTermLanguageColour(size_t index)
{
    // The remainder lets any index be passed: 13 gives the same colour as 3, "6B6B21".
    return kColours[index % 10];
}

zsTermbaseSetupResult SetupTermbaseLanguages(zcDocument* doc, const zsTermbaseSetup& setup, zcProgress* progress)
{
    moLog("SetupTermbaseLanguages");
    if (!doc || !doc->GetDTD())
        return Refused(zeTermbaseSetup::NoDocument, L"");
    if (!zUserHasPrivilege(100, doc) || !zUserCanEditEntries(doc))
        return Refused(zeTermbaseSetup::NotAllowed,
                       L"Adding languages to a termbase needs the right to edit the structure and the entries.");
    // Without a data source io is null; the lock test here and the loading and check-out below are
    // then skipped.
    zcIO* io = zApp()->GetDocIO(doc);
    if (io && zIsNetworkIO(io) && !io->CheckDocLock())
        return Refused(zeTermbaseSetup::NeedsLock, L"You must first lock the database before you can use this functionality.");
    // With false the result can be null, and that is the test for a termbase. AddLanguage passes
    // true and uses the result without a test.
    zcSpecialType* languages = doc->FindSpecial(SPECIAL_TERM_LANGUAGE, false);
    if (!languages)
        return Refused(zeTermbaseSetup::NotATermbase,
                       L"This document is not a termbase: languages can be added to termbases only.");
    zcElement* entry = doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
    if (!entry)
        return Refused(zeTermbaseSetup::NoEntryElement, L"This termbase has no entry element; no language was added.");
    // Every entry gets the new languages: all are read and checked out before anything changes.
    std::vector<std::wstring> wanted;
    // Collects the element names that are really new, each once, using the same naming function as
    // AddLanguage so that both agree. If it stays empty no entry has to change, and the loading
    // and check-out are skipped.
    for (const zsTermLanguage& language : setup.m_aLanguages) {
        const std::wstring name = zTermLanguageElementName(language.m_sName);
        if (!doc->GetDTD()->FindElementByName(name.c_str()) &&
            std::find(wanted.begin(), wanted.end(), name) == wanted.end())
            wanted.push_back(name);
    }
    if (!wanted.empty() && io) {
        for (int s = 0; s < doc->GetNumSections(); ++s) {
            bool invalidated = false;
            // An entry that isn't loaded would be missing from AllEntries and would end up without
            // the new nodes, so a single section that can't be read stops the run.
            if (zRequestLoadAll(doc->GetSection(unsigned(s)), false, nullptr, &invalidated) <= 0)
                return Refused(zeTermbaseSetup::LoadRefused,
                               L"The entries of the termbase could not all be read; no language was added.");
        }
        if (zIsNetworkIO(io)) {
            // Comes after the loading because the list has to cover all entries. One refused entry
            // is enough to stop, and the message names the first of them.
            const std::vector<zcEntry*> refused = zCheckOutEntries(AllEntries(doc));
            if (!refused.empty())
                return Refused(zeTermbaseSetup::CheckoutRefused,
                               L"The entry \"" + refused.front()->GetLemmaSignL() +
                                   L"\" could not be checked out; no language was added.");
        }
    }

    // The block ends the write lock before Evt_SpecialFieldsChanged is triggered, so its handlers
    // don't run while this function holds the lock.
    zsTermbaseSetupResult result;
    {
        zcDocumentWriteLock lock(doc);
        // Has to be read before AddLanguage extends this list. Colours go on from the languages
        // already there: with 3 the next is colour 3, with 12 it is colour 2.
        size_t colour = languages->aDesc.size() % 10;
        const std::vector<zcEntry*> entries = wanted.empty() ? std::vector<zcEntry*>() : AllEntries(doc);
        if (progress && !entries.empty())
            progress->Init(L"Add new languages to existing termbase", L"", static_cast<int>(entries.size()),
                           zPROGRESS_APP_MODAL | zPROGRESS_AUTO_HIDE | zPROGRESS_ELAPSED_TIME);
        // All element types are made before the entries are visited, so each entry is gone through
        // once, however many languages are added.
        for (const zsTermLanguage& language : setup.m_aLanguages)
            if (zcElement* elem = AddLanguage(doc, entry, setup, language, colour))
                result.aAdded.push_back(elem);
        doc->UpdateSpecialsBlock();
        if (!result.aAdded.empty()) {
            moLog("Auto-adding new termbase language nodes to existing entries, if any");
            // Holds Evt_NodeModified back until the end of this block, so the event isn't raised
            // for one entry after another.
            zcEventSuppressor quiet(&Evt_NodeModified);
            int done = 0;
            // The languages are new elements, so no entry holds a node of them yet: each entry
            // gets one node of each (they are one-or-more), with room made for all at once.
            const int newNodes = static_cast<int>(result.aAdded.size());
            // Numbers are kept per type among siblings: nodes of new types without a numbered
            // field leave every number as it was, and the entry needs only its changed stamps.
            bool numbered = false;
            // None of the eight default fields, nor "Created" or "Modified", is an automatic
            // number, so with the default set-up this stays false.
            for (const zcElement* elem : result.aAdded)
                for (unsigned i = 0; i < elem->GetNumAttributes(); ++i)
                    numbered |= elem->GetAttribute(i)->GetDefaultType() == ATTRDEF_AUTONUMBER;
            for (zcEntry* e : entries) {
                // An entry with 4 children that is to get 2 languages reserves room for 6.
                e->ReserveSpaceForChildren(e->GetNumChildren() + newNodes);
                for (zcElement* elem : result.aAdded)
                    if (zcNode* node = AllocateElementHelper(elem, doc))
                        e->AddChildOrdered(node);
                // The flag and the call below are opposites: without numbered fields SetChanged is
                // all an entry gets, with them zNodeModified follows.
                e->SetChanged(true, !numbered);
                if (numbered)
                    zNodeModified(doc, e, true, true);
                if (progress && progress->ShouldUpdate())
                    progress->Update(done, e->GetLemmaSignL());
                ++done;
            }
            moLog("Done auto-adding new termbase language nodes to existing entries, if any");
        }
        // From here on the steps also run when no language was added, so such a run still
        // re-orders the entry's tail, announces a structure change and leaves the document dirty.
        ReorderEntryTail(doc, entry);
        doc->UpdateSpecialsBlock();
        zDTDStructureHasChanged(doc, true, nullptr);
        doc->SetDirty();
    }
    Evt_SpecialFieldsChanged.Trigger(nullptr, nullptr);
    return result;
}

zcElement* FindClosestMatchingTermLang(zcDocument* doc, const std::wstring& code)
{
    zcSpecialType* languages = doc && doc->GetDTD() ? doc->FindSpecial(SPECIAL_TERM_LANGUAGE, false) : nullptr;
    if (!languages)
        return nullptr;
    const std::wstring wanted = zStrToLower(code);
    std::vector<std::pair<zcElement*, std::wstring>> codes;
    // Entries whose element ID finds no element, or whose element has neither code attribute,
    // can't be matched and are left out.
    for (const zcAttributeDesc& d : languages->aDesc) {
        zcElement* elem = doc->GetDTD()->GetElementByID(d.elemID);
        zcAttribute* attr = CodeAttribute(elem);
        if (elem && attr)
            codes.emplace_back(elem, zStrToLower(attr->GetDefault() ? attr->GetDefault() : L""));
    }
    // Two passes, so that an exact code wins wherever it stands: with "en-GB" before "en-US",
    // asking for "en-US" gives the second, while "en-AU" falls through to the next pass and gives
    // "en-GB".
    for (const auto& [elem, own] : codes)
        if (own == wanted)
            return elem;
    for (const auto& [elem, own] : codes)
        if (PrimarySubtag(own) == PrimarySubtag(wanted))
            return elem;
    return nullptr;
}

zsTermbaseSetupResult zAddTermLanguagesOfLines(zcDocument* doc, const std::vector<zsMatchInfo>& matches)
{
    zsTermbaseSetup setup;
    std::set<std::wstring> seen;
    for (const zsMatchInfo& match : matches)
        for (const zsLineInfo& line : match.aLines) {
            const std::wstring code = zStrToLower(line.sLanguage);
            // The insertion comes last, so only codes the termbase lacks are remembered. Lower
            // case makes "DE" and "de" one language, but if the termbase has no English, "en-US"
            // and "en-GB" are both added, as the matcher sees only languages that exist already.
            if (!code.empty() && !FindClosestMatchingTermLang(doc, code) && seen.insert(code).second)
                setup.m_aLanguages.push_back({code, code});
        }
    // The privilege is asked about only when there is something to add; the empty result reads as
    // Done with no message.
    if (setup.m_aLanguages.empty() || !zCheckPrivilege(doc, 100))
        return {};
    return SetupTermbaseLanguages(doc, setup);
}

int zAddAllLines_zdTerm(zcDocument* doc, zcNode* entry, const zsMatchInfo& match)
{
    moLog("zAddAllLines_zdTerm");
    if (!doc || !entry || !doc->GetDTD())
        return 0;
    zcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, false);
    zcSpecialType* languages = doc->FindSpecial(SPECIAL_TERM_LANGUAGE, false);
    int leftOut = 0;
    for (const zsLineInfo& line : match.aLines) {
        zcElement* language = nullptr;
        if (!line.sLanguage.empty())
            language = FindClosestMatchingTermLang(doc, line.sLanguage);
        else if (languages && !languages->aDesc.empty())
            language = doc->GetDTD()->GetElementByID(languages->aDesc.front().elemID);
        zcAttribute* term = nullptr;
        // If either special type is missing, or the language has no term attribute listed, term
        // stays null and the line is counted as left out.
        if (language && terms)
            for (const zcAttributeDesc& d : terms->aDesc)
                if (d.elemID == language->GetID()) {
                    term = language->FindAttributeByID(d.attrID);
                    break;
                }
        if (!term) {
            ++leftOut;
            continue;
        }
        // A node of the language that holds the term already is left as it is; else the first
        // empty one takes it; a node holding another term keeps it, and the line gets its own.
        zcNode* node = nullptr;
        bool held = false;
        // The search doesn't stop at an empty node, because a later one may already hold the term:
        // with nodes "" and "Haus", the line "Haus" is held and the empty node stays empty. The
        // comparison is exact, so "haus" would count as another term.
        for (int n = 0; zcNode* candidate = entry->GetNthChildOfElementType(language->GetID(), n); ++n) {
            const std::wstring text = candidate->GetAttributeDisplayAsString(term);
            if (text == line.sText) {
                held = true;
                break;
            }
            if (text.empty() && !node)
                node = candidate;
        }
        // A term that is already there counts as filed, not as left out.
        if (held)
            continue;
        if (!node) {
            node = AllocateElementHelper(language, doc);
            // A failed allocation also counts towards the returned number, besides the lines
            // without a usable language.
            if (!node) {
                ++leftOut;
                continue;
            }
            entry->AddChildOrdered(node);
        }
        node->SetAttributeDisplayByString(term, line.sText.c_str(), false, L",");
    }
    return leftOut;
}

void zSetTermbaseLanguagesDialog(zfnTermbaseLanguagesDialog dialog)
{
    g_pfnLanguagesDialog = dialog;
}

zfnTermbaseLanguagesDialog zGetTermbaseLanguagesDialog()
{
    return g_pfnLanguagesDialog;
}
