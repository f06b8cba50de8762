/*
 * Turns what the user does in the preview page into changes of the document. OnPageCall checks
 * name, argument count and page ID, then calls a handler that resolves the ID to a node, checks
 * rights and check-out, writes under the document lock and tells the host; refusals go through
 * Fail. Styling starts here instead: ApplyStyling asks the page for its selection, and the queued
 * values are then handled one at a time, each waiting for the page's answer. Start must have run
 * before styling is accepted, and Stop drops what is still queued. BlockUpdates tells the window
 * when not to rebuild the page.
 */
#include "editor/preview/previewedit.h"

#include "Shared/editing/editgate.h"
#include "Shared/htmlview/pagehelpers.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "editor/preview/pagemarkup.h"
#include "editor/preview/stylingelements.h"
#include "editor/preview/stylingqueue.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/modeldefs.h"
#include "quendle/model/node.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace
{
// The classes with "elem" in their name go on IDs that IsElementID accepts and mark the contents
// of the element too; "editfocusnode" and "softfocusnode2" mark the one value they are set on. The
// names must match those used by the highlight methods below.
const char* const kStyleSheet =
    ".softfocusnode2{outline:1px dotted #90CC99;background:#E3FFE3}"
    ".editfocusnode{outline:1px dashed #FFBBA8;background:#fFeaea !important}"
    ".editfocusnodeelem,.editfocusnodeelem *{outline:1px dashed #FFA0A0;background:#fFeaea !important}"
    ".softfocusnodeelem,.softfocusnodeelem *{outline:1px dashed #B0F0B0;background:#EEFFEE}"
    ".editinpreviewelemmarker:hover{outline:1px solid #8B78F9;cursor:pointer}"
    ".editinpreviewelemmarkerend{display:none}"
    ".zEditValue{white-space:pre-wrap;cursor:text}"
    ".zEditValue:focus{outline:1px dashed #8B78F9}";

// The page side. Values are the only editable places (the body is not); the observer reports a
// changed value with its whole inner HTML, and an element with a page ID removed only when the
// removal happened inside editable content (the user's editing, never a redraw by the program).
const char* const kStartScript = R"JS((function(){
if (!document.getElementById('zdEditInPreviewCSS')) {
  var st = document.createElement('style'); st.id = 'zdEditInPreviewCSS';
  st.textContent = %CSS%;
  (document.head || document.documentElement).appendChild(st);
}
if (window.zdEdit) { window.zdEdit.start(); return; }
function withId(n) { while (n && !(n.nodeType === 1 && n.id)) n = n.parentNode; return n; }
function valueOf(n) {
  while (n && !(n.nodeType === 1 && n.classList && n.classList.contains('zEditValue'))) n = n.parentNode;
  return n;
}
function inEditable(n) { while (n && !(n.nodeType === 1 && n.isContentEditable)) n = n.parentNode; return !!n; }
function host() { return window.wxWebKitHost; }
function onMutations(records) {
  var sent = {};
  for (var i = 0; i < records.length; i++) {
    var r = records[i], v = valueOf(r.target);
    if (v) {
      if (!sent[v.id]) { sent[v.id] = true; host().OnDOMCharacterDataModified(v.id, v.innerHTML); }
      continue;
    }
    if (r.type !== 'childList' || !inEditable(r.target)) continue;
    for (var j = 0; j < r.removedNodes.length; j++) {
      var d = r.removedNodes[j];
      if (d.nodeType === 1 && d.id && /^e[0-9]/.test(d.id) && !/end$/.test(d.id)) host().OnDOMNodeDeleted(d.id);
    }
  }
}
function onClick(e) { var n = withId(e.target); if (n) host().OnDomElementSelected(n.id); }
function onKey(e) {
  if (e.key !== 'Enter') return;
  var v = valueOf(e.target);
  if (v) { e.preventDefault(); host().OnDomNewline(v.id); }
}
var keep = {B: 'b', STRONG: 'b', I: 'i', EM: 'i', U: 'u', S: 's', STRIKE: 's', DEL: 's', SUP: 'sup', SUB: 'sub'};
// Pasted HTML rebuilt as text and inline formatting only, from a document parsed inert (nothing in
// it runs or loads): paragraphs and line breaks become spaces, every other element gives its text.
function rebuild(n, into) {
  for (var c = n.firstChild; c; c = c.nextSibling) {
    // The engine's clipboard HTML writes the blanks beside formatting as no-break spaces.
    if (c.nodeType === 3) { into.appendChild(document.createTextNode(c.data.replace(/[\r\n\u00a0]+/g, ' '))); continue; }
    if (c.nodeType !== 1 || c.nodeName === 'SCRIPT' || c.nodeName === 'STYLE') continue;
    var tag = keep[c.nodeName];
    if (tag) { var el = document.createElement(tag); rebuild(c, el); into.appendChild(el); continue; }
    if (c.nodeName === 'BR' || c.nodeName === 'P' || c.nodeName === 'DIV') into.appendChild(document.createTextNode(' '));
    rebuild(c, into);
  }
}
function insertAtSelection(frag) {
  var s = window.getSelection();
  if (!s.rangeCount) return;
  var r = s.getRangeAt(0), last = frag.lastChild;
  r.deleteContents();
  r.insertNode(frag);
  if (last) { r.setStartAfter(last); r.collapse(true); s.removeAllRanges(); s.addRange(r); }
}
function onPaste(e) {
  if (!valueOf(e.target)) return;
  e.preventDefault();
  var d = e.clipboardData, html = d ? d.getData('text/html') : '';
  var frag = document.createDocumentFragment();
  if (html) rebuild(new DOMParser().parseFromString(html, 'text/html').body, frag);
  else frag.appendChild(document.createTextNode(((d && d.getData('text/plain')) || '').replace(/[\r\n]+/g, ' ')));
  // Breaks at the end of the pasted text leave no trailing blank.
  var t = frag.lastChild;
  while (t && t.nodeType === 3 && /^ *$/.test(t.data)) { frag.removeChild(t); t = frag.lastChild; }
  if (t && t.nodeType === 3) t.data = t.data.replace(/ +$/, '');
  insertAtSelection(frag);
}
window.zdEdit = {
  observer: null,
  start: function() {
    if (this.observer) return;
    this.observer = new MutationObserver(onMutations);
    this.observer.observe(document.body, {childList: true, subtree: true, characterData: true});
    document.body.addEventListener('click', onClick, true);
    document.body.addEventListener('keydown', onKey, true);
    document.body.addEventListener('paste', onPaste, true);
  },
  stop: function() {
    if (!this.observer) return;
    this.observer.disconnect(); this.observer = null;
    document.body.removeEventListener('click', onClick, true);
    document.body.removeEventListener('keydown', onKey, true);
    document.body.removeEventListener('paste', onPaste, true);
  }
};
window.zdEdit.start();
})();)JS";

