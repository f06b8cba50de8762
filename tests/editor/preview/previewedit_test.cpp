// Edit in preview without windows, on the sample dictionary: the page-ID grammar, the page's value
// HTML turned back into inline markup, the editable value elements of an edit-mode rendering, and
// the controller: typed text stored through the check-out and the edit rights, markup kept,
// forged and malformed page calls changing nothing, refusals reported, deletions from the page.
#include "editor/preview/pageids.h"
#include "editor/preview/pagemarkup.h"
#include "editor/preview/previewedit.h"

#include "Shared/editing/editgate.h"
#include "editor/entry/nodedelete.h"
#include "Shared/htmlview/entryhtml.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/model/user.h"
#include "tests/editor/entry/entry_fixture.h"

#include <wx/defs.h>

namespace
{
struct zsAnswerBox : zcMessageBoxPresenter {
  int answer = wxYES;
  int asked = 0;
  int Show(const wxString&, const wxString&, long, wxWindow*) override { ++asked; return answer; }
  bool PostToGUIThread(std::function<void()>) override { return false; }
};

/// Records what the controller asks of its window.
struct zsRecordingHost : zcPreviewEditHost {
  CPreviewEditController* ctrl = nullptr;
  std::vector<std::string> scripts;
  std::vector<zcEntry*> failed;
  int edited = 0;
  bool blockedDuringEdit = false;
  zcNode* selectedNode = nullptr;
  unsigned selectedAttr = 99;
  int deleted = 0;
  std::vector<zcNode*> menus;
  void ShowElementMenu(zcEntry*, zcNode* n) override { menus.push_back(n); }
  void RunScript(const std::string& s, const char*) override { scripts.push_back(s); }
  int queries = 0;  // the page answers no query (no selection)
  void RunScriptWithResult(const std::string&, const char*, std::function<void(const std::wstring&)> done) override {
    ++queries;
    done(std::wstring());
  }
  void ValueEdited(zcEntry*, zcNode*, zcAttribute*) override {
    ++edited;
    blockedDuringEdit = ctrl && ctrl->BlockUpdates();
  }
  void EditFailed(zcEntry* e, const std::wstring&) override { failed.push_back(e); }
  void SelectNode(zcEntry*, zcNode* n, unsigned a) override { selectedNode = n; selectedAttr = a; }
  void NodesDeleted(zcNode*) override { ++deleted; }
  bool DeleteNode(zcNode* node, zcNode*& select) override {
    const zsNodeEditOutcome outcome = zNodeDelete(node);
    select = outcome.pSelect;
    return outcome.bChanged;
  }
  int choose = -1;
  std::vector<std::wstring> labels;
  std::vector<bool> checked;
  int ChooseListItem(const std::vector<std::wstring>& l, const std::vector<bool>& c) override {
    labels = l;
    checked = c;
    return choose;
  }
};

class PreviewEditTest : public SampleDocTest
{
protected:
  zsRecordingHost host;
  zsAnswerBox box;
  std::unique_ptr<CPreviewEditController> ctrl;
  zcEntry* apple = nullptr;
  zcNode* te = nullptr;       // apple's first translation (TE 6)
  zcNode* example = nullptr;  // apple's example 7

  void SetUp() override {
    SampleDocTest::SetUp();
    zSetMessageBoxPresenter(&box);
    ctrl = std::make_unique<CPreviewEditController>(doc.get(), Section(0), &host);
    host.ctrl = ctrl.get();
    apple = Lemma(0, L"apple");
    ASSERT_NE(apple, nullptr);
    te = apple->FindDescendantByID(6);
    example = apple->FindDescendantByID(7);
    ASSERT_TRUE(te && example);
  }
  void TearDown() override {
    zSetEditGateClosed(false);
    zSetMessageBoxPresenter(nullptr);
    ctrl.reset();
    SampleDocTest::TearDown();
  }
  std::wstring TEText() { return static_cast<zcText*>(te->GetChild(0))->GetText(); }
  std::wstring TranslationID() {
    return L"a4-7_" + std::to_wstring(Attr(L"Example", L"Translation")->GetID());
  }
  std::wstring Translation() { return example->GetAttributeS(Attr(L"Example", L"Translation")); }
};
} // namespace

