/*
 * Runs the checks over one dictionary section and hands the findings to the report page.
 * zDoErrorCheck validates the window's node, has the data loaded, runs zRunErrorCheck and renders
 * the result, while zRunErrorCheck fills the vectors of one zsErrorCheckResult scan by scan.
 * zcCheckProgress links the scans: once an update reports a cancel, the later optional scans are
 * skipped, but the findings so far remain. The category functions and the scans depend on the same
 * ZD_READER switch and must agree on which checks exist.
 */
#include "editor/filtering/errorcheck.h"

#include <algorithm>

#include "Shared/editing/entryanalysis.h"
#include "Shared/localisation/translate.h"
#include "editor/filtering/errorreport.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/nodechecks.h"
#include "quendle/model/references.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/strings.h"

namespace {

// Calls f on the section node and every node below it.
template <class F>
void ForEachNode(zcNode* root, F f)
{
    // The walk takes a plain function and an untyped context, so a lambda without captures
    // forwards to f through its address. That is valid because f outlives the call. f's own return
    // value is not used, so a check that returns early leaves just the current node.
    root->ForAllNodes(
        [](zcNode* node, void* ctx) {
            (*static_cast<F*>(ctx))(node);
            return true;
        },
        &f);
}

// Every descendant of every entry, entry by entry.
std::vector<zcNode*> AllEntryNodes(zcLanguage* section)
{
    std::vector<zcNode*> nodes;
    for (int i = 0; i < section->GetNumEntries(); ++i)
        if (zcEntry* entry = section->GetEntry(i))
            entry->GetAllDescendants(nodes);
    return nodes;
}

// Adds the node once per undefined reference, so a text with two of them lists it twice. In
// "a&x;b" the ampersand is at 1 and the semicolon at 3, which gives the name "x" and resumes at 4.
// An ampersand with no semicolon after it ends the scan.
void ScanEntities(zcDTD* dtd, zcNode* node, const std::wstring& text, std::vector<zcNode*>& out)
{
    size_t pos = 0;
    while (pos < text.size()) {
        size_t amp = text.find(L'&', pos);
        if (amp == std::wstring::npos)
            return;
        size_t semi = text.find(L';', amp);
        if (semi == std::wstring::npos)
            return;
        if (!zIsEntityDefined(dtd, text.substr(amp + 1, semi - amp - 1)))
            out.push_back(node);
        pos = semi + 1;
    }
}

// Progress and cancel of one check: updates fold into the cancel flag, which nothing clears.
class zcCheckProgress
{
public:
    // The progress object may be null. Nothing is then shown and the check can't be cancelled.
    explicit zcCheckProgress(zcProgress* progress) : m_pProgress(progress) {}
    void Init()
    {
        // Step builds its text from this message, so Init has to come before the first Step.
        m_sMessage = zTranslate("ERRORCHECK_PROGRESS_MESSAGE");
        if (m_pProgress)
            m_pProgress->Init(zTranslate("ERRORCHECK_PROGRESS_TITLE"), m_sMessage + std::wstring(81, L' '), 100, 239);
        Step(1, nullptr);
    }
    /// key null: the plain message.
    void Step(int pos, const char* key)
    {
        std::wstring text = key ? m_sMessage + L"[ " + zTranslate(key) + L"]" : m_sMessage;
        StepText(pos, text);
    }
    void StepText(int pos, const std::wstring& text)
    {
        if (m_pProgress && !m_pProgress->Update(pos, text))
            m_bCancelled = true;
    }
    bool Cancelled() const { return m_bCancelled; }
    /// Before a scan that a cancel skips: logs its line and shows its step (pos 0: none); false
    /// when the user has cancelled, before or at this step.
    bool Begin(const char* logLine, int pos, const char* key)
    {
        if (m_bCancelled)
            return false;
        moLog("%s", logLine);
        // A scan with position 0 makes no update, so a cancel pressed meanwhile is noticed at a
        // later step.
        if (pos)
            Step(pos, key);
        return !m_bCancelled;
    }

private:
    zcProgress* m_pProgress;
    std::wstring m_sMessage;
    bool m_bCancelled = false;
};

void Log(const char* line)
{
    moLog("%s", line);
}

}  // namespace

