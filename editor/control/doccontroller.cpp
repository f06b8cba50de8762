#include "editor/control/doccontroller.h"

#include "editor/control/structureopener.h"

#include "Shared/editing/editgate.h"
#include "Shared/editing/structure.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/spelling/checkermanager.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/control/controllerframe.h"
#include "editor/control/dupfinder.h"
#include "editor/control/nodecommands.h"
#include "editor/control/sectionlinkhook.h"
#include "editor/control/textinput.h"
#include "quendle/base/assert.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/intl/languagedb.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/query.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/format.h"

// OnDocumentLoaded reads this once per load, so switching it on later loads no checkers by itself;
// that takes a call of zSetupCheckersForDocHelper.
bool g_bSpellcheckOn = false;

namespace {

const wchar_t* const kXMLLang = L"xml:lang";

/// A per-document property of the "References" and "UserInterface" groups.
struct SDocProperty
{
    int nType;
    const wchar_t* sGroup;
    const wchar_t* sKey;
    const wchar_t* sDefault;
    const wchar_t* sHelp;
};

const SDocProperty kDocProperties[] = {
    {zTYPE_BOOL, L"References", L"AllowRefsToAllSections", L"OFF",
     L"Allow cross-references to all sections in a multi-section document (if OFF, then cross-references will only "
     L"be allowed within the current section only)"},
    {zTYPE_BOOL, L"References", L"AllowRefsToAllNodeTypes", L"OFF",
     L"Allow cross-references to any node in the document tree (in Zedra by default, if this is OFF, then only "
     L"cross-references to senses are allowed)"},
    {zTYPE_STRING, L"UserInterface", L"AutoNewEditControls", L"",
     L"[Optional] User interface customization: Newline-separated list of slash-separated parent/child element names "
     L"for which to add auto new text boxes under Attributes (F1) e.g. Sense/Definition (or F2 list attributes, e.g. "
     L"Sense/PartOfSpeechElem:PartOfSpeechAttr)"},
};

// Ties a signal to its usage record and to the link it sends. The format must hold exactly one %d,
// because OnSignal fills in the element's number and nothing else.
struct SSignalLink
{
    int nKind;
    const char* sUsage;
    const wchar_t* sLinkFormat;
};

const SSignalLink kSignalLinks[] = {
    {DOCSIGNAL_STATS_DETAILS, "cmd,Node_Element_Stats_Details", L"zedra://SHOW_DETAILS:%d/"},
    {DOCSIGNAL_STATS_SIBLING_PATTERNS, "cmd,Node_Element_Stats_Sibling_Patterns", L"zedra://SHOW_SIBLING_PATTERNS:%d/"},
    {DOCSIGNAL_STATS_CHILD_VALUES, "cmd,Node_Element_Stats_Child_Values", L"zedra://SHOW_CHILD_VALUES:%d/"},
    {DOCSIGNAL_STATS_CHILD_VALUES_L, "cmd,Node_Element_Stats_Child_ValuesL", L"zedra://SHOW_CHILD_VALUES_L:%d/"},
    {DOCSIGNAL_STATS_CHILD_VALUES_R, "cmd,Node_Element_Stats_Child_ValuesR", L"zedra://SHOW_CHILD_VALUES_R:%d/"},
    {DOCSIGNAL_STATS_CHILD_VALUES_BETWEEN, "cmd,Node_Element_Stats_Child_ValuesBetween",
     L"zedra://SHOW_CHILD_VALUES_BETWEEN:%d/"},
    {DOCSIGNAL_ELEMENT_FILTER, "cmd,Node_Element_Filter", L"zedra://FILTER_ELEMENT:%d/"},
};

}  // namespace

void zSetupCheckersForDocHelper(zcDocument* doc)
{
    if (!doc)
        return;
    moLog("Load checkers: Destroy old");
    moLog("Load checkers");
    // One checker per section that names its language ("xml:lang"); a code without an
    // installed dictionary is logged by the manager and leaves that section unchecked.
    if (zcDictionary* dict = doc->GetDictionary())
        for (int i = 0; i < dict->GetNumLanguages(); ++i)
            if (const wchar_t* code = dict->GetLanguage(i)->GetAttributeSByName(L"xml:lang"); code && *code)
                g_CheckerManager.LoadSpellchecker(code);
    moLog("Load checkers:Done");
}

CDocController::CDocController()
{
    moLog("CDocController::CDocController");
}

// Cleanup is expected to have run by now. If it has not, that is reported and Cleanup runs here,
// because the handler added in Init captures this object and must not outlive it.
CDocController::~CDocController()
{
    CloseDupFinder();
    if (m_pDoc) {
        ZSOFTASSERT(m_pDoc == nullptr, "m_pDoc==NULL");
        Cleanup();
    }
}