TEST(PreviewPageIDs, GrammarTable)
{
  struct Case { const wchar_t* id; bool ok; zePageIDKind kind; unsigned entry, node, sub; };
  const Case cases[] = {
      {L"e4-7", true, zPAGEID_ELEMENT, 4, 7, 0},
      {L"el4-7", true, zPAGEID_ELEMENT_L, 4, 7, 0},
      {L"e4-7end", true, zPAGEID_END, 4, 7, 0},
      {L"a4-7_12", true, zPAGEID_ATTRIBUTE, 4, 7, 12},
      {L"t4-6_0", true, zPAGEID_TEXT, 4, 6, 0},
      {L"ref4-1298", true, zPAGEID_REFERENCE, 4, 1298, 0},
      {L"ri17", true, zPAGEID_ROW, 0, 17, 0},
      {L"", false}, {L"e", false}, {L"e4", false}, {L"e4-", false}, {L"a4-7", false},
      {L"t4-6_", false}, {L"t4-6_0_1", false}, {L"e-4-7", false}, {L"e4-7x", false},
      {L"e 4-7", false}, {L"a4-7_12end", false}, {L"e0-7", false}, {L"x4-7", false},
      {L"e4-1234567890", false}, {L"t4-6_-1", false}, {L"e4-7');alert(1);//", false}, {L"ri", false},
  };
  for (const Case& c : cases) {
    zsPageID id;
    const bool ok = zParsePageID(c.id, id);
    EXPECT_EQ(ok, c.ok) << zToUTF8(c.id);
    if (ok && c.ok) {
      EXPECT_EQ(id.eKind, c.kind) << zToUTF8(c.id);
      EXPECT_EQ(id.nEntry, c.entry) << zToUTF8(c.id);
      EXPECT_EQ(id.nNode, c.node) << zToUTF8(c.id);
      EXPECT_EQ(id.nSub, c.sub) << zToUTF8(c.id);
    }
  }
}

TEST(PreviewPageMarkup, PageHTMLBackToMarkup)
{
  struct Case { const wchar_t* html; bool ok; const wchar_t* markup; };
  const Case cases[] = {
      {L"laven", true, L"laven"},
      {L"la<b>ve</b>n", true, L"la%bve%bn"},
      {L"<b>a<i>b</i></b>c", true, L"%ba%ib%i%bc"},
      {L"<b>a<b>b</b>c</b>", true, L"%babc%b"},  // nested bold is one bold run
      {L"<strong>x</strong> <em>y</em> <u>z</u> <s>k</s><sup>2</sup><sub>3</sub>", true,
       L"%bx%b %iy%i %uz%u %kk%k%r2%r%l3%l"},
      {L"<span style=\"font-weight: bold;\">x</span>y", true, L"%bx%by"},
      {L"<span class=\"zs3\">plain</span>", true, L"plain"},
      {L"50% off", true, L"50%% off"},
      {L"%b is not bold", true, L"%%b is not bold"},
      {L"a &amp; b &lt;c&gt;", true, L"a & b <c>"},
      {L"one<br>two", true, L"one%ntwo"},
      {L"typed<br>", true, L"typed"},  // the engine's placeholder line break
      {L"<b></b>x", true, L"x"},
      {L"a<img src=\"x.png\">", false, L""},
      {L"<a href=\"zedra://L4\">x</a>", false, L""},
      {L"<script>x</script>", false, L""},
  };
  for (const Case& c : cases) {
    std::wstring markup = L"unchanged";
    EXPECT_EQ(zPageHTMLToMarkup(c.html, markup), c.ok) << zToUTF8(c.html);
    if (c.ok)
      EXPECT_EQ(markup, c.markup) << zToUTF8(c.html);
    else
      EXPECT_EQ(markup, L"unchanged");
  }
}