// The five categories refused in a ZD_READER build are those whose scans zRunErrorCheck leaves out
// under the same macro. Change both together, or a category would be announced as checked without
// having been scanned. ERRCAT_COUNT itself is not a valid category.
bool zErrorCategoryChecked(zeErrorCategory category)
{
#ifdef ZD_READER
    switch (category) {
    case ERRCAT_EMPTYREFERENCES:
    case ERRCAT_REFERENCESTOSELF:
    case ERRCAT_EMPTYSENSES:
    case ERRCAT_DUPLICATECOMBINATIONS:
    case ERRCAT_COMBINATIONS:
        return false;
    default:
        break;
    }
#endif
    return category >= 0 && category < ERRCAT_COUNT;
}

int zNumErrorCategoriesChecked()
{
    int n = 0;
    for (int c = 0; c < ERRCAT_COUNT; ++c)
        n += zErrorCategoryChecked(static_cast<zeErrorCategory>(c)) ? 1 : 0;
    return n;
}

// A category without a case here counts as zero, and Total then misses its findings as well. Add a
// case along with any new result vector.
int zsErrorCheckResult::Count(zeErrorCategory category) const
{
    switch (category) {
    case ERRCAT_CHILDRELATION: return (int)aConstraints.size();
    case ERRCAT_ORDER: return (int)aOrder.size();
    case ERRCAT_MISSINGREQUIRED: return (int)aRequired.size();
    case ERRCAT_PARSE: return (int)aParseEntries.size();
    case ERRCAT_ENTITIES: return (int)aEntities.size();
    case ERRCAT_INLINEREFS: return (int)aInlineRefs.size();
    case ERRCAT_EMPTYREFERENCES: return (int)aEmptyReferences.size();
    case ERRCAT_REFERENCESTOSELF: return (int)aReferencesToSelf.size();
    case ERRCAT_EMPTYSENSES: return (int)aEmptySenses.size();
    case ERRCAT_EMPTYDEFINITIONS: return (int)aEmptyDefinitions.size();
    case ERRCAT_EMPTYENTRIES: return (int)aEmptyEntries.size();
    case ERRCAT_NESTING: return (int)aMarkup.size();
    case ERRCAT_WHITESPACE: return (int)aWhitespace.size();
    case ERRCAT_DUPLICATETRANSLATIONS: return (int)aDuplicateTranslations.size();
    case ERRCAT_DUPLICATECOMBINATIONS: return (int)aDuplicateCombinations.size();
    case ERRCAT_COMBINATIONS: return (int)aCombinations.size();
    default: return 0;
    }
}

int zsErrorCheckResult::Total() const
{
    int total = 0;
    for (int c = 0; c < ERRCAT_COUNT; ++c)
        total += Count(static_cast<zeErrorCategory>(c));
    return total;
}

// Expects the bare name, without "&" and ";", and compares it exactly, so case matters. With no
// DTD nothing is defined, and ScanEntities then reports each complete reference it meets.
bool zIsEntityDefined(zcDTD* dtd, const std::wstring& name)
{
    if (!dtd)
        return false;
    for (unsigned i = 0; i < dtd->GetNumEntities(); ++i)
        if (name == dtd->GetEntity(i)->GetEntity())
            return true;
    return false;
}