void CDocController::Init(zcControllerFrame* frame, zcDocument* doc)
{
    // Either may be missing (a document made before the frame exists): report, bind nothing.
    if (ZASSERT(frame != nullptr) || ZASSERT(doc != nullptr))
        return;
    m_pFrame = frame;
    m_pDoc = doc;
    // Registered under `this`, by which Cleanup removes it again. Since m_pDoc is set in the same
    // step, a non-null m_pDoc tells Cleanup that there is a handler to remove.
    Evt_DTDStructureHasChanged.AddHandler(this, [this](zcEvent*, void*, void* dtd) { OnEvent_DTDChanged(dtd); });
}

// The event is not tied to one document, so a definition other than this document's own is passed
// over. Null cannot be told apart by document and is acted on, which at worst repeats the work.
void CDocController::OnEvent_DTDChanged(void* dtd)
{
    // A change announced with no definition is the document's own (zDTDStructureHasChanged).
    if (!m_pDoc || (dtd && dtd != m_pDoc->GetDTD()))
        return;
    m_DocInfo.InitDocInfo(m_pDoc);
    // The duplicate finder's results depend on the structure.
    CloseDupFinder();
}

// May be called more than once: after the first call m_pDoc is null, so the handler is not removed
// again. The duplicate finder goes first, while the document it was given is still bound.
void CDocController::Cleanup()
{
    CloseDupFinder();
    if (m_pDoc)
        Evt_DTDStructureHasChanged.RemoveHandler(this);
    m_pFrame = nullptr;
    m_pDoc = nullptr;
}

void CDocController::OnDocumentLoaded()
{
    if (!m_pDoc)
        return;
#ifndef ZD_READER
    // Has to come first: it may add an attribute to the structure that InitDocInfo then reads, and
    // it fills in the language codes by which the spelling checkers are chosen at the end.
    UpgradeXMLLang();
#endif
    m_DocInfo.InitDocInfo(m_pDoc);
    RegisterDocumentProperties();
    if (g_bUseSearchIndex) {
        moLog("InitSearchIndexes for doc");
        moLog("InitSearchIndexes: the search-index manager is not available");
        moLog("InitSearchIndexes for doc:Done");
    }
#ifndef ZD_READER
    if (g_bSpellcheckOn)
        zSetupCheckersForDocHelper(m_pDoc);
#endif
}

// Adds "xml:lang" to the section element of a "Zedra" document that lacks it, and fills it in from
// the section names. The attribute itself marks the work as done, so a document saved with it is
// left alone at the next load. The caller must have made sure that m_pDoc is set.
void CDocController::UpgradeXMLLang()
{
    if (m_pDoc->GetDocumentType() != L"Zedra")
        return;
    zcDTD* dtd = m_pDoc->GetDTD();
    zcElement* language = dtd ? dtd->GetElementByID(ELEMID_SECTION) : nullptr;
    if (!language || language->FindAttributeByName(kXMLLang))
        return;
    zcIO* io = zApp()->GetCurrentIO();
    // Storage that would need a lock before its structure may change is left as it is; with no
    // storage object at all the upgrade goes ahead.
    if (io && !io->CanModifyDTDWithoutLocking())
        return;
    zcAttribute* attr = zAddAttribute(m_pDoc, language, kXMLLang, ATTR_CDATA, ATTRDEF_IMPLIED, L"");
    if (!attr)
        return;
    // Each section's code from its name through the language database; a name the database does
    // not know (or a database that was not loaded) leaves the section's code empty.
    const zcLanguageDatabase& languages = zGetLanguageDatabase();
    int filled = 0, sections = 0;
    if (zcDictionary* dict = m_pDoc->GetDictionary())
        for (int i = 0; i < dict->GetNumLanguages(); ++i) {
            zcLanguage* section = dict->GetLanguage(i);
            if (!section)
                continue;
            ++sections;
            const wchar_t* name = section->GetName();
            const std::wstring code = name && *name ? languages.GetLanguageCode(name, L"", L"", L"") : std::wstring();
            // Counts a section only if a code was found and the attribute took it. With three
            // sections, one of them with a name the database does not know, the log says 2 of 3.
            if (!code.empty() && section->SetAttributeDisplayByString(attr, code.c_str()))
                ++filled;
        }
    if (languages.IsEmpty())
        moLog("xml:lang upgrade: the language database is not loaded; section codes stay empty");
    else
        moLog("xml:lang upgrade: %d of %d section codes found in the language database", filled, sections);
    // Set even if no code was found, because the new attribute alone has already changed the
    // document.
    m_pDoc->SetDirty();
    moLogVisibleWarning(
        "This dictionary's language sections were given an \"xml:lang\" attribute (language code). The dictionary "
        "is marked as changed; save it to keep the change.");
}

