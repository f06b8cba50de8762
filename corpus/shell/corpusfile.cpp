/*
 * Reads and writes corpus files and moves their contents to and from a live corpus. Saving copies
 * the corpus into plain records, builds a document tree from them on a structure template and
 * exports it; opening loads the document, turns its nodes into records and adds these to a corpus.
 * The records in the middle let the file code run without touching the corpus or its lock. Both
 * directions look up element and attribute types by name in the structure at hand, so optional
 * parts may be absent.
 */
#include "corpus/shell/corpusfile.h"

#include <filesystem>

#include "Shared/corpus/corpus.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/io/exportoptions.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/structurebuild.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/format.h"
#include "quendle/xml/nativexml.h"

const wchar_t* const CORPUSFILE_TAG = L"zdcorpus";
const int CORPUSFILE_FLAGS = IOFLAG_SAVE | IOFLAG_SAVEACOPY | IOFLAG_SAVEAS | IOFLAG_OPEN;

bool zRegisterCorpusFile(zcIORegistry* registry, const std::wstring& caption)
{
    return zRegisterZedraFile(registry, CORPUSFILE_FLAGS, CORPUSFILE_TAG, caption);
}

namespace {

// The attributes of "Text": the first six every corpus file's structure must define.
enum { kName, kFilename, kRTL, kLanguage, kEncoding, kPassword, kDate, kSourceURL, kDateAdded, kTextAttributes };
// Covers kName to kPassword, indices 0 to 5. The attributes from kDate on may be missing from a
// structure; their entries in apText are then null and must be tested before use.
constexpr int kNeededAttributes = 6;
// Indexed by the enum above, so both must keep the same order. A new optional attribute goes at
// the end of both, just before kTextAttributes.
const wchar_t* const kTextAttributeNames[kTextAttributes] = {
    L"Name", L"Filename", L"RTL", L"Language", L"Encoding", L"Password", L"Date", L"SourceURL", L"DateAdded"};
// The order matters: values are matched to the CachedStats attributes by position when files are
// written and read, not by name.
const wchar_t* const kStatsAttributeNames[5] = {L"FileSize", L"Types", L"Tokens", L"Characters",
                                                L"CharacterTypes"};

// The element and attribute types a corpus file is read and written through.
struct zsCorpusTypes
{
    zcElement* pCorpus = nullptr;
    zcElement* pTexts = nullptr;
    zcElement* pText = nullptr;
    zcElement* pStats = nullptr;  // optional
    zcAttribute* apText[kTextAttributes] = {};
};

// Empty when the structure holds every needed type, else what is missing.
std::wstring FindTypes(zcDocument& doc, zsCorpusTypes& t, const wchar_t* where)
{
    // Without a structure the pointers stay null and the first test below reports the missing
    // elements.
    zcDTD* dtd = doc.GetDTD();
    if (dtd) {
        t.pCorpus = dtd->FindElementByName(L"Corpus");
        t.pTexts = dtd->FindElementByName(L"Texts");
        t.pText = dtd->FindElementByName(L"Text");
        t.pStats = dtd->FindElementByName(L"CachedStats");
    }
    // pStats is left out of the test on purpose: a structure without CachedStats is accepted and
    // the statistics are simply not stored or read.
    if (!t.pCorpus || !t.pTexts || !t.pText)
        return std::wstring(L"Cannot find required elements in ") + where;
    for (int i = 0; i < kTextAttributes; ++i)
        t.apText[i] = t.pText->FindAttributeByName(kTextAttributeNames[i]);
    for (int i = 0; i < kNeededAttributes; ++i)
        if (!t.apText[i])
            return std::wstring(L"Cannot find required attributes in ") + where;
    return {};
}

// Joins the load errors and then the save errors with "; ". Empty when the driver recorded none,
// so callers supply a general message of their own.
std::wstring DriverErrors(zcIO& io)
{
    std::wstring s;
    for (int i = 0; i < io.GetNumLoadErrors(); ++i)
        s += (s.empty() ? L"" : L"; ") + std::wstring(io.GetLoadError(i));
    for (int i = 0; i < io.GetNumSaveErrors(); ++i)
        s += (s.empty() ? L"" : L"; ") + io.GetSaveError(i).first;
    return s;
}

// Accepts a null node and returns null for it, as it does when no child has the wanted type.
zcNode* FirstChildOf(zcNode* node, const zcElement* elem)
{
    for (int i = 0; node && i < node->GetNumChildren(); ++i)
        if (zcNode* c = node->GetChild(i); c && c->GetElement() == elem)
            return c;
    return nullptr;
}

} // namespace