// The guard makes this do nothing in a page where the start script has not run.
const char* const kStopScript = "if(window.zdEdit)window.zdEdit.stop();";

// The editable values a selection of a focused page touches, in page order, as styling queue
// items: the value's ID and the part of its text (UTF-16 units) the selection covers.
const char* const kSelectionScript = R"JS((function(){
if (!document.hasFocus()) return '';
var s = window.getSelection();
if (!s.rangeCount || s.isCollapsed) return '';
var r = s.getRangeAt(0), items = [];
function offset(v, node, at) { var p = document.createRange(); p.selectNodeContents(v); p.setEnd(node, at); return p.toString().length; }
var values = document.querySelectorAll('.zEditValue');
for (var i = 0; i < values.length; i++) {
  var v = values[i];
  if (!v.id || !r.intersectsNode(v)) continue;
  var a = v.contains(r.startContainer) ? offset(v, r.startContainer, r.startOffset) : 0;
  var b = v.contains(r.endContainer) ? offset(v, r.endContainer, r.endOffset) : v.textContent.length;
  if (a < b) items.push(v.id + ':' + a + '-' + b);
}
return items.join(',');
})())JS";

// Selects part of one value again (the styling queue's next value) and answers it as
// "<ID>:<start>-<end>:<selected text>"; "" when the value or that part is not in the page.
const char* const kRangeScript = R"JS((function(id,a,b){
var v = document.getElementById(id);
if (!v || !v.classList.contains('zEditValue')) return '';
var w = document.createTreeWalker(v, NodeFilter.SHOW_TEXT), t, at = 0, r = document.createRange(), n = 0;
while ((t = w.nextNode())) {
  var len = t.data.length;
  if (!(n & 1) && a <= at + len) { r.setStart(t, a - at); n |= 1; }
  if (!(n & 2) && b <= at + len) { r.setEnd(t, b - at); n |= 2; break; }
  at += len;
}
if (n !== 3) return '';
var s = window.getSelection(); s.removeAllRanges(); s.addRange(r);
return id + ':' + a + '-' + b + ':' + r.toString();
})(%ARGS%))JS";

// Whether stored text holds inline markup beyond literal percent signs ("%%").
bool HasMarkupCodes(const std::wstring& text)
{
    // Walks the text pair by pair: in "50%% off" the second percent sign is skipped with the first
    // and the result is false, while "%bword%b" gives true at its first character. A single
    // percent sign at the very end also counts as a code.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == L'%') {
            if (i + 1 < text.size() && text[i + 1] == L'%')
                ++i;
            else
                return true;
        }
    return false;
}

bool IsElementID(const std::wstring& id)
{
    // Decides by the first letter alone, so callers that need a well-formed ID must have passed it
    // through zParsePageID.
    return !id.empty() && id[0] == L'e';
}

// A field the page may change: a plain text attribute (a list, number, media, link, date or user
// field is not edited in the page).
bool IsPageEditableAttribute(const zcAttribute* attr)
{
    if (!attr || attr->GetType() != ATTR_CDATA)
        return false;
    // The type alone is not enough: an attribute of plain text whose default type is none of these
    // three is refused as well.
    const int def = attr->GetDefaultType();
    return def == ATTRDEF_VALUE || def == ATTRDEF_REQUIRED || def == ATTRDEF_IMPLIED;
}
} // namespace

CPreviewEditController::CPreviewEditController(zcDocument* doc, zcNode* section, zcPreviewEditHost* host)
    : m_pDoc(doc), m_pSection(section), m_pHost(host)
{
}

CPreviewEditController::~CPreviewEditController()
{
    *m_pAlive = false;
    // The flag above is cleared first, so an answer that arrives while Stop talks to the host
    // finds the controller gone. Stop still uses the host, which therefore has to outlive this
    // object.
    Stop();
}

std::string CPreviewEditController::MakeStartScript()
{
    std::string script = kStartScript;
    // The style sheet goes in as a quoted JSON string, which is also a valid script string, so the
    // quotes around it come from here and not from the template.
    const std::string css = zJSONString8(kStyleSheet);
    const size_t at = script.find("%CSS%");
    // Five is the length of the placeholder "%CSS%"; a renamed placeholder needs this count
    // changed with it.
    script.replace(at, 5, css);
    return script;
}

std::string CPreviewEditController::MakeStopScript()
{
    return kStopScript;
}

std::string CPreviewEditController::MakeSelectionScript()
{
    return kSelectionScript;
}

std::string CPreviewEditController::MakeRangeScript(const std::wstring& id, size_t start, size_t end)
{
    std::string script = kRangeScript;
    // The ID is quoted and escaped as JSON, so it stays one string argument whatever it contains.
    // For the part from 3 to 8 the arguments become the quoted ID followed by ",3,8".
    const std::string args = zJSONString(id) + "," + std::to_string(start) + "," + std::to_string(end);
    // Six is the length of "%ARGS%". The placeholder must stay in the template, as the search
    // result is used unchecked.
    script.replace(script.find("%ARGS%"), 6, args);
    return script;
}