TEST_F(PreviewEditTest, EditModeRenderingMarksValuesEditable)
{
  if (!g_FormattedExporterRegistry.IsValidExporterID(0))
    g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Default", [] { return new zcExportFormatted; });
  zsFormatSettings settings;
  std::string plain;
  Entry2HTML(plain, apple, settings, nullptr, false, false, false, nullptr);
  EXPECT_EQ(plain.find("contenteditable"), std::string::npos) << "only edit mode marks values";
  settings.bEditMode = true;
  std::string html;
  Entry2HTML(html, apple, settings, nullptr, false, false, false, nullptr);
  EXPECT_NE(html.find("<span id=\"t4-6_0\" class=\"zEditValue\" contenteditable=\"true\">laven</span>"),
            std::string::npos) << html;
  EXPECT_NE(html.find("id=\"" + zToUTF8(TranslationID()) + "\" class=\"zEditValue\" contenteditable=\"true\">"),
            std::string::npos);
  // The part of speech is a list: shown by its label, never editable in the page.
  const std::string pos = "a4-5_" + std::to_string(Attr(L"Sense", L"POS")->GetID());
  if (html.find(pos) != std::string::npos)
    EXPECT_NE(html.find("id=\"" + pos + "\" class=\"zReadOnlyValue\""), std::string::npos);
  EXPECT_EQ(html.find("<body contenteditable"), std::string::npos);
  // Bold stored in a value is rendered as bold inside its editable element.
  static_cast<zcText*>(te->GetChild(0))->SetText(std::wstring(L"la%bve%bn"));
  html.clear();
  Entry2HTML(html, apple, settings, nullptr, false, false, false, nullptr);
  EXPECT_NE(html.find("contenteditable=\"true\">la<b>ve</b>n</span>"), std::string::npos);
}

// The controller takes from the page only the IDs the program wrote into it: a message naming a
// value of another entry of the same section (one the page does not show as editable) changes
// nothing, although that ID is well formed and resolves.
TEST_F(PreviewEditTest, OnlyIDsWrittenOnThePageAreAccepted)
{
  if (!g_FormattedExporterRegistry.IsValidExporterID(0))
    g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Default", [] { return new zcExportFormatted; });
  zsFormatSettings settings;
  settings.bEditMode = true;
  std::string page = "<div id=\"ri12\">";
  Entry2HTML(page, apple, settings, nullptr, false, false, false, nullptr);
  page += "</div><p>id=&quot;t756-758_0&quot;</p>";  // document text that looks like an ID stays text
  const std::set<std::wstring> ids = zCollectPageIDs(page);
  EXPECT_TRUE(ids.count(L"t4-6_0"));
  EXPECT_TRUE(ids.count(TranslationID()));
  EXPECT_TRUE(ids.count(L"e4-4"));
  EXPECT_FALSE(ids.count(L"ri12")) << "row IDs are no value or element";
  EXPECT_FALSE(ids.count(L"e4-4end"));
  EXPECT_FALSE(ids.count(L"t756-758_0"));

  ctrl->SetPageIDs(ids);
  zcEntry* bank = Lemma(0, L"bank");
  ASSERT_NE(bank, nullptr);
  zcNode* bankTE = bank->FindDescendantByID(758);
  ASSERT_TRUE(bankTE && bankTE->GetChild(0));
  const std::wstring bankText = static_cast<zcText*>(bankTE->GetChild(0))->GetText();
  const std::wstring forged = zPageIDOfNode(bankTE->GetChild(0));
  EXPECT_EQ(ctrl->OnPageCall(L"OnDOMCharacterDataModified", {forged, L"forged"}), zPREVIEWEDIT_IGNORED);
  EXPECT_EQ(ctrl->OnPageCall(L"OnDOMNodeDeleted", {L"e756-758"}), zPREVIEWEDIT_IGNORED);
  EXPECT_EQ(static_cast<zcText*>(bankTE->GetChild(0))->GetText(), bankText);
  EXPECT_FALSE(bank->HasChanged());
  // The page's own value still takes typing.
  EXPECT_EQ(ctrl->OnPageCall(L"OnDOMCharacterDataModified", {L"t4-6_0", L"lavenq"}), zPREVIEWEDIT_CHANGED);
  EXPECT_EQ(TEText(), L"lavenq");
  // A new page without the value: the old ID goes with the old page.
  ctrl->SetPageIDs({});
  EXPECT_EQ(ctrl->OnPageCall(L"OnDOMCharacterDataModified", {L"t4-6_0", L"lavenz"}), zPREVIEWEDIT_IGNORED);
  EXPECT_EQ(TEText(), L"lavenq");
}