void zFindUndefinedEntities(zcLanguage* section, std::vector<zcNode*>& out)
{
    zcDocument* doc = zGetNodeDoc(section);
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!section)
        return;
    for (zcNode* node : AllEntryNodes(section)) {
        // Text is scanned for text nodes, while the attributes are scanned whatever the node's
        // type, so a single node can be added from several values.
        if (node->GetClassType() == NODE_TEXTNODE)
            ScanEntities(dtd, node, static_cast<zcText*>(node)->GetText(), out);
        for (unsigned i = 0; i < node->GetNumAttributes(); ++i) {
            std::wstring value = node->GetAttributeDisplayAsString(node->GetAttributeDescriptor((int)i), nullptr);
            if (!value.empty())
                ScanEntities(dtd, node, value, out);
        }
    }
}

void zFindInvalidInlineRefs(zcLanguage* section, std::vector<zcNode*>& out)
{
    zcDocument* doc = zGetNodeDoc(section);
    zcSpecialType* targets = doc ? doc->FindSpecial(SPECIAL_REFTARGET, false) : nullptr;
    // Without a reference-target special type no attribute can be recognised as a target, so there
    // is nothing to check.
    if (!section || !targets)
        return;
    std::vector<zcEntry*> found;
    for (zcNode* node : AllEntryNodes(section))
        for (unsigned i = 0; i < node->GetNumAttributes(); ++i) {
            zcAttribute* attr = node->GetAttributeDescriptor((int)i);
            if (!attr || !targets->IsSelected(attr))
                continue;
            // The vector is shared by all lookups. Clearing it first keeps an earlier hit from
            // hiding a target that matches no entry.
            found.clear();
            section->FindEntries(node->GetAttributeDisplayAsString(attr, nullptr).c_str(), found);
            // Added per failing attribute, so a node with two bad targets appears twice.
            if (found.empty())
                out.push_back(node);
        }
}