void CPreviewEditController::Start()
{
    zcDebugInfo scope("CPreviewEditController::Start");
    // Starting twice ends the earlier run first, which also drops its styling queue and its soft
    // highlight ID.
    if (m_bStarted)
        Stop();
    if (m_pHost)
        m_pHost->RunScript(MakeStartScript(), "InsertEditInPreviewMutationObservers");
    m_bStarted = true;
    // The page is new: the focus highlight is put back on it.
    if (!m_sFocusID.empty())
        HighlightNode(m_sFocusID);
}

void CPreviewEditController::Stop()
{
    zcDebugInfo scope("CPreviewEditController::Stop");
    // The soft highlight belongs to the page that goes, and so do the values still queued for
    // styling (an answer of the old page is dropped).
    m_sSoftFocusID.clear();
    // While the last value waits for its answer the queue is already empty, so the flag is needed
    // to notice that a run is still going.
    if (m_bStyling || !m_queue.empty()) {
        moLog("Preview edit: the page went; %d values queued for styling were left unstyled", int(m_queue.size()));
        m_queue.clear();
        // A callback still on its way carries the earlier number and returns without touching the
        // document.
        ++m_nExchange;
        // Values styled before the page went are already stored, so their entries are still shown
        // to the host here.
        FinishStyling();
    }
    // The queue and the soft highlight above are cleared even when observing was not started; just
    // the stop script depends on it.
    if (!m_bStarted)
        return;
    if (m_pHost)
        m_pHost->RunScript(MakeStopScript(), "EditInPreviewStopMutationObservers");
    m_bStarted = false;
}

void CPreviewEditController::SetPageIDs(std::set<std::wstring> ids)
{
    m_setPageIDs = std::move(ids);
    // Kept apart from the set, because an empty set that was given refuses every ID, whereas
    // before the first call WrittenOnPage lets all of them pass.
    m_bPageIDsGiven = true;
}

bool CPreviewEditController::WrittenOnPage(const std::wstring& id) const
{
    if (!m_bPageIDsGiven || m_setPageIDs.count(id))
        return true;
    // The ID comes from the page and may have any length, so at most 40 characters of it reach the
    // log.
    moLog("Preview edit: a page ID the page was not written with was refused: %s", zToUTF8(id.substr(0, 40)).c_str());
    return false;
}

zePreviewEditResult CPreviewEditController::OnPageCall(const std::wstring& name, const std::vector<std::wstring>& args)
{
    // Pairs each call name with its exact number of arguments. A new page call needs a row here
    // and a branch in the loop below, since the last branch takes whatever the others leave.
    struct Call
    {
        const wchar_t* name;
        size_t nArgs;
    };
    static const Call kCalls[] = {{L"OnDOMCharacterDataModified", 2},
                                  {L"OnDOMNodeDeleted", 1},
                                  {L"OnDomElementSelected", 1},
                                  {L"OnDomNewline", 1}};
    for (const Call& call : kCalls) {
        if (name != call.name)
            continue;
        // The count is checked before args[0] and args[1] are read, so the branches below can
        // index without further tests.
        if (args.size() != call.nArgs) {
            moLog("Preview edit: %s with %d arguments ignored", zToUTF8(name).c_str(), (int)args.size());
            return zPREVIEWEDIT_IGNORED;
        }
        // Each of these calls has the page ID as its first argument, which lets one check cover
        // them all before a handler runs.
        if (!WrittenOnPage(args[0]))
            return zPREVIEWEDIT_IGNORED;
        if (name == L"OnDOMCharacterDataModified")
            return OnDOMCharacterDataModified(args[0], args[1]);
        if (name == L"OnDOMNodeDeleted")
            return OnDOMNodeDeleted(args[0]);
        if (name == L"OnDomElementSelected")
            return OnDomElementSelected(args[0]);
        // Enter was cancelled in the page: a line break is not typed into a value here.
        zsPageID id;
        // Nothing is stored for Enter; the result just tells a well-formed ID from a malformed
        // one.
        return zParsePageID(args[0], id) ? zPREVIEWEDIT_UNCHANGED : zPREVIEWEDIT_IGNORED;
    }
    moLog("Preview edit: unknown page call %s ignored", zToUTF8(name).c_str());
    return zPREVIEWEDIT_IGNORED;
}

zePreviewEditResult CPreviewEditController::OnDOMCharacterDataModified(const std::wstring& id, const std::wstring& html)
{
    zcDebugInfo scope("CPreviewEditController::OnDOMCharacterDataModified");
    zsPageID pid;
    if (!zParsePageID(id, pid)) {
        moLog("Preview edit: malformed page ID ignored");
        return zPREVIEWEDIT_IGNORED;
    }
    // A changed row is accepted without effect. Other kinds that name no value are sorted out
    // later by SetValueFromPage.
    if (pid.eKind == zPAGEID_ROW)
        return zPREVIEWEDIT_UNCHANGED;
    std::wstring markup;
    if (!zPageHTMLToMarkup(html, markup)) {
        zsPageTarget target;
        // Resolved just to learn which entry the message is about. The result is not tested, so
        // Fail may get a null entry here.
        zResolvePageID(m_pDoc, m_pSection, pid, target);
        return Fail(target.pEntry, L"Error handling preview edit: the value holds content that cannot be stored; "
                                   L"the entry is shown as stored.");
    }
    return SetValueFromPage(id, markup);
}