TEST_F(PreviewEditTest, TypingIntoATranslationStoresItThroughTheCheckout)
{
  EXPECT_EQ(ctrl->OnPageCall(L"OnDOMCharacterDataModified", {L"t4-6_0", L"lavenx"}), zPREVIEWEDIT_CHANGED);
  EXPECT_EQ(TEText(), L"lavenx");
  EXPECT_TRUE(apple->HasChanged());
  EXPECT_TRUE(doc->IsDirty());
  EXPECT_EQ(gate.requests, 1);
  EXPECT_EQ(host.edited, 1);
  EXPECT_TRUE(host.blockedDuringEdit) << "the page already shows the text: no rebuild while applying";
  EXPECT_FALSE(ctrl->BlockUpdates());
  // The same text again changes nothing and asks nothing.
  EXPECT_EQ(ctrl->OnDOMCharacterDataModified(L"t4-6_0", L"lavenx"), zPREVIEWEDIT_UNCHANGED);
  EXPECT_EQ(gate.requests, 1);
  // An attribute value, with a percent sign kept literally.
  EXPECT_EQ(ctrl->OnDOMCharacterDataModified(TranslationID(), L"Ve 50% laven"), zPREVIEWEDIT_CHANGED);
  EXPECT_EQ(Translation(), L"Ve 50%% laven");
}

TEST_F(PreviewEditTest, TypingKeepsBoldInsideTheValue)
{
  static_cast<zcText*>(te->GetChild(0))->SetText(std::wstring(L"la%bve%bn"));
  EXPECT_EQ(ctrl->OnDOMCharacterDataModified(L"t4-6_0", L"la<b>veXY</b>n"), zPREVIEWEDIT_CHANGED);
  EXPECT_EQ(TEText(), L"la%bveXY%bn");
}

TEST_F(PreviewEditTest, ForgedAndMalformedCallsChangeNothing)
{
  const std::wstring before = TEText();
  const std::wstring tr = Translation();
  zcEntry* bank = Lemma(0, L"bank");
  const std::wstring bankTE = static_cast<zcText*>(bank->FindDescendantByID(758)->GetChild(0))->GetText();
  const std::wstring cases[] = {
      L"t4-758_0",    // another entry's node named under apple
      L"t756-6_0",    // apple's node named under bank
      L"t4-6_5",      // no such child
      L"t4-5_0",      // the sense's first child is no text node
      L"a4-7_9999",   // no such attribute
      L"t9999-6_0",   // no such entry
      L"t6-6_0",      // a node that is not an entry
      L"t4-6_0');x",  // malformed
      L"t4--6_0",
      L"e4-7",        // an element is no value
      L"",
  };
  for (const std::wstring& id : cases) {
    const zePreviewEditResult r = ctrl->OnDOMCharacterDataModified(id, L"forged");
    EXPECT_NE(r, zPREVIEWEDIT_CHANGED) << zToUTF8(id);
  }
  // An entry of the other section is not this preview's.
  zcEntry* other = Section(1)->GetEntry(0);
  zcNode* otherText = nullptr;
  for (zcNode* n = other; n && !otherText; n = n->GetNumChildren() ? n->GetChild(0) : nullptr)
    if (n->IsClass(NODE_TEXTNODE)) otherText = n;
  if (otherText) {
    const std::wstring id = zPageIDOfNode(otherText);
    const std::wstring old = static_cast<zcText*>(otherText)->GetText();
    EXPECT_EQ(ctrl->OnDOMCharacterDataModified(id, L"forged"), zPREVIEWEDIT_IGNORED);
    EXPECT_EQ(static_cast<zcText*>(otherText)->GetText(), old);
  }
  // Wrong argument counts and unknown calls.
  EXPECT_EQ(ctrl->OnPageCall(L"OnDOMCharacterDataModified", {L"t4-6_0"}), zPREVIEWEDIT_IGNORED);
  EXPECT_EQ(ctrl->OnPageCall(L"OnDOMCharacterDataModified", {L"t4-6_0", L"x", L"y"}), zPREVIEWEDIT_IGNORED);
  EXPECT_EQ(ctrl->OnPageCall(L"DeleteEverything", {L"e4-4"}), zPREVIEWEDIT_IGNORED);
  EXPECT_EQ(TEText(), before);
  EXPECT_EQ(Translation(), tr);
  EXPECT_EQ(static_cast<zcText*>(bank->FindDescendantByID(758)->GetChild(0))->GetText(), bankTE);
  EXPECT_FALSE(apple->HasChanged());
  EXPECT_FALSE(bank->HasChanged());
  EXPECT_FALSE(doc->IsDirty());
  EXPECT_EQ(gate.requests, 0) << "nothing was even asked of the check-out";
}