// Findings are added to r without clearing it, so pass a fresh result. A cancel leaves r partly
// filled with bCancelled set, and a null section returns with empty findings. The scans run in a
// fixed order with rising progress positions.
void zRunErrorCheck(zcLanguage* section, zcProgress* progress, zsErrorCheckResult& r)
{
    zcDebugContext context(L"Error check");
    zcCheckProgress check(progress);
    check.Init();
    if (!section) {
        r.bCancelled = check.Cancelled();
        return;
    }
    zcDocument* doc = zGetNodeDoc(section);

    // The structure checks always run, whatever the user presses meanwhile.
    Log("ErrCheck:CHILDRELATION");
    check.Step(10, "ERRORCHECK_CHILDRELATION");
    section->ForAllNodes(zDTDValidate_BrokenConstraint, &r.aConstraints);
    Log("ErrCheck:ORDER");
    check.Step(15, "ERRORCHECK_ORDER");
    section->ForAllNodes(zDTDValidate_BrokenOrder, &r.aOrder);
    Log("ErrCheck:MISSINGREQUIRED");
    check.Step(20, "ERRORCHECK_MISSINGREQUIRED");
    section->ForAllNodes(zDTDValidate_MissingRequired, &r.aRequired);

    if (check.Begin("ErrCheck:NODE_ERROR", 25, nullptr)) {
        std::vector<zcNode*> errors;
        for (int i = 0; i < section->GetNumEntries(); ++i) {
            zcEntry* entry = section->GetEntry(i);
            errors.clear();
            entry->FindDescendantsOfClassType(NODE_ERROR, errors);
            if (!errors.empty()) {
                // The two vectors run in parallel: index i holds an entry and the first error node
                // inside it. An entry with three parse errors is therefore counted once.
                r.aParseEntries.push_back(entry);
                r.aParseNodes.push_back(errors.front());
            }
        }
    }
    if (check.Begin("ErrCheck:ENTITIES", 0, nullptr)) {
        zFindUndefinedEntities(section, r.aEntities);
    }
    if (check.Begin("ErrCheck:INLINEREFS", 0, nullptr)) {
        zFindInvalidInlineRefs(section, r.aInlineRefs);
    }
#ifndef ZD_READER
    if (check.Begin("ErrCheck:EMPTY_REFERENCES", 25, "ERRORCHECK_EMPTY_REFERENCES")) {
        ForEachNode(section, [&](zcNode* node) {
            // The class test must come first, since the cast is valid for references nodes only.
            if (node->IsKindOfClass(NODE_REFERENCES) && static_cast<zcReferences*>(node)->GetNumRefEntries() == 0)
                r.aEmptyReferences.push_back(node);
        });
    }
    if (check.Begin("ErrCheck:REFERENCES_TO_SELF", 30, "ERRORCHECK_REFERENCES_TO_SELF")) {
        ForEachNode(section, [&](zcNode* node) {
            if (!node->IsKindOfClass(NODE_REFERENCES))
                return;
            auto* refs = static_cast<zcReferences*>(node);
            zcEntry* own = zGetNodeEntry(node);
            // A null owner skips the loop. The return after the first match lists a node once even
            // if it refers to its own entry several times.
            for (int i = 0; own && i < refs->GetNumRefEntries(); ++i)
                if (refs->GetRefEntry(i) == own) {
                    r.aReferencesToSelf.push_back(node);
                    return;
                }
        });
    }
    if (check.Begin("ErrCheck:EMPTY_SENSES", 35, "ERRORCHECK_EMPTY_SENSES")) {
        ForEachNode(section, [&](zcNode* node) {
            // Nodes without an element are ruled out before the type ID is asked for.
            if (node->GetElement() && node->GetElementTypeID() == ELEMID_SENSE && NodeIsEmpty(node))
                r.aEmptySenses.push_back(node);
        });
    }
#endif
    if (check.Begin("ErrCheck:EMPTY_DEFINITIONS", 40, "ERRORCHECK_EMPTY_DEFINITIONS")) {
        ForEachNode(section, [&](zcNode* node) {
            // Definitions whose element has no attribute with ID 1 are passed over, not reported
            // as empty.
            if (!node->GetElement() || node->GetElementTypeID() != ELEMID_DEFINITION ||
                !node->GetElement()->FindAttributeByID(1))
                return;
            const wchar_t* text = GetDefDefinition(node);
            // A null text and an empty one count alike.
            if (!text || !*text)
                r.aEmptyDefinitions.push_back(node);
        });
    }
    if (check.Begin("ErrCheck:EMPTY_ENTRIES", 50, "ERRORCHECK_EMPTY_ENTRIES")) {
        ForEachNode(section, [&](zcNode* node) {
            if (node->IsKindOfClass(NODE_ENTRY) && NodeIsEmpty(node))
                r.aEmptyEntries.push_back(node);
        });
    }
    if (check.Begin("ErrCheck:NESTING", 60, "ERRORCHECK_NESTING")) {
        section->ForAllNodes(zCollectMarkupErrors, &r.aMarkup);
    }
    // Tests the flag directly instead of calling Begin, because this stage writes its log line
    // inside the loop, and so only when the section has entries.
    if (!check.Cancelled()) {
        check.Step(70, nullptr);
        bool logged = false;
        std::vector<std::wstring> texts;
        std::vector<zcNode*> combinations;
        for (int i = 0; i < section->GetNumEntries() && !check.Cancelled(); ++i) {
            if (!logged) {
                Log("ErrCheck:PerEntryChecks");
                logged = true;
            }
            zcEntry* entry = section->GetEntry(i);
            if (zCheckRedundantWhitespace(doc, entry, false))
                r.aWhitespace.push_back(entry);
            texts.clear();
            FindAllTEs(doc, zGetNodeSection(entry), entry, texts);
            // Writing a + 1 < size() avoids the unsigned wrap that size() - 1 would cause on an
            // empty list. With texts x, y, x the first pass finds the match at index 2, and the
            // break lists the entry once however many repeats it has.
            for (size_t a = 0; a + 1 < texts.size(); ++a) {
                bool dup = false;
                for (size_t b = a + 1; b < texts.size() && !dup; ++b)
                    dup = texts[a] == texts[b];
                if (dup) {
                    r.aDuplicateTranslations.push_back(entry);
                    break;
                }
            }
#ifndef ZD_READER
            combinations.clear();
            entry->FindDescendantsOfClassKind(NODE_SUBENTRY, combinations);
            for (size_t a = 0; a + 1 < combinations.size(); ++a) {
                const wchar_t* la = static_cast<zcEntry*>(combinations[a])->GetLemmaSign();
                bool dup = false;
                for (size_t b = a + 1; b < combinations.size() && !dup; ++b) {
                    const wchar_t* lb = static_cast<zcEntry*>(combinations[b])->GetLemmaSign();
                    // A missing lemma sign on either side is never a duplicate, so two subentries
                    // without one don't match each other.
                    dup = la && lb && zeStrcmp(la, lb) == 0;
                }
                if (dup) {
                    r.aDuplicateCombinations.push_back(entry);
                    break;
                }
            }
#endif
            // Updates at entries 0, 100, 200 and so on. A cancel is picked up at one of these
            // steps, and the loop condition then ends the stage before the next entry.
            if (i % 100 == 0)
                check.Step(75, nullptr);
        }
    }
#ifndef ZD_READER
    if (check.Begin("ErrCheck:COMBINATIONS", 80, "ERRORCHECK_COMBINATIONS")) {
        ForEachNode(section, [&](zcNode* node) {
            if (!node->IsKindOfClass(NODE_SUBENTRY) || node->GetNumDescendantsOfClassKind(NODE_SUBENTRY) <= 1)
                return;
            zcEntry* entry = zGetNodeEntry(node, true);
            // Several subentries can lead to the same entry, so the search keeps each entry in the
            // list once, in the order found.
            if (entry && std::find(r.aCombinations.begin(), r.aCombinations.end(), entry) == r.aCombinations.end())
                r.aCombinations.push_back(entry);
        });
    }
#endif
    r.bCancelled = check.Cancelled();
    moLog("ErrCheck:TotalErrors:%d", r.Total());
}