// Common path for typed and deleted values. The order matters: ID, target, rights and comparison
// come first, then check-out, then the write, so a refused or pointless change does not check out
// the entry.
zePreviewEditResult CPreviewEditController::SetValueFromPage(const std::wstring& id, const std::wstring& markup)
{
    zcDebugInfo scope("CPreviewEditController::SetValueFromPage");
    zsPageID pid;
    if (!zParsePageID(id, pid) || (pid.eKind != zPAGEID_ATTRIBUTE && pid.eKind != zPAGEID_TEXT)) {
        moLog("Preview edit: page ID that names no value ignored");
        return zPREVIEWEDIT_IGNORED;
    }
    zsPageTarget target;
    if (!zResolvePageID(m_pDoc, m_pSection, pid, target)) {
        // A failed resolve can still have found the entry. With an entry the host is told through
        // Fail; without one there is nothing to show and the call is ignored.
        if (!target.pEntry) {
            moLog("Preview edit: page ID names no entry of this section; ignored");
            return zPREVIEWEDIT_IGNORED;
        }
        return Fail(target.pEntry, L"Error handling preview edit, could not find the field on which the edit occurred.");
    }
    zcEntry* entry = target.pEntry;
    if (!zUserCanEditEntries(m_pDoc))
        return Fail(entry, L"You may not edit entries of this document: the change was not stored.");
    std::wstring old;
    if (target.pAttribute) {
        if (!IsPageEditableAttribute(target.pAttribute))
            return Fail(entry, L"This field cannot be edited in the preview.");
        // The right is asked for the element type together with the attribute, so the same
        // attribute can be open in one element and closed in another.
        if (!zUserHasAttrPrivileges(target.pNode->GetElementTypeID(), target.pAttribute->GetID(), 1))
            return Fail(entry, L"You may not edit this field: the change was not stored.");
        const wchar_t* value = target.pNode->GetAttributeS(target.pAttribute);
        // A missing attribute compares as empty text, so clearing a value that was not set counts
        // as no change.
        old = value ? value : L"";
    } else {
        // The element's own text is field 0 of its element in the field rights.
        if (!zUserHasAttrPrivileges(target.pNode->GetElementTypeID(), 0, 1))
            return Fail(entry, L"You may not edit this field: the change was not stored.");
        old = static_cast<zcText*>(target.pText)->GetText();
    }
    // The observer reports a value after any change inside it, even one that leads back to the
    // stored text. Ending here keeps such a report from checking out the entry or marking the
    // document dirty.
    if (old == markup)
        return zPREVIEWEDIT_UNCHANGED;
    if (!CheckOutQuietly(entry))
        return Fail(entry, L"The entry could not be checked out: the change was not stored.");
    {
        // The braces end the write lock before the host is told below, so its reaction does not
        // run inside the lock.
        zcDocumentWriteLock lock(m_pDoc);
        if (target.pAttribute)
            target.pNode->SetAttributeS(target.pAttribute, markup.c_str());
        else
            static_cast<zcText*>(target.pText)->SetText(markup);
    }
    entry->SetChanged(true, true);
    m_pDoc->SetDirty();
    // CheckOutQuietly has switched the flag off again by now, so it is set anew around the host
    // call. The page already shows the typed text, and a rebuild would take the caret away.
    m_bBlockUpdates = true;
    if (m_pHost)
        m_pHost->ValueEdited(entry, target.pNode, target.pAttribute);
    m_bBlockUpdates = false;
    return zPREVIEWEDIT_CHANGED;
}

zePreviewEditResult CPreviewEditController::OnDOMNodeDeleted(const std::wstring& id)
{
    zcDebugInfo scope("CPreviewEditController::OnDOMNodeDeleted");
    zsPageID pid;
    if (!zParsePageID(id, pid)) {
        moLog("Preview edit: malformed page ID ignored");
        return zPREVIEWEDIT_IGNORED;
    }
    switch (pid.eKind) {
    case zPAGEID_ROW:
    case zPAGEID_END:
        return zPREVIEWEDIT_UNCHANGED;
    case zPAGEID_ATTRIBUTE:
    case zPAGEID_TEXT:
        // Deleting a value element in the page empties the stored value; the attribute or text
        // node itself stays. It takes the same checks as typing.
        return SetValueFromPage(id, std::wstring());
    case zPAGEID_ELEMENT:
        break;
    default:
        return zPREVIEWEDIT_IGNORED;
    }
    zsPageTarget target;
    // As in SetValueFromPage, an entry found without its node is reported to the host, and an ID
    // that leads to no entry is ignored.
    if (!zResolvePageID(m_pDoc, m_pSection, pid, target))
        return target.pEntry ? Fail(target.pEntry, L"Error handling preview edit deletion, could not find the node.")
                             : zPREVIEWEDIT_IGNORED;
    // The entry itself is never deleted from the page.
    if (target.pNode == target.pEntry)
        return Fail(target.pEntry, L"An entry is not deleted in the preview.");
    // Filled by DeleteNode and passed on to NodesDeleted as the node to select afterwards.
    zcNode* select = nullptr;
    // A refusal by the host goes to Fail with an empty text: nothing is logged outside a styling
    // run, but EditFailed is still called for the entry.
    if (!m_pHost || !m_pHost->DeleteNode(target.pNode, select))
        return Fail(target.pEntry, std::wstring());
    m_pHost->NodesDeleted(select);
    return zPREVIEWEDIT_CHANGED;
}

zePreviewEditResult CPreviewEditController::OnDomElementSelected(const std::wstring& id)
{
    zcDebugInfo scope("CPreviewEditController::OnDomElementSelected");
    zsPageID pid;
    if (!zParsePageID(id, pid))
        return zPREVIEWEDIT_IGNORED;
    // The old highlight comes off before the kind of the new ID is looked at, so a click on a row
    // or an end marker removes it too.
    if (!m_sFocusID.empty())
        RemoveHighlightFromNode(m_sFocusID);
    if (pid.eKind == zPAGEID_ROW || pid.eKind == zPAGEID_END)
        return zPREVIEWEDIT_UNCHANGED;
    zsPageTarget target;
    if (!zResolvePageID(m_pDoc, m_pSection, pid, target))
        return zPREVIEWEDIT_IGNORED;
    // A cross-reference opens its editor; the focus stays as it was.
    if (pid.eKind == zPAGEID_REFERENCE)
        return EditReferences(target);
    // Stays 0 for an element's own text, the same number the rights check uses for it.
    unsigned attributeID = 0;
    zcNode* node = target.pNode;
    zePreviewEditResult result = zPREVIEWEDIT_UNCHANGED;
    if (pid.eKind == zPAGEID_ATTRIBUTE || pid.eKind == zPAGEID_TEXT) {
        // The ID is remembered besides being highlighted, so that Start can put the highlight on
        // the page again after a reload.
        m_sFocusID = id;
        HighlightNode(id);
        if (target.pAttribute) {
            attributeID = target.pAttribute->GetID();
            // A list attribute is changed by a choice and not by typing. The node is still
            // selected below afterwards, and the result of the choice is what the caller gets.
            if (target.pAttribute->IsListType())
                result = ChooseListValue(target);
        }
    } else {
        m_sFocusID.clear();
        if (pid.eKind == zPAGEID_ELEMENT) {
            // The element's context menu: the same commands as in the tree.
            HighlightNode(id);
            if (m_pHost)
                m_pHost->ShowElementMenu(target.pEntry, node);
            RemoveHighlightFromNode(id);
            return zPREVIEWEDIT_UNCHANGED;
        }
    }
    // The click came from the page itself, so selecting the node in the window must not lead to a
    // rebuild of that page.
    m_bBlockUpdates = true;
    if (m_pHost)
        m_pHost->SelectNode(target.pEntry, node, attributeID);
    m_bBlockUpdates = false;
    return result;
}