TEST_F(PreviewEditTest, RefusalsAreReportedAndChangeNothing)
{
  const std::wstring before = TEText();
  // A refused check-out.
  gate.refused.insert(apple);
  EXPECT_EQ(ctrl->OnDOMCharacterDataModified(L"t4-6_0", L"changed"), zPREVIEWEDIT_REFUSED);
  ASSERT_EQ(host.failed.size(), 1u);
  EXPECT_EQ(host.failed[0], apple) << "the window shows the entry again from the document";
  gate.refused.clear();
  // The reader's closed gate.
  zSetEditGateClosed(true);
  EXPECT_EQ(ctrl->OnDOMCharacterDataModified(L"t4-6_0", L"changed"), zPREVIEWEDIT_REFUSED);
  zSetEditGateClosed(false);
  // A value the page cannot give back as markup.
  EXPECT_EQ(ctrl->OnDOMCharacterDataModified(L"t4-6_0", L"x<img src=y>"), zPREVIEWEDIT_REFUSED);
  // A list field is not edited in the page.
  const std::wstring pos = L"a4-5_" + std::to_wstring(Attr(L"Sense", L"POS")->GetID());
  const std::wstring posBefore = apple->FindDescendantByID(5)->GetAttributeDisplayAsString(Attr(L"Sense", L"POS"), L",");
  EXPECT_EQ(ctrl->OnDOMCharacterDataModified(pos, L"verb"), zPREVIEWEDIT_REFUSED);
  EXPECT_EQ(apple->FindDescendantByID(5)->GetAttributeDisplayAsString(Attr(L"Sense", L"POS"), L","), posBefore);
  EXPECT_EQ(host.failed.size(), 4u);
  EXPECT_EQ(TEText(), before);
  EXPECT_FALSE(apple->HasChanged());
  EXPECT_FALSE(doc->IsDirty());
}

TEST_F(PreviewEditTest, FieldWithoutEditRightIsRefused)
{
  zcUserManager* um = doc->GetUserManager();
  um->SetHashIterations(1000);
  zcUser* user = um->AddUser(L"ann", L"pw", L"Ann", L"", nullptr);
  um->ForceLogon(user);
  um->SetEnabled(true);
  // The user may see the translation but not edit it.
  user->ClearAttrPrivileges(Elem(L"Example")->GetID(), Attr(L"Example", L"Translation")->GetID(), 1);
  const std::wstring tr = Translation();
  EXPECT_EQ(ctrl->OnDOMCharacterDataModified(TranslationID(), L"forbidden"), zPREVIEWEDIT_REFUSED);
  EXPECT_EQ(Translation(), tr);
  // Other fields stay editable for the same user.
  EXPECT_EQ(ctrl->OnDOMCharacterDataModified(L"t4-6_0", L"allowed"), zPREVIEWEDIT_CHANGED);
  // Without the right to a translation's own text, typing into it is refused too.
  user->ClearAttrPrivileges(Elem(L"TE")->GetID(), 0, 1);
  EXPECT_EQ(ctrl->OnDOMCharacterDataModified(L"t4-6_0", L"refused"), zPREVIEWEDIT_REFUSED);
  um->SetEnabled(false);
  EXPECT_EQ(TEText(), L"allowed");
}