// Builds the nesting CorpusFile, CorpusSection, Corpus, Texts, Text, CachedStats. The names must
// match those FindTypes looks up, or files with this structure are refused.
void zBuildCorpusStructure(zcDocument& doc)
{
    doc.CreateDoc(L"Zedra");
    zcElement* root = AddElement(&doc, L"CorpusFile", NODE_DICTIONARY, ELEMID_DICTIONARY, 0);
    zcElement* section = AddElement(&doc, L"CorpusSection", NODE_SECTION, ELEMID_SECTION, 0);
    zcDTD* dtd = doc.GetDTD();
    // The corpus node is the section's one entry: the native file stores it with its subtree.
    zcElement* corpus = AddElement(&doc, L"Corpus", NODE_ENTRY, ELEMID_ENTRY, 0);
    // The types from here down have no fixed id and take fresh ones from the structure, which is
    // why the rest of the code finds them by name.
    zcElement* texts = AddElement(&doc, L"Texts", NODE_NODE, int(dtd->AssignTypeID()), 0);
    zcElement* text = AddElement(&doc, L"Text", NODE_NODE, int(dtd->AssignTypeID()), 0);
    zcElement* stats = AddElement(&doc, L"CachedStats", NODE_NODE, int(dtd->AssignTypeID()), 0);
    root->AddChildElement(section, CHILD_ONE, 0);
    section->AddChildElement(corpus, CHILD_ONE, 0);
    corpus->AddChildElement(texts, CHILD_ONE, 0);
    texts->AddChildElement(text, CHILD_ZEROORMORE, 0);
    text->AddChildElement(stats, CHILD_ZEROORONE, 0);
    // Created in array order and declared as implied, so a Text without some of them remains
    // valid.
    for (const wchar_t* name : kTextAttributeNames)
        AddElementAttribute(&doc, text, name, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, int(dtd->AssignTypeID()), 0,
                            false);
    for (const wchar_t* name : kStatsAttributeNames)
        AddElementAttribute(&doc, stats, name, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, int(dtd->AssignTypeID()), 0,
                            false);
}

std::wstring zCorpusTemplatePath()
{
    const std::wstring own = g_sAppDataPath + L"/Template.zddtd";
    std::error_code ec;
    // A template in the application's data folder takes precedence over the one shipped under
    // zdCorpus. A failed check counts as not found and does not throw.
    if (!g_sAppDataPath.empty() && std::filesystem::exists(own, ec))
        return own;
    return g_sDataPath + L"/zdCorpus/Template.zddtd";
}

bool zWriteCorpusFile(const std::wstring& path, const std::wstring& templatePath,
                      const std::vector<zsCorpusFileText>& texts, std::wstring& error)
{
    moLog("DoSave: %ls", path.c_str());
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    std::vector<std::wstring> templateErrors;
    // The template's structure goes into the document first, because nodes can be allocated only
    // from the types it defines.
    if (!zReadStructureFile(&doc, templatePath, &templateErrors)) {
        error = L"Cannot find file format template";
        if (!templateErrors.empty())
            error += L" (" + templateErrors.front() + L")";
        return false;
    }
    zsCorpusTypes t;
    error = FindTypes(doc, t, L"target file format template");
    if (!error.empty())
        return false;
    // Root and section are found by their fixed ids and not by name, so their class is checked as
    // well: root is cast to zcDictionary further down.
    zcElement* rootType = doc.GetDTD()->GetElementByID(ELEMID_DICTIONARY);
    zcElement* sectionType = doc.GetDTD()->GetElementByID(ELEMID_SECTION);
    if (!rootType || !sectionType || rootType->GetClass() != NODE_DICTIONARY ||
        sectionType->GetClass() != NODE_SECTION) {
        error = L"Cannot find required elements in target file format template";
        return false;
    }
    zcNode* root = doc.AllocateElement(rootType);
    zcNode* section = doc.AllocateElement(sectionType);
    zcNode* corpus = doc.AllocateElement(t.pCorpus);
    zcNode* list = doc.AllocateElement(t.pTexts);
    if (!root || !section || !corpus || !list) {
        error = L"The corpus file's tree could not be built";
        return false;
    }
    // The order built here, section, then corpus, then list as first children, is the path
    // zReadCorpusFile follows back.
    root->AddChildLast(section);
    section->AddChildLast(corpus);
    corpus->AddChildLast(list);
    for (const zsCorpusFileText& text : texts) {
        zcNode* n = doc.AllocateElement(t.pText);
        if (!n) {
            // The document does not hold the tree until SetDictionary below, so this early return
            // has to delete it, along with the texts already attached.
            zDeleteTree(root);
            error = L"The corpus file's tree could not be built";
            return false;
        }
        n->SetAttributeDisplayByString(t.apText[kName], text.sName.c_str());
        n->SetAttributeDisplayByString(t.apText[kFilename], text.sFilename.c_str());
        // The reader takes exactly "1" as right-to-left and anything else as left-to-right.
        n->SetAttributeDisplayByString(t.apText[kRTL], text.bRTL ? L"1" : L"0");
        n->SetAttributeDisplayByString(t.apText[kLanguage], text.sLanguage.c_str());
        n->SetAttributeDisplayByString(t.apText[kEncoding], text.sEncoding.c_str());
        // The attribute is one of the six needed ones but is written empty, so no password ends up
        // in the file.
        n->SetAttributeDisplayByString(t.apText[kPassword], L"");
        if (t.apText[kDate])
            n->SetAttributeS(t.apText[kDate], text.sDate.c_str());
        if (t.apText[kSourceURL])
            n->SetAttributeS(t.apText[kSourceURL], text.sSourceURL.c_str());
        if (t.apText[kDateAdded])
            n->SetAttributeS(t.apText[kDateAdded], text.sDateAdded.c_str());
        // Texts without statistics get no CachedStats node, so that on reading they are not
        // mistaken for texts with zero counts.
        if (t.pStats && text.stats.HasStats()) {
            if (zcNode* s = doc.AllocateElement(t.pStats)) {
                const std::array<std::wstring, 5> values = zCachedStatsToTexts(text.stats);
                // Bounded by both the five values and the attributes the template defines, so a
                // shorter structure just drops the last values.
                for (unsigned i = 0; i < 5 && i < t.pStats->GetNumAttributes(); ++i)
                    s->SetAttributeS(t.pStats->GetAttribute(i), values[i].c_str());
                n->AddChildLast(s);
            }
        }
        list->AddChildLast(n);
    }
    doc.SetDictionary(static_cast<zcDictionary*>(root));

    zcZedraFile io;
    io.AttachDoc(&doc);
    SExportOptions options;
    options.bUseFilter = false;
    options.bIncludeIncomplete = true;
    int result = io.OpenDatasource(path);
    if (result > 0)
        result = io.ExportDictionary(path, options, nullptr);
    // The messages are collected before the driver is detached, and the general text below fills
    // in when there are none.
    if (result < 0)
        error = DriverErrors(io);
    io.DetachDoc();
    if (result < 0 && error.empty())
        error = L"The file could not be written";
    return result >= 0;
}