// Lets the user pick one item of a list attribute and stores it. With a multiple-choice type the
// pick is toggled, otherwise it replaces the former choice.
zePreviewEditResult CPreviewEditController::ChooseListValue(const zsPageTarget& target)
{
    zcDebugInfo scope("CPreviewEditController::ChooseListValue");
    zcAttribute* attr = target.pAttribute;
    zcAttrList* list = attr ? attr->GetList() : nullptr;
    if (!m_pHost || !list || !target.pNode || !target.pEntry)
        return zPREVIEWEDIT_UNCHANGED;
    // These two types can hold several items at once; this decides both how the check marks are
    // read and how the pick is written.
    const bool multiple = attr->GetType() == ATTR_LISTN || attr->GetType() == ATTR_LISTNS;
    std::vector<std::wstring> labels;
    std::vector<bool> checked;
    // Both vectors get one element per list item in list order, so the index the host returns is
    // also the index into the list. An item without text keeps its place with an empty label.
    for (unsigned i = 0; i < list->GetNumItems(); ++i) {
        const int itemID = list->GetItemID(i);
        const wchar_t* text = list->GetItemText(i);
        labels.push_back(text ? text : L"");
        checked.push_back(multiple ? target.pNode->HasAttributeListID(attr, unsigned(itemID))
                                   : target.pNode->GetAttributeListID(attr) == unsigned(itemID));
    }
    const int picked = m_pHost->ChooseListItem(labels, checked);
    // With three items 0 to 2 are accepted; -1 or 3 ends here without a message and without a
    // check-out.
    if (picked < 0 || picked >= int(list->GetNumItems()))
        return zPREVIEWEDIT_UNCHANGED;
    zcEntry* entry = target.pEntry;
    if (!zUserCanEditEntries(m_pDoc))
        return Fail(entry, L"You may not edit entries of this document: the change was not stored.");
    if (!zUserHasAttrPrivileges(target.pNode->GetElementTypeID(), attr->GetID(), 1))
        return Fail(entry, L"You may not edit this field: the change was not stored.");
    // Updates are not blocked as in CheckOutQuietly: there is no typed text or caret to keep, and
    // the value has to be drawn again after the choice.
    if (!zRequestModify(entry, g_Options.m_bAutoCheckout, m_pHost->GetParentWindow()))
        return Fail(entry, L"The entry could not be checked out: the change was not stored.");
    // The pick is a position, while the attribute stores item IDs, so it is translated before the
    // write.
    const unsigned itemID = unsigned(list->GetItemID(unsigned(picked)));
    {
        zcDocumentWriteLock lock(m_pDoc);
        // Picking an item that is already checked takes it out again; the other items stay as they
        // are.
        if (multiple)
            target.pNode->ToggleAttributeListID(attr, itemID);
        else
            target.pNode->SetAttributeListID(attr, itemID);
    }
    entry->SetChanged(true, true);
    m_pDoc->SetDirty();
    // The page shows the list's label, not the choice: it is redrawn.
    m_pHost->ValueEdited(entry, target.pNode, attr);
    return zPREVIEWEDIT_CHANGED;
}

bool CPreviewEditController::CheckOutQuietly(zcEntry* entry)
{
    // The page already shows what the user did; the check-out's listeners would rebuild it,
    // losing the caret and the selection (or rebuild it under the check-out's dialog).
    m_bBlockUpdates = true;
    const bool checkedOut = zRequestModify(entry, g_Options.m_bAutoCheckout, m_pHost ? m_pHost->GetParentWindow() : nullptr);
    // Switched off, not restored to its former value, so callers that still need the block set it
    // again themselves.
    m_bBlockUpdates = false;
    return checkedOut;
}

zePreviewEditResult CPreviewEditController::Fail(zcEntry* entry, const std::wstring& msg)
{
    std::wstring message = msg;
    // The value being handled has already left the queue. If the third of five selected values is
    // refused, the message speaks of 2 further ones.
    if (m_bInQueue && !m_queue.empty())
        message += L" Styling stopped here: " + std::to_wstring(m_queue.size()) +
                   L" further selected values were left as they were.";
    if (!message.empty())
        moLog("Preview edit refused: %s", zToUTF8(message).c_str());
    // The host is called even with an empty message, because it has to deal with a page that may
    // no longer match the stored entry.
    if (m_pHost)
        m_pHost->EditFailed(entry, message);
    return zPREVIEWEDIT_REFUSED;
}

void CPreviewEditController::HighlightNode(const std::wstring& id)
{
    zsPageID pid;
    // A malformed ID is dropped before it is put into a script or remembered as highlighted.
    if (!zParsePageID(id, pid))
        return;
    // Highlights are on unless the option says otherwise, also when there are no options at all.
    // The option is read on each call, so a change applies from the next highlight on.
    if (!zGetOptions() || !zGetOptions()->GetBool(L"/Preview", L"NoPreviewHighlights", false)) {
        const std::string cls = IsElementID(id) ? "editfocusnodeelem" : "editfocusnode";
        if (m_pHost)
            m_pHost->RunScript("var e=document.getElementById(" + zJSONString(id) + ");if(e)e.classList.add('" + cls + "');",
                               "EditInPreviewHighlightNode");
    }
    // Recorded even when the option suppresses the visible mark, so the set tells which IDs are
    // meant to be marked and not which ones look marked.
    m_setHighlighted.insert(id);
}