TEST_F(PreviewEditTest, StylingOnlyOnAStartedPageAndForKnownCommands)
{
  EXPECT_FALSE(ctrl->ApplyStyling("bold")) << "no page side yet";
  ctrl->Start();
  const size_t n = host.scripts.size();
  EXPECT_FALSE(ctrl->ApplyStyling("bold');alert(1);//"));
  EXPECT_EQ(host.scripts.size(), n);
  EXPECT_EQ(host.queries, 0);
  for (const char* c : {"bold", "italic", "underline", "strikeThrough", "superscript", "subscript"})
    EXPECT_TRUE(ctrl->ApplyStyling(c)) << c;
  // Each asks the page for the selection; without one nothing is styled.
  EXPECT_EQ(host.queries, 6);
  EXPECT_EQ(host.scripts.size(), n);
  ctrl->Stop();
  EXPECT_FALSE(ctrl->ApplyStyling("italic"));
}

TEST_F(PreviewEditTest, DeletionsFromThePage)
{
  // The entry itself is never deleted.
  EXPECT_EQ(ctrl->OnDOMNodeDeleted(L"e4-4"), zPREVIEWEDIT_REFUSED);
  EXPECT_EQ(Lemma(0, L"apple"), apple);
  // End markers and row ids change nothing.
  EXPECT_EQ(ctrl->OnDOMNodeDeleted(L"e4-7end"), zPREVIEWEDIT_UNCHANGED);
  EXPECT_EQ(ctrl->OnDOMNodeDeleted(L"ri3"), zPREVIEWEDIT_UNCHANGED);
  // An element goes through the node delete and its question: No keeps it.
  box.answer = wxNO;
  EXPECT_NE(ctrl->OnDOMNodeDeleted(L"e4-7"), zPREVIEWEDIT_CHANGED);
  EXPECT_EQ(apple->FindDescendantByID(7), example);
  EXPECT_GE(box.asked, 1);
  box.answer = wxYES;
  EXPECT_EQ(ctrl->OnDOMNodeDeleted(L"e4-7"), zPREVIEWEDIT_CHANGED);
  EXPECT_EQ(apple->FindDescendantByID(7), nullptr);
  EXPECT_EQ(host.deleted, 1);
  EXPECT_TRUE(apple->HasChanged());
  // A value id empties the value.
  EXPECT_EQ(ctrl->OnDOMNodeDeleted(L"t4-6_0"), zPREVIEWEDIT_CHANGED);
  EXPECT_EQ(TEText(), L"");
}

TEST_F(PreviewEditTest, ActivationSelectsAndHighlights)
{
  ctrl->Start();
  ASSERT_FALSE(host.scripts.empty());
  EXPECT_NE(host.scripts.back().find("MutationObserver"), std::string::npos);
  EXPECT_EQ(ctrl->OnDomElementSelected(TranslationID()), zPREVIEWEDIT_UNCHANGED);
  EXPECT_EQ(host.selectedNode, example);
  EXPECT_EQ(host.selectedAttr, Attr(L"Example", L"Translation")->GetID());
  EXPECT_EQ(ctrl->GetFocusID(), TranslationID());
  EXPECT_EQ(ctrl->GetHighlighted().count(TranslationID()), 1u);
  // A text: its element is selected with no attribute; the previous highlight goes.
  EXPECT_EQ(ctrl->OnDomElementSelected(L"t4-6_0"), zPREVIEWEDIT_UNCHANGED);
  EXPECT_EQ(host.selectedNode, te);
  EXPECT_EQ(host.selectedAttr, 0u);
  EXPECT_EQ(ctrl->GetHighlighted().count(TranslationID()), 0u);
  // A malformed id is not put into any script.
  const size_t n = host.scripts.size();
  ctrl->HighlightNode(L"t4-6_0');alert(1);//");
  EXPECT_EQ(host.scripts.size(), n);
  for (const std::string& s : host.scripts)
    EXPECT_EQ(s.find("alert"), std::string::npos);
  // An element shows its context menu (no selection, no highlight left behind); a forged element
  // ID shows nothing.
  host.selectedNode = nullptr;
  EXPECT_EQ(ctrl->OnDomElementSelected(L"e4-7"), zPREVIEWEDIT_UNCHANGED);
  ASSERT_EQ(host.menus.size(), 1u);
  EXPECT_EQ(host.menus[0], example);
  EXPECT_EQ(host.selectedNode, nullptr);
  EXPECT_TRUE(ctrl->GetHighlighted().empty());
  EXPECT_TRUE(ctrl->GetFocusID().empty());
  EXPECT_EQ(ctrl->OnDomElementSelected(L"e4-758"), zPREVIEWEDIT_IGNORED);
  EXPECT_EQ(host.menus.size(), 1u);
  // Enter changes nothing.
  EXPECT_EQ(ctrl->OnPageCall(L"OnDomNewline", {L"t4-6_0"}), zPREVIEWEDIT_UNCHANGED);
  EXPECT_FALSE(doc->IsDirty());
}