zeCorpusRead zReadCorpusFile(const std::wstring& path, std::vector<zsCorpusFileText>& texts, std::wstring& error,
                             const zCorpusReadProgress& progress)
{
    moLog("DoOpen: %ls", path.c_str());
    std::error_code ec;
    // Rejects folders as well as missing paths before a document is set up.
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = L"The file does not exist";
        return zeCorpusRead::Failed;
    }
    zcDocument doc;
    doc.CreateDoc(L"");
    zcZedraFile io;
    io.AttachDoc(&doc);
    int result = io.OpenDatasource(path);
    if (result > 0) {
        // Events are held back while the structure and nodes are loaded in bulk. Each suppress
        // call needs its allow call below, which is reached on failure too because the loop ends
        // on an error without returning.
        zDTDEventsSuppress();
        zDocLoadEventsSuppress();
        int counter = 0;
        std::wstring status;
        // Loads in steps: a positive result means there is more to do, 0 means finished and a
        // negative one means failure. counter carries the position from one step to the next.
        do
            result = io.LoadDictionary(counter, status);
        while (result > 0);
        zDTDEventsAllow();
        zDocLoadEventsAllow();
    }
    if (result < 0) {
        error = DriverErrors(io);
        if (error.empty())
            error = L"The file is not a corpus file or is damaged";
        io.DetachDoc();
        return zeCorpusRead::Failed;
    }
    zsCorpusTypes t;
    error = FindTypes(doc, t, L"target file format");
    if (!error.empty()) {
        io.DetachDoc();
        return zeCorpusRead::Failed;
    }
    // Follows the first child at each level. If a level is missing, count is 0 and the file is
    // read as an empty corpus, not as an error.
    zcNode* root = doc.GetDocumentRoot();
    zcNode* section = root ? root->GetChild(0) : nullptr;
    zcNode* corpus = section ? section->GetChild(0) : nullptr;
    zcNode* list = corpus ? corpus->GetChild(0) : nullptr;
    zeCorpusRead outcome = zeCorpusRead::Ok;
    const size_t count = list ? size_t(list->GetNumChildren()) : 0;
    // Records are appended; whatever the caller's vector already holds is kept.
    texts.reserve(texts.size() + count);
    for (size_t i = 0; i < count; ++i) {
        zcNode* n = list->GetChild(int(i));
        // Other kinds of child are skipped without a progress call but still count in the total,
        // so the reported numbers can jump, for example from 2 to 4.
        if (!n || n->GetElement() != t.pText)
            continue;
        zsCorpusFileText text;
        text.sFilename = n->GetAttributeDisplayAsString(t.apText[kFilename]);
        // Asked before the text is added. On a cancel the texts read so far stay in the vector,
        // and error is empty.
        if (progress && !progress(i + 1, count, text.sFilename)) {
            outcome = zeCorpusRead::Cancelled;
            break;
        }
        text.sName = n->GetAttributeDisplayAsString(t.apText[kName]);
        text.bRTL = n->GetAttributeDisplayAsString(t.apText[kRTL]) == L"1";
        text.sLanguage = n->GetAttributeDisplayAsString(t.apText[kLanguage]);
        text.sEncoding = n->GetAttributeDisplayAsString(t.apText[kEncoding]);
        if (t.apText[kDate])
            text.sDate = n->GetAttributeS(t.apText[kDate]);
        if (t.apText[kSourceURL])
            text.sSourceURL = n->GetAttributeS(t.apText[kSourceURL]);
        if (t.apText[kDateAdded])
            text.sDateAdded = n->GetAttributeS(t.apText[kDateAdded]);
        if (zcNode* s = t.pStats ? FirstChildOf(n, t.pStats) : nullptr) {
            // Starts as five null pointers, so statistics the structure does not define reach
            // zCachedStatsFromTexts as null.
            std::array<const wchar_t*, 5> values{};
            for (unsigned k = 0; k < 5 && k < t.pStats->GetNumAttributes(); ++k)
                values[k] = s->GetAttributeS(t.pStats->GetAttribute(k));
            text.stats = zCachedStatsFromTexts(values);
        }
        texts.push_back(std::move(text));
    }
    io.DetachDoc();
    error.clear();
    return outcome;
}