void CPreviewEditController::RemoveHighlightFromNode(const std::wstring& id)
{
    zsPageID pid;
    if (!zParsePageID(id, pid))
        return;
    m_setHighlighted.erase(id);
    // Must choose the class by the same test as HighlightNode, or the mark would stay on the
    // element. The option is not asked here, so marks made before it was switched off still go
    // away.
    const std::string cls = IsElementID(id) ? "editfocusnodeelem" : "editfocusnode";
    if (m_pHost)
        m_pHost->RunScript("var e=document.getElementById(" + zJSONString(id) + ");if(e)e.classList.remove('" + cls + "');",
                           "EditInPreviewRemoveHighlightFromNode");
}

void CPreviewEditController::SetFocusNode(zcNode* node)
{
    zcDebugInfo scope("CPreviewEditController::SetFocusNode");
    if (!m_sFocusID.empty())
        RemoveHighlightFromNode(m_sFocusID);
    // The former highlight is gone by now, so selecting an entry, a references node, a node
    // outside entries or nothing leaves the page without a focus mark.
    if (!node || node->IsClass(NODE_ENTRY) || node->IsClass(NODE_REFERENCES) || !zGetNodeEntry(node))
        return;
    const std::wstring id = zPageIDOfNode(node);
    if (id.empty())
        return;
    m_sFocusID = id;
    HighlightNode(id);
    // Scrolls just when needed, using the position measured before any scrolling. In a window 600
    // high an element from 580 to 640 is aligned at the bottom, and one from -20 to 40 at the top;
    // if it sticks out at both ends, the second call wins and its top is shown.
    if (m_pHost)
        m_pHost->RunScript("var e=document.getElementById(" + zJSONString(id) +
                               ");if(e){var r=e.getBoundingClientRect();if(r.bottom>window.innerHeight)e.scrollIntoView(false);"
                               "if(r.top<0)e.scrollIntoView();}",
                           "EditInPreviewEnsureNodeVisible");
}

zePreviewEditResult CPreviewEditController::EditReferences(const zsPageTarget& target)
{
    zcDebugInfo scope("CPreviewEditController::EditReferences");
    if (!m_pHost)
        return zPREVIEWEDIT_UNCHANGED;
    // The entry is checked out before the editor opens, so the user does not work on references
    // that could not be stored. The same message covers missing rights.
    if (!zUserCanEditEntries(m_pDoc) || !CheckOutQuietly(target.pEntry))
        return Fail(target.pEntry, L"The entry could not be checked out: its cross-references cannot be edited now.");
    m_pHost->EditReferences(target.pEntry, target.pNode);
    // Reports no change whatever happened in the editor, as its outcome is not returned to this
    // method.
    return zPREVIEWEDIT_UNCHANGED;
}

void CPreviewEditController::SoftHighlightNode(const std::wstring& id)
{
    // Repeated calls for the same node end here without running a script in the page.
    if (id == m_sSoftFocusID)
        return;
    zcDebugInfo scope("CPreviewEditController::SoftHighlightNode");
    zsPageID pid;
    if (!id.empty() && !zParsePageID(id, pid))
        return;
    // Stop empties the remembered ID, so after a page change nothing is removed from an element of
    // the new page.
    if (!m_sSoftFocusID.empty() && m_pHost)
        m_pHost->RunScript("var e=document.getElementById(" + zJSONString(m_sSoftFocusID) + ");if(e)e.classList.remove('" +
                               (IsElementID(m_sSoftFocusID) ? "softfocusnodeelem" : "softfocusnode2") + "');",
                           "EditInPreviewRemoveSoftHighlightFromNode");
    m_sSoftFocusID = id;
    if (!id.empty() && m_pHost)
        m_pHost->RunScript("var e=document.getElementById(" + zJSONString(id) + ");if(e)e.classList.add('" +
                               (IsElementID(id) ? "softfocusnodeelem" : "softfocusnode2") + "');",
                           "EditInPreviewHighlightNode");
}

void CPreviewEditController::SetSoftFocusNode(zcNode* node)
{
    zcDebugInfo scope("CPreviewEditController::SetSoftFocusNode");
    if (!node) {
        SoftHighlightNode(std::wstring());
        return;
    }
    const std::wstring id = zPageIDOfNode(node);
    // A node without a page ID leaves the present soft highlight where it is; a null node is what
    // switches it off.
    if (!id.empty())
        SoftHighlightNode(id);
}

bool CPreviewEditController::ApplyStyling(const std::string& command)
{
    const zsStylingCommand* style = zFindStylingCommand(command);
    // Without a started page there is no observer to report a styled field value back, so the
    // command is declined.
    if (!style || !m_bStarted || !m_pHost)
        return false;
    zcDebugInfo scope("CPreviewEditController::ApplyStyling");
    // The page names the selected values later; the page call never waits for it.
    std::weak_ptr<bool> alive = m_pAlive;
    // The answer may come after the controller has been destroyed. The callback therefore takes
    // the command by value and looks at the weak flag before it uses this.
    m_pHost->RunScriptWithResult(kSelectionScript, "EditInPreviewSelection",
                                 [this, alive, command](const std::wstring& answer) {
                                     if (auto a = alive.lock(); a && *a)
                                         QueueStyling(command, answer);
                                 });
    return true;
}

void CPreviewEditController::QueueStyling(const std::string& command, const std::wstring& answer)
{
    zcDebugInfo scope("CPreviewEditController::QueueStyling");
    // The page can have been stopped between the question and this answer; its selection then
    // means nothing any more.
    if (!m_bStarted)
        return;
    std::vector<zsStylingItem> items;
    if (!zParseStylingQueue(answer, items)) {
        moLog("Preview edit: malformed styling selection ignored");
        return;
    }
    // Last selected first: styling a value never moves the page IDs of the values before it.
    for (const zsStylingItem& item : items)
        m_queue.push_back({command, item.id + L":" + std::to_wstring(item.nStart) + L"-" + std::to_wstring(item.nEnd)});
    // If a run is under way, the new items are just appended and the chain of answers reaches them
    // by itself. Starting a second chain would have two requests moving the page's selection at
    // once.
    if (!m_bStyling)
        ApplyStylingToNextElement();
}