TEST_F(PreviewEditTest, ListFieldsChangeThroughTheChooser)
{
  zcNode* sense = apple->FindDescendantByID(5);
  zcAttribute* pos = Attr(L"Sense", L"POS");
  zcAttribute* usage = Attr(L"Sense", L"Usage");
  ASSERT_TRUE(pos->GetList() && usage->GetList() && usage->GetList()->GetNumItems() > 0);
  const std::wstring posID = L"a4-5_" + std::to_wstring(pos->GetID());
  const unsigned before = sense->GetAttributeListID(pos);
  // Closed without a pick: nothing changes.
  EXPECT_EQ(ctrl->OnDomElementSelected(posID), zPREVIEWEDIT_UNCHANGED);
  ASSERT_EQ(host.labels.size(), pos->GetList()->GetNumItems());
  const int current = pos->GetList()->GetIndexFromID(int(before));
  ASSERT_GE(current, 0);
  EXPECT_TRUE(host.checked[size_t(current)]) << "the current value is ticked";
  EXPECT_EQ(sense->GetAttributeListID(pos), before);
  EXPECT_EQ(host.selectedNode, sense) << "the node is selected all the same";
  // Another item picked: it becomes the value, the entry is marked, the window follows once, with
  // the page redrawn (updates not blocked: the page shows the label).
  host.choose = current == 0 ? 1 : 0;
  EXPECT_EQ(ctrl->OnDomElementSelected(posID), zPREVIEWEDIT_CHANGED);
  EXPECT_EQ(sense->GetAttributeListID(pos), unsigned(pos->GetList()->GetItemID(unsigned(host.choose))));
  EXPECT_TRUE(apple->HasChanged() && doc->IsDirty());
  EXPECT_EQ(host.edited, 1);
  EXPECT_FALSE(host.blockedDuringEdit);
  // A multiple list: the picked item is switched on, then off.
  const std::wstring usageID = L"a4-5_" + std::to_wstring(usage->GetID());
  const unsigned item = unsigned(usage->GetList()->GetItemID(0));
  const bool had = sense->HasAttributeListID(usage, item);
  host.choose = 0;
  EXPECT_EQ(ctrl->OnDomElementSelected(usageID), zPREVIEWEDIT_CHANGED);
  EXPECT_NE(sense->HasAttributeListID(usage, item), had);
  EXPECT_EQ(ctrl->OnDomElementSelected(usageID), zPREVIEWEDIT_CHANGED);
  EXPECT_EQ(sense->HasAttributeListID(usage, item), had);
  // A refused check-out changes nothing and is reported.
  gate.refused.insert(apple);
  const unsigned now = sense->GetAttributeListID(pos);
  host.choose = current;
  EXPECT_EQ(ctrl->OnDomElementSelected(posID), zPREVIEWEDIT_REFUSED);
  EXPECT_EQ(sense->GetAttributeListID(pos), now);
  EXPECT_FALSE(host.failed.empty());
}