void CDocController::RegisterDocumentProperties()
{
    zcProperties* props = m_pDoc->GetProperties();
    if (!props)
        return;
    // No dictionary title changes these: the stored per-document value alone decides.
    for (const SDocProperty& p : kDocProperties)
        props->AddProperty(p.nType, p.sGroup, p.sKey, p.sDefault, p.sHelp, zMETATYPE_UNSPECIFIED);
}

void CDocController::SendLink(const char* method, CSectionWindow* window, const std::wstring& link)
{
    zSendProgramLink(method, window, m_pDoc, link);
}

// Signals that do no more than send a link about the node's element are looked up in kSignalLinks,
// and the others are handled in the switch. A signal found in the table ends there, even if there
// was no element or window to send the link to.
void CDocController::OnSignal(int kind, zcNode* node)
{
    if (ZASSERT(m_pDoc != nullptr) || ZASSERT(m_pFrame != nullptr))
        return;
    for (const SSignalLink& s : kSignalLinks) {
        if (s.nKind != kind)
            continue;
        zLogUsage(s.sUsage);
        zcElement* elem = node ? node->GetElement() : nullptr;
        CSectionWindow* window = node ? m_pFrame->FindSectionWindowForNode(node) : nullptr;
        if (elem && window)
            SendLink("CDocController::OnSignal", window, zStrFormat(s.sLinkFormat, static_cast<int>(elem->GetID())));
        return;
    }
    switch (kind) {
    case DOCSIGNAL_ZQUERY:
        zLogUsage("cmd,Node_zQuery");
        if (node)
            ZQueryPrompt(node);
        return;
    // The receiver is a hook and may be null. The command runs only if the window found shows this
    // controller's document.
    case DOCSIGNAL_VIEW_TREEVIEW:
        // The window that holds the node shows and focuses its tree.
        if (CSectionWindow* window = node ? m_pFrame->FindSectionWindowForNode(node) : nullptr)
            if (zcSectionLinkReceiver* receiver = zGetSectionLinkReceiver();
                receiver && receiver->GetWindowDocument(window) == m_pDoc)
                receiver->RunSectionCommand(window, DOCSIGNAL_VIEW_TREEVIEW);
        return;
    case DOCSIGNAL_FORMAT_STYLES:
        zLogUsage("cmd,Format_Styles");
        if (zUserCanEditDTD(m_pDoc))
            OpenStylesDialog(node ? node->GetElement() : nullptr);
        return;
    default:
        return;
    }
}

void CDocController::ZQueryPrompt(zcNode* node)
{
    zsTextInputRequest request;
    request.sTitle = L"Enter zQuery expression";
    request.sExplanation =
        L"Enter zQuery expression (e.g. '@Attribute', '/', '/Child/', '/Child[1]/Subchild[2]/' etc. - this is a small "
        L"subset of XPath)";
    request.sLabel = L"Enter zQuery expression";
    std::wstring expression;
    // With user interaction switched off no prompt may appear: the query then runs with the
    // expression left empty, and its result goes to the log instead of a message box.
    const bool quiet = zApp()->GetNoUserInteraction();
    if (!quiet && !zAskTextInput(request, expression))
        return;
    const std::wstring result = zQueryS(node, expression);
    const std::wstring text = L"zQuery returned:" + result;
    if (quiet)
        moLogVisibleWarningStr(text);
    else
        zMessageBox(text, zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION);
}

bool CDocController::DoDocCommand(int command, const std::vector<zcVariant>& args)
{
    if (ZASSERT(m_pDoc != nullptr) || ZASSERT(m_pFrame != nullptr))
        return false;
    // The only command handled here is 6, which selects the style set given by the first argument,
    // or set 0 without an argument.
    if (command != 6)
        return false;
    const int index = args.empty() ? 0 : args[0].GetInt();
    if (!args.empty() && !args[0].IsInt()) {
        moLog("DoDocCommand(6): refused, the style-set index is not a number");
        return false;
    }
    // Indexes count from 0, so a document with three style sets takes 0, 1 and 2 and refuses 3.
    // The count is cast so that the comparison is made between signed numbers.
    if (index < 0 || index >= static_cast<int>(m_pDoc->GetNumStyleSets())) {
        moLog("DoDocCommand(6): refused, style set %d is out of range (the document has %u)", index,
              m_pDoc->GetNumStyleSets());
        return false;
    }
    // The event goes out only for a real change; choosing the current set again succeeds without
    // making the listeners redraw.
    if (index != m_pDoc->GetCurrentStyleSet()) {
        m_pDoc->SetCurrentStyleSet(index);
        Evt_StylesChanged.Trigger(this, m_pDoc->GetCurrentStyles());
    }
    return true;
}