// Sends one request and returns; the rest of the work happens when the page answers. The chain
// goes on from StyleQueuedElement and ends in FinishStyling once the queue is empty.
void CPreviewEditController::ApplyStylingToNextElement()
{
    zcDebugInfo scope("CPreviewEditController::ApplyStylingToNextElement");
    if (m_queue.empty() || !m_pHost) {
        FinishStyling();
        return;
    }
    // Copied, because pop_front destroys the queue's own element.
    const zsQueued next = m_queue.front();
    m_queue.pop_front();
    zsStylingItem item;
    if (!zParseStylingItem(next.item, item)) {  // only parsed items are queued
        ApplyStylingToNextElement();
        return;
    }
    m_bStyling = true;
    // Gives this request its own number. Stop raises the counter, so an answer to an abandoned
    // request no longer matches.
    const unsigned exchange = ++m_nExchange;
    std::weak_ptr<bool> alive = m_pAlive;
    const std::string command = next.command;
    m_pHost->RunScriptWithResult(MakeRangeScript(item.id, item.nStart, item.nEnd), "EditInPreviewApplyStylingHelper1",
                                 [this, alive, exchange, command, item](const std::wstring& answer) {
                                     auto a = alive.lock();
                                     if (!a || !*a || exchange != m_nExchange)
                                         return;
                                     // The page must answer the part it was asked for.
                                     const std::wstring asked = item.id + L":" + std::to_wstring(item.nStart) + L"-" +
                                                                std::to_wstring(item.nEnd) + L":";
                                     // If the part from 4 to 9 was asked for, the answer must
                                     // begin with the same ID and ":4-9:". Anything else is handed
                                     // on as an empty string, which StyleQueuedElement treats as a
                                     // value that has changed.
                                     StyleQueuedElement(command, answer.compare(0, asked.size(), asked) == 0 ? answer
                                                                                                            : std::wstring());
                                 });
}

void CPreviewEditController::StyleQueuedElement(const std::string& command, const std::wstring& answer)
{
    zcDebugInfo scope("CPreviewEditController::StyleQueuedElement");
    // While this is set, Fail adds the number of values left and StyleSelection collects the
    // styled entries for FinishStyling.
    m_bInQueue = true;
    zePreviewEditResult result = zPREVIEWEDIT_IGNORED;
    // The result keeps its initial value, ignored, so the test below ends the run. No entry is
    // known at this point, hence the null.
    if (answer.empty())
        Fail(nullptr, L"A selected value is no longer shown as it was: it was not styled.");
    else
        result = StyleSelection(command, answer);
    m_bInQueue = false;
    // Unchanged does not stop the run: it is what a value styled in the page returns, since its
    // change comes back later through the observer.
    if (result == zPREVIEWEDIT_REFUSED || result == zPREVIEWEDIT_IGNORED) {
        // One refused value stops the rest: nothing is styled past it.
        m_queue.clear();
        FinishStyling();
        return;
    }
    ApplyStylingToNextElement();
}

void CPreviewEditController::FinishStyling()
{
    // State is reset and the list is swapped out before the host is called, so a styling begun
    // from within NodesChanged starts with a list of its own.
    m_bStyling = false;
    std::vector<std::pair<zcEntry*, zcNode*>> styled;
    styled.swap(m_styledEntries);
    // One showing per entry, selecting the node of the first selected value styled in it.
    for (size_t i = 0; i < styled.size(); ++i) {
        // With entries A, B, A in the list, the first A is skipped because A comes again, and B
        // and the last A are shown. The last item per entry is thus the one whose node is
        // selected.
        bool later = false;
        for (size_t j = i + 1; j < styled.size(); ++j)
            later = later || styled[j].first == styled[i].first;
        if (!later && m_pHost)
            m_pHost->NodesChanged(styled[i].first, styled[i].second);
    }
}