// The early returns all come before BeginErrorCheck, so from there on every path reaches
// EndErrorCheck. Keep it that way when adding an exit.
void zDoErrorCheck(zcErrorCheckWindow& window)
{
    moLog("CSection::DoErrorCheck");
    zcNode* node = window.GetErrorCheckNode();
    // The kind test is what makes the cast to zcLanguage below valid.
    if (!node || !node->IsKindOfClass(NODE_SECTION))
        return;
    if (!window.LoadAllForErrorCheck())
        return;
    auto* section = static_cast<zcLanguage*>(node);
    zsErrorCheckResult result;
    zcProgress* progress = window.BeginErrorCheck();
    // The report is built and shown even after a cancel, from whatever was found until then.
    zRunErrorCheck(section, progress, result);
    Log("ErrCheck:90%");
    if (progress)
        progress->Update(90, zTranslate("ERRORCHECK_PROGRESS_MESSAGE"));
    Log("ErrCheck:GenerateHTML");
    zsErrorReportOptions options;
    options.format = window.GetErrorReportFormat();
    // Hyperlinks are switched on for this report regardless of the format the window supplies.
    options.format.bHyperlink = true;
    options.bClickToSelect = window.GetErrorReportClickToSelect();
    options.bFixLinks = window.MayFixStructureFromReport();
    options.bWhitespaceFixLinks = zErrorReportMayFixEntries(window.GetErrorCheckDocument());
    std::string page = zGenerateErrorReport(result, window.GetErrorCheckDocument(), options);
    Log("ErrCheck:GenerateHTML:SetPage");
    window.ShowErrorReport(page);
    Log("ErrCheck:GenerateHTML:DONE");
    // The progress object is used for the last time here, before EndErrorCheck closes the run.
    if (progress)
        progress->Update(100, std::wstring(18, L' '));
    Log("ErrCheck:DONE");
    window.EndErrorCheck();
}