// Goes from the item to its node, from the node to the section window that holds it, and hands the
// command to the installed runner together with this document. If a link in this chain is missing
// the command is dropped, with a log entry when it is the window or the runner.
void CDocController::DoNodeCommand(zcNodeCommandItem* item, int command)
{
    zcNode* node = item ? item->GetItemNode() : nullptr;
    if (!node)
        return;
    CSectionWindow* window = m_pFrame ? m_pFrame->FindSectionWindowForNode(node) : nullptr;
    if (!window) {
        moLog("Warning:DoNodeCommand:Section not found");
        return;
    }
    zcNodeCommandRunner* runner = zGetNodeCommandRunner();
    if (!runner) {
        moLog("Warning:DoNodeCommand:no section window runs node commands in this program");
        return;
    }
    runner->RunNodeCommand(window, item, command, m_pDoc);
}

void CDocController::FilterChildParent(int sectionIndex, zcElement* first, zcElement* second)
{
    moLog("CDocController::FilterChildParent");
    if (!m_pDoc || !m_pFrame || !first || !second)
        return;
    const int n = m_pDoc->GetNumSections();
    // An index equal to the number of sections is let through on purpose: it stands for all
    // sections.
    if (sectionIndex < 0 || sectionIndex > n)
        return;
    // Turns the index into a half-open range. With three sections, index 1 gives 1 to 2 and so
    // section 1 alone, while index 3 gives 0 to 3 and so all of them.
    const int from = sectionIndex == n ? 0 : sectionIndex;
    const int to = sectionIndex == n ? n : sectionIndex + 1;
    const std::wstring link =
        zStrFormat(L"zedra://FILTER_CHILD:%d,%d/", static_cast<int>(first->GetID()), static_cast<int>(second->GetID()));
    for (int i = from; i < to; ++i) {
        zcNode* section = m_pDoc->GetSection(static_cast<unsigned>(i));
        // A section that no window shows is skipped, and the loop goes on with the next.
        if (CSectionWindow* window = section ? m_pFrame->FindSectionWindowForNode(section) : nullptr)
            SendLink("CDocController::FilterChildParent", window, link);
    }
}

// Takes eight ninths of the frame, but at least 620 by 440. The limits are placed where the
// division first gives more than the minimum: a frame width of 698 gives 5584 and so 620, and 699
// gives 5592 / 9 = 621. For the height, 496 still gives 440 and 497 gives 441.
void CDocController::GetStylesDialogSize(int frameWidth, int frameHeight, int& width, int& height)
{
    width = 8 * frameWidth < 5589 ? 620 : frameWidth * 8 / 9;
    height = 8 * frameHeight < 3969 ? 440 : frameHeight * 8 / 9;
}

void CDocController::OpenStylesDialog(zcElement* element)
{
    // The right to edit the structure is tested here as well as in OnSignal, so the dialog does
    // not depend on the caller having done so.
    if (!m_pDoc || !m_pFrame || !zUserCanEditDTD(m_pDoc))
        return;
    // Without an element the dialog starts on the entry element; in a document without a
    // definition it stays null and is passed on like that.
    if (!element && m_pDoc->GetDTD())
        element = m_pDoc->GetDTD()->GetElementByID(ELEMID_ENTRY);
    if (!zOpenStructureDialog(m_pDoc, 1, element))
        m_pFrame->SayNotAvailable("The styles dialog");
}

void CDocController::ToggleDuplicateFinder()
{
    moLog("CDocController::ToggleDuplicateFinder");
    if (!m_pDoc || !m_pFrame)
        return;
    // The finder is made on first use and then kept; a later call runs InitDupFinder on the same
    // object again instead of making a second one.
    if (!m_pDupFinder)
        m_pDupFinder = new CDupFinderController();
    m_pDupFinder->InitDupFinder(m_pFrame->GetControllerParent(), m_pDoc);
}

// The controller owns the finder. Resetting the pointer allows repeated calls, as from the
// destructor and then Cleanup, and lets ToggleDuplicateFinder make a new one afterwards.
void CDocController::CloseDupFinder()
{
    delete m_pDupFinder;
    m_pDupFinder = nullptr;
}