zePreviewEditResult CPreviewEditController::StyleSelection(const std::string& command, const std::wstring& answer)
{
    zcDebugInfo scope("CPreviewEditController::StyleSelection");
    const zsStylingCommand* style = zFindStylingCommand(command);
    if (!style || !m_bStarted)
        return zPREVIEWEDIT_IGNORED;
    if (answer.empty())
        return zPREVIEWEDIT_UNCHANGED;  // no selection inside one value
    // Takes apart "<ID>:<start>-<end>:<selected text>". Each search starts at the separator before
    // it and a missing one carries npos through to colon2, so one test finds them all. Colons or
    // dashes in the selected text do not matter, as they come after the third separator.
    const size_t colon = answer.find(L':');
    const size_t dash = colon == std::wstring::npos ? colon : answer.find(L'-', colon);
    const size_t colon2 = dash == std::wstring::npos ? dash : answer.find(L':', dash);
    zsPageID pid;
    size_t start = 0, end = 0;
    if (colon2 == std::wstring::npos || !zParsePageID(answer.substr(0, colon), pid) ||
        !zReadPageOffset(answer, colon + 1, dash, start) || !zReadPageOffset(answer, dash + 1, colon2, end) || start >= end) {
        moLog("Preview edit: malformed selection answer ignored");
        return zPREVIEWEDIT_IGNORED;
    }
    // This answer does not pass through OnPageCall, so the ID is checked here against those the
    // page was written with.
    if ((pid.eKind != zPAGEID_TEXT && pid.eKind != zPAGEID_ATTRIBUTE) || !WrittenOnPage(answer.substr(0, colon)))
        return zPREVIEWEDIT_IGNORED;
    zsPageTarget target;
    if (!zResolvePageID(m_pDoc, m_pSection, pid, target))
        return target.pEntry ? Fail(target.pEntry, L"Error handling preview edit, could not find the text to style.")
                             : zPREVIEWEDIT_IGNORED;
    zcEntry* entry = target.pEntry;
    if (target.pAttribute && !IsPageEditableAttribute(target.pAttribute))
        return Fail(entry, L"This field cannot be edited in the preview.");
    const wchar_t* value = target.pAttribute ? target.pNode->GetAttributeS(target.pAttribute) : nullptr;
    auto* text = static_cast<zcText*>(target.pText);
    // Copied out of the node, so the text compared and split below does not depend on what the
    // check-out does to it.
    const std::wstring stored = target.pAttribute ? std::wstring(value ? value : L"") : text->GetText();
    // Field values always take the inline markup, and so does every value of a document whose
    // structure has no element for the style and a text that holds inline markup already.
    const bool markup = target.pAttribute || !zHasStylingElement(m_pDoc, *style) || HasMarkupCodes(stored);
    const std::wstring shown = zStripMarkup(stored);
    // The page counts UTF-16 units, while the string may have 32-bit characters. A character
    // outside the basic plane then takes two units but one index, which is why length and offsets
    // are converted and not used directly.
    const size_t length = zUTF16Length(shown);
    const std::wstring selected = answer.substr(colon2 + 1);
    // The offsets are converted just when they lie inside the text; otherwise both stay 0 and the
    // length test below refuses the styling.
    const size_t from = end <= length ? zUTF16OffsetToIndex(shown, start) : 0;
    const size_t to = end <= length ? zUTF16OffsetToIndex(shown, end) : 0;
    // The offsets alone would cut at the wrong place if page and document had drifted apart, so
    // the selected text itself has to match the stored one at that position.
    if (end > length || shown.compare(from, to - from, selected) != 0)
        return Fail(entry, L"The preview shows this text otherwise than stored: nothing was styled; the entry is shown again.");
    if (!zUserCanEditEntries(m_pDoc))
        return Fail(entry, L"You may not edit entries of this document: the change was not stored.");
    // Asked before the page is touched as well, so a field the user may not edit does not first
    // appear styled.
    if (!zUserHasAttrPrivileges(target.pNode->GetElementTypeID(), target.pAttribute ? target.pAttribute->GetID() : 0, 1))
        return Fail(entry, L"You may not edit this field: the change was not stored.");
    if (markup) {
        // The page marks the part and reports the value like typing (check-out and storing follow).
        StyleInPage(style->pageTag);
        return zPREVIEWEDIT_UNCHANGED;
    }
    if (!CheckOutQuietly(entry))
        return Fail(entry, L"The entry could not be checked out: the change was not stored.");
    zcNode* styled = nullptr;
    {
        zcDocumentWriteLock lock(m_pDoc);
        // For "red green blue" with the part from 4 to 9 the pieces are "red ", "green" and "
        // blue". Each is turned back into stored form, since shown has its percent signs
        // undoubled. No formatting is lost by using the stripped text, because a text with markup
        // codes took the branch above.
        styled = zApplyStylingElement(m_pDoc, text, zTextToMarkup(shown.substr(0, from)),
                                      zTextToMarkup(shown.substr(from, to - from)), zTextToMarkup(shown.substr(to)), *style);
    }
    // Tested after the lock has ended; the entry is not marked as changed when no styling element
    // was made.
    if (!styled)
        return Fail(entry, L"The selected text could not be styled here: the change was not stored.");
    entry->SetChanged(true, true);
    m_pDoc->SetDirty();
    // Within a run the showing waits for FinishStyling, because a rebuilt page would end the run
    // before the remaining values are reached.
    if (m_bInQueue)
        m_styledEntries.emplace_back(entry, styled);
    else if (m_pHost)
        m_pHost->NodesChanged(entry, styled);
    return zPREVIEWEDIT_CHANGED;
}

// The tag must be in upper case, as it is compared with nodeName, which HTML documents give in
// upper case. If "green" is selected inside a bold "red green blue", the text before and after it
// moves into two new bold elements and the old one is dissolved around "green"; a half without
// text gets no element. A selection that reaches from one value into another changes nothing.
void CPreviewEditController::StyleInPage(const char* tag)
{
    // Only a selection inside one editable value of a focused page. A selection inside the
    // style's own element loses the style: the element is split around it; any other selection is
    // wrapped in the element. The observer then reports the whole value, as for typing, and the
    // value's markup is rebuilt from it. (The engine's own styling command is not used: it writes
    // the page's computed look, "not bold" inside a bold style, which markup cannot hold.)
    m_pHost->RunScript(std::string("(function(tag){if(!document.hasFocus())return;var s=window.getSelection();"
                       "if(!s.rangeCount||s.isCollapsed)return;var r=s.getRangeAt(0);"
                       "function valueOf(x){while(x&&!(x.nodeType===1&&x.classList&&x.classList.contains('zEditValue')))x=x.parentNode;return x;}"
                       "var v=valueOf(r.startContainer);if(!v||v!==valueOf(r.endContainer))return;"
                       "var a=r.commonAncestorContainer;while(a&&a!==v&&a.nodeName!==tag)a=a.parentNode;"
                       "if(a&&a!==v){"
                       "var b=document.createRange();b.setStart(a,0);b.setEnd(r.startContainer,r.startOffset);"
                       "var e=document.createRange();e.setStart(r.endContainer,r.endOffset);e.setEnd(a,a.childNodes.length);"
                       "var fb=b.extractContents(),fe=e.extractContents();"
                       "if(fb.textContent.length){var x=document.createElement(tag);x.appendChild(fb);a.parentNode.insertBefore(x,a);}"
                       "if(fe.textContent.length){var y=document.createElement(tag);y.appendChild(fe);a.parentNode.insertBefore(y,a.nextSibling);}"
                       "while(a.firstChild)a.parentNode.insertBefore(a.firstChild,a);a.parentNode.removeChild(a);"
                       "}else{var el=document.createElement(tag);el.appendChild(r.extractContents());r.insertNode(el);"
                       "s.removeAllRanges();var n=document.createRange();n.selectNodeContents(el);s.addRange(n);}"
                       "})('") + tag + "');",
                       "EditInPreviewStyling");
}