std::vector<zsCorpusFileText> zCorpusFileTexts(const CCorpus& corpus, CCorpusDocument& doc)
{
    std::vector<zsCorpusFileText> out;
    // Held for the whole copy, so the count taken next stays right and no text disappears while
    // its fields are read.
    std::lock_guard<std::recursive_mutex> lock(corpus.GetMutex());
    const size_t n = corpus.GetNumTexts();
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const CText* text = corpus.GetText(i);
        if (!text)
            continue;
        zsCorpusFileText t;
        t.sName = text->GetName();
        t.sFilename = text->GetFilename();
        t.bRTL = text->GetRTL();
        t.sLanguage = text->GetLanguage();
        t.sEncoding = text->GetEncoding();
        t.sDate = text->GetDate();
        t.sSourceURL = text->GetSourceURL();
        t.sDateAdded = text->GetDateAdded();
        // Statistics are looked up by filename, so two texts with the same filename get the same
        // ones.
        t.stats = doc.GetCachedStats(t.sFilename);
        out.push_back(std::move(t));
    }
    return out;
}

size_t zAddCorpusFileTexts(CCorpus& corpus, CCorpusDocument& doc, const std::vector<zsCorpusFileText>& texts,
                           const zCorpusReadProgress& progress, bool* cancelled)
{
    size_t added = 0;
    if (cancelled)
        *cancelled = false;
    for (size_t i = 0; i < texts.size(); ++i) {
        const zsCorpusFileText& t = texts[i];
        // Called before text i + 1 is touched. If it returns false for the third text, the first
        // two have been handled and remain in the corpus.
        if (progress && !progress(i + 1, texts.size(), t.sFilename)) {
            if (cancelled)
                *cancelled = true;
            break;
        }
        // Stored before the text is added, so whatever reacts to the new text already finds its
        // statistics.
        if (t.stats.HasStats())
            doc.SetCachedStats(t.sFilename, t.stats);
        // A text the corpus refuses is not counted and does not end the loop, so the result can be
        // smaller than the list.
        if (corpus.AddText(t.sFilename, t.sName, L"", t.bRTL, t.sLanguage, t.sEncoding, t.sDate, t.sDateAdded,
                           t.sSourceURL))
            ++added;
    }
    return added;
}

std::wstring zCorpusAutosavePath(const std::wstring& filename, const std::wstring& documentsFolder)
{
    if (filename.empty())
        return (std::filesystem::path(documentsFolder) / L"Untitled.autosave.zdcorpus").wstring();
    const std::wstring ending = L".zdcorpus";
    std::wstring base = filename;
    // Only an exact, lower-case ending is removed: "a.zdcorpus" becomes "a.autosave.zdcorpus",
    // while "a.txt" becomes "a.txt.autosave.zdcorpus". The size test keeps the subtraction from
    // wrapping on short names.
    if (base.size() >= ending.size() && base.compare(base.size() - ending.size(), ending.size(), ending) == 0)
        base.resize(base.size() - ending.size());
    return base + L".autosave.zdcorpus";
}
