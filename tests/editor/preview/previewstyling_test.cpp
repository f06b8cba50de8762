// Styling commands of edit in preview on the sample dictionary, whose structure is given styling
// elements ("b", and "hi" told apart by "rend") inside translations: selected text is wrapped in
// a new element or taken out of an enclosing one by splitting it; field values and documents
// without the element keep to inline markup in the page; the page's answer is checked against
// the stored text; refusals change nothing. Also the cross-reference editor on activation, the
// soft highlight and the page's element markers.
#include "editor/preview/pageids.h"
#include "editor/preview/previewedit.h"
#include "editor/preview/stylingelements.h"
#include "editor/preview/stylingqueue.h"

#include <cstdio>
#include <map>

#include "Shared/editing/editgate.h"
#include "Shared/htmlview/entryhtml.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/model/dtd.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/styles.h"
#include "tests/editor/entry/entry_fixture.h"

namespace
{
struct zsStylingHost : zcPreviewEditHost {
  std::vector<std::string> scripts;
  std::vector<std::string> queries;
  std::wstring answer;  // what the page answers the selection query
  std::map<std::wstring, std::wstring> shown;  // the text each value shows in the page
  std::vector<std::wstring> ranges;  // the values the page was asked to select again, in order
  bool hold = false;  // answers wait in `held` until the test lets them go
  std::vector<std::function<void()>> held;
  int changed = 0;
  zcNode* select = nullptr;
  std::vector<zcEntry*> failed;
  std::vector<std::wstring> messages;
  std::vector<zcNode*> references;
  void RunScript(const std::string& s, const char*) override { scripts.push_back(s); }
  void RunScriptWithResult(const std::string& s, const char* label, std::function<void(const std::wstring&)> done) override {
    queries.push_back(s);
    const std::wstring reply = std::string(label) == "EditInPreviewApplyStylingHelper1" ? RangeAnswer(s) : answer;
    if (hold)
      held.push_back([done, reply] { done(reply); });
    else
      done(reply);
  }
  // The page selecting part of a value again: the script's arguments are ("<ID>",start,end).
  std::wstring RangeAnswer(const std::string& script) {
    const size_t q = script.rfind("})(\"");
    const size_t q2 = q == std::string::npos ? q : script.find('"', q + 4);
    size_t a = 0, b = 0;
    if (q2 == std::string::npos || sscanf(script.c_str() + q2 + 1, ",%zu,%zu", &a, &b) != 2)
      return L"";
    const std::wstring id = zFromUTF8(script.substr(q + 4, q2 - q - 4));
    ranges.push_back(id);
    auto it = shown.find(id);
    if (it == shown.end() || b > it->second.size() || a >= b)
      return L"";
    return id + L":" + std::to_wstring(a) + L"-" + std::to_wstring(b) + L":" + it->second.substr(a, b - a);
  }
  void Release() {
    auto now = std::move(held);
    held.clear();
    for (auto& f : now)
      f();
  }
  void NodesChanged(zcEntry*, zcNode* n) override { ++changed; select = n; }
  void EditFailed(zcEntry* e, const std::wstring& m) override { failed.push_back(e); messages.push_back(m); }
  void EditReferences(zcEntry*, zcNode* refs) override { references.push_back(refs); }
  bool StyledInPage(const char* tag) const {
    return !scripts.empty() && scripts.back().find(std::string("})('") + tag + "');") != std::string::npos;
  }
};

class PreviewStylingTest : public SampleDocTest
{
protected:
  zsStylingHost host;
  std::unique_ptr<CPreviewEditController> ctrl;
  zcEntry* apple = nullptr;
  zcNode* te = nullptr;  // apple's translation "laven" (TE 6)

  void SetUp() override {
    SampleDocTest::SetUp();
    ctrl = std::make_unique<CPreviewEditController>(doc.get(), Section(0), &host);
    apple = Lemma(0, L"apple");
    ASSERT_NE(apple, nullptr);
    te = apple->FindDescendantByID(6);
    ASSERT_NE(te, nullptr);
  }
  void TearDown() override {
    zSetEditGateClosed(false);
    ctrl.reset();
    SampleDocTest::TearDown();
  }
  // Styling elements allowed in translations and in each other.
  void AddStylingElements() {
    zcDTD* dtd = doc->GetDTD();
    zcElement* teType = dtd->FindElementByName(L"TE");
    std::vector<zcElement*> added;
    for (const wchar_t* name : {L"b", L"hi"}) {
      auto* e = new zcElement(dtd);
      e->SetName(name);
      e->SetID(dtd->AssignTypeID());
      e->SetAllowPCDATA(true);
      ASSERT_TRUE(dtd->AddElement(e));
      added.push_back(e);
    }
    auto* rend = new zcAttribute(added[1]);
    rend->SetName(L"rend");
    rend->SetID(dtd->AssignTypeID());
    rend->EnableFlags(ATTRFLAG_NOOUTPUT);  // it tells the styles apart; the page shows none of it
    added[1]->AddAttribute(rend);
    for (zcElement* parent : {teType, added[0], added[1]})
      for (zcElement* child : added)
        parent->AddChildElement(child, CHILD_ZEROORMORE, 0);
    // The translations' output order shows them (inside the text, where they stand).
    zcOrder* order = doc->GetCurrentStyles() ? doc->GetCurrentStyles()->GetOrder() : nullptr;
    if (zcElementOrderItems* items = order ? order->GetOrderElement(teType) : nullptr)
      for (zcElement* e : added)
        items->AddOrderItem(new zcOrderElement(e));
  }
  std::wstring Content() { return te->GenerateXMLChildren(false, true); }
  zcText* FindText(zcNode* under, const std::wstring& text) {
    for (zcNode* c : under->GetChildren()) {
      if (c->IsClass(NODE_TEXTNODE) && static_cast<zcText*>(c)->GetText() == text)
        return static_cast<zcText*>(c);
      if (zcText* t = FindText(c, text))
        return t;
    }
    return nullptr;
  }
};
} // namespace

TEST(PreviewStylingCommands, NamesElementsAndMarkup)
{
  struct Case { const char* command; const wchar_t* element; const wchar_t* attribute; const wchar_t* value; const wchar_t* markup; };
  const Case cases[] = {
      {"bold", L"b", L"", L"", L"%b"},
      {"italic", L"i", L"", L"", L"%i"},
      {"underline", L"u", L"", L"", L"%u"},
      {"strikeThrough", L"hi", L"rend", L"strikethrough", L"%k"},
      {"superscript", L"sup", L"", L"", L"%r"},
      {"subscript", L"sub", L"", L"", L"%l"},
  };
  for (const Case& c : cases) {
    const zsStylingCommand* s = zFindStylingCommand(c.command);
    ASSERT_NE(s, nullptr) << c.command;
    EXPECT_EQ(std::wstring(s->element), c.element);
    EXPECT_EQ(std::wstring(s->attribute), c.attribute);
    EXPECT_EQ(std::wstring(s->value), c.value);
    EXPECT_EQ(std::wstring(s->markup), c.markup);
  }
  for (const char* bad : {"", "Bold", "bold ", "strikethrough", "b"})
    EXPECT_EQ(zFindStylingCommand(bad), nullptr) << bad;
}

TEST_F(PreviewStylingTest, StylingElementsWrapAndSplit)
{
  AddStylingElements();
  struct Case {
    const char* command;
    const wchar_t* content;   // the translation's content before
    const wchar_t* text;      // the text node selected in
    const wchar_t* before;
    const wchar_t* selected;
    const wchar_t* after;
    const wchar_t* expected;  // the content after
  };
  const Case cases[] = {
      // No styling element around the text: it is wrapped; empty parts leave no text node.
      {"bold", L"laven", L"laven", L"la", L"ve", L"n", L"la<b>ve</b>n"},
      {"bold", L"laven", L"laven", L"", L"laven", L"", L"<b>laven</b>"},
      {"strikeThrough", L"laven", L"laven", L"", L"la", L"ven", L"<hi rend=\"strikethrough\">la</hi>ven"},
      // Inside the style's element: split around the selection, no empty copy left.
      {"strikeThrough", L"<hi rend=\"strikethrough\">abcdef</hi>", L"abcdef", L"ab", L"cd", L"ef",
       L"<hi rend=\"strikethrough\">ab</hi>cd<hi rend=\"strikethrough\">ef</hi>"},
      {"strikeThrough", L"<hi rend=\"strikethrough\">abcdef</hi>", L"abcdef", L"", L"ab", L"cdef",
       L"ab<hi rend=\"strikethrough\">cdef</hi>"},
      {"bold", L"x<b>abcdef</b>y", L"abcdef", L"abc", L"def", L"", L"x<b>abc</b>defy"},
      {"bold", L"<b>abc</b>", L"abc", L"", L"abc", L"", L"abc"},
      // A nested italic "hi" keeps its style when the strike-through around it goes; the
      // siblings on each side stay in their copies.
      {"strikeThrough", L"<hi rend=\"strikethrough\">x<hi rend=\"italic\">abcdef</hi>y</hi>", L"abcdef", L"ab",
       L"cd", L"ef",
       L"<hi rend=\"strikethrough\">x<hi rend=\"italic\">ab</hi></hi><hi rend=\"italic\">cd</hi>"
       L"<hi rend=\"strikethrough\"><hi rend=\"italic\">ef</hi>y</hi>"},
      // Only a "hi" whose "rend" is strike-through is taken away: in an italic one, the
      // selection is wrapped.
      {"strikeThrough", L"<hi rend=\"italic\">abcdef</hi>", L"abcdef", L"ab", L"cd", L"ef",
       L"<hi rend=\"italic\">ab<hi rend=\"strikethrough\">cd</hi>ef</hi>"},
      // Another element between the text and a bold element ends the search: wrapped.
      {"bold", L"<b><hi rend=\"italic\">abc</hi></b>", L"abc", L"a", L"b", L"c",
       L"<b><hi rend=\"italic\">a<b>b</b>c</hi></b>"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(te->ParseXML(c.content, doc.get())) << zToUTF8(c.content);
    zcText* text = FindText(te, c.text);
    ASSERT_NE(text, nullptr) << zToUTF8(c.content);
    const zsStylingCommand* style = zFindStylingCommand(c.command);
    zcNode* styled = zApplyStylingElement(doc.get(), text, c.before, c.selected, c.after, *style);
    EXPECT_NE(styled, nullptr) << zToUTF8(c.content);
    EXPECT_EQ(Content(), c.expected) << c.command << " on " << zToUTF8(c.content);
    // Every node is in the document's ID index under a fresh ID: nothing was left half made.
    std::vector<zcNode*> all;
    te->GetAllDescendants(all);
    for (zcNode* n : all)
      if (n->IsElementNode())
        EXPECT_EQ(doc->GetDictionary()->FindDescendantByID(n->GetID()), n) << zToUTF8(c.expected);
  }
}

TEST_F(PreviewStylingTest, StylingElementsRefuseWhatTheyCannotDo)
{
  const zsStylingCommand& bold = *zFindStylingCommand("bold");
  zcText* text = static_cast<zcText*>(te->GetChild(0));
  // The structure has no "b" yet.
  EXPECT_FALSE(zHasStylingElement(doc.get(), bold));
  EXPECT_EQ(zApplyStylingElement(doc.get(), text, L"la", L"ve", L"n", bold), nullptr);
  AddStylingElements();
  EXPECT_TRUE(zHasStylingElement(doc.get(), bold));
  // "i" has no element, "hi" has its "rend".
  EXPECT_FALSE(zHasStylingElement(doc.get(), *zFindStylingCommand("italic")));
  EXPECT_TRUE(zHasStylingElement(doc.get(), *zFindStylingCommand("strikeThrough")));
  EXPECT_EQ(zApplyStylingElement(doc.get(), text, L"laven", L"", L"", bold), nullptr) << "nothing selected";
  EXPECT_EQ(Content(), L"laven");
}

TEST_F(PreviewStylingTest, PageSelectionStyledAsElements)
{
  AddStylingElements();
  ctrl->Start();
  host.answer = L"t4-6_0:2-4";
  host.shown[L"t4-6_0"] = L"laven";
  EXPECT_TRUE(ctrl->ApplyStyling("bold"));
  ASSERT_EQ(host.queries.size(), 2u) << "the page is asked where the selection is, then selects it again";
  EXPECT_EQ(Content(), L"la<b>ve</b>n");
  EXPECT_EQ(host.changed, 1);
  ASSERT_NE(host.select, nullptr);
  EXPECT_EQ(host.select->GetElementName(), L"b");
  EXPECT_TRUE(apple->HasChanged());
  EXPECT_TRUE(doc->IsDirty());
  EXPECT_EQ(gate.requests, 1);
  // Bold again on the bold part takes it out of the element; the element goes.
  const std::wstring id = zPageIDOfNode(host.select->GetChild(0));
  EXPECT_EQ(ctrl->StyleSelection("bold", id + L":0-2:ve"), zPREVIEWEDIT_CHANGED);
  EXPECT_EQ(Content(), L"laven");
  // A percent sign is one character in the page and stays one in the text.
  ASSERT_TRUE(te->ParseXML(L"50%% off", doc.get()));
  EXPECT_EQ(ctrl->StyleSelection("strikeThrough", L"t4-6_0:0-3:50%"), zPREVIEWEDIT_CHANGED);
  EXPECT_EQ(Content(), L"<hi rend=\"strikethrough\">50%%</hi> off");
}

TEST_F(PreviewStylingTest, FieldValuesAndMarkupTextKeepToMarkup)
{
  ctrl->Start();
  // Without the element in the structure the page marks the selection.
  host.answer = L"t4-6_0:0-2";
  host.shown[L"t4-6_0"] = L"laven";
  EXPECT_TRUE(ctrl->ApplyStyling("superscript"));
  EXPECT_EQ(host.queries.size(), 2u);
  EXPECT_TRUE(host.StyledInPage("SUP"));
  EXPECT_EQ(Content(), L"laven") << "the page reports the value like typing";
  AddStylingElements();
  // A field value gets the markup even where the structure has the element.
  const std::wstring translation = L"a4-7_" + std::to_wstring(Attr(L"Example", L"Translation")->GetID());
  host.scripts.clear();
  EXPECT_EQ(ctrl->StyleSelection("bold", translation + L":0-2:Ve"), zPREVIEWEDIT_UNCHANGED);
  EXPECT_TRUE(host.StyledInPage("B"));
  // So does a text that holds inline markup already.
  static_cast<zcText*>(te->GetChild(0))->SetText(std::wstring(L"la%bve%bn"));
  host.scripts.clear();
  EXPECT_EQ(ctrl->StyleSelection("strikeThrough", L"t4-6_0:0-2:la"), zPREVIEWEDIT_UNCHANGED);
  EXPECT_TRUE(host.StyledInPage("S"));
  EXPECT_EQ(Content(), L"la%bve%bn");
  EXPECT_EQ(host.changed, 0);
  EXPECT_FALSE(doc->IsDirty());
}

TEST_F(PreviewStylingTest, BadOrForgedAnswersChangeNothing)
{
  AddStylingElements();
  ctrl->Start();
  struct Case { const wchar_t* answer; zePreviewEditResult result; };
  const Case cases[] = {
      {L"", zPREVIEWEDIT_UNCHANGED},               // no selection in one value
      {L"t4-6_0:2-4:xx", zPREVIEWEDIT_REFUSED},    // the page shows other text than stored
      {L"t4-6_0:2-9:ven", zPREVIEWEDIT_REFUSED},   // beyond the text
      {L"t4-6_0:4-2:ve", zPREVIEWEDIT_IGNORED},    // backwards
      {L"t4-6_0:2-2:", zPREVIEWEDIT_IGNORED},      // nothing selected
      {L"t4-6_0:2-4", zPREVIEWEDIT_IGNORED},       // no text part
      {L"t4-6_0:-1-4:ve", zPREVIEWEDIT_IGNORED},
      {L"t4-6_0:a-4:ve", zPREVIEWEDIT_IGNORED},
      {L"t4-6_0');x:2-4:ve", zPREVIEWEDIT_IGNORED},
      {L"e4-6:0-2:la", zPREVIEWEDIT_IGNORED},      // an element is no text
      {L"t4-758_0:0-2:no", zPREVIEWEDIT_REFUSED},  // another entry's node under apple: shown again
      {L"t9999-6_0:0-2:la", zPREVIEWEDIT_IGNORED},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ctrl->StyleSelection("bold", c.answer), c.result) << zToUTF8(c.answer);
  EXPECT_EQ(ctrl->StyleSelection("bold');x", L"t4-6_0:2-4:ve"), zPREVIEWEDIT_IGNORED);
  EXPECT_EQ(Content(), L"laven");
  EXPECT_EQ(host.changed, 0);
  EXPECT_FALSE(apple->HasChanged());
  EXPECT_FALSE(doc->IsDirty());
  // A refused check-out and the reader's closed gate change nothing either.
  gate.refused.insert(apple);
  EXPECT_EQ(ctrl->StyleSelection("bold", L"t4-6_0:2-4:ve"), zPREVIEWEDIT_REFUSED);
  gate.refused.clear();
  zSetEditGateClosed(true);
  EXPECT_EQ(ctrl->StyleSelection("bold", L"t4-6_0:2-4:ve"), zPREVIEWEDIT_REFUSED);
  zSetEditGateClosed(false);
  EXPECT_EQ(Content(), L"laven");
  EXPECT_FALSE(doc->IsDirty());
  // A stopped page styles nothing.
  ctrl->Stop();
  EXPECT_EQ(ctrl->StyleSelection("bold", L"t4-6_0:2-4:ve"), zPREVIEWEDIT_IGNORED);
  EXPECT_EQ(Content(), L"laven");
}

TEST_F(PreviewStylingTest, ActivatedCrossReferenceOpensItsEditor)
{
  std::vector<zcNode*> refs;
  apple->FindDescendantsOfClassType(NODE_REFERENCES, refs);
  if (refs.empty()) {
    zcNode* made = doc->AllocateElementByName(L"References");
    ASSERT_NE(made, nullptr);
    apple->AddChildLast(made);
    refs.push_back(made);
  }
  const std::wstring id = L"ref4-" + std::to_wstring(refs[0]->GetID());
  ctrl->OnDomElementSelected(L"t4-6_0");
  ASSERT_EQ(ctrl->GetFocusID(), L"t4-6_0");
  ctrl->OnDomElementSelected(id);
  ASSERT_EQ(host.references.size(), 1u);
  EXPECT_EQ(host.references[0], refs[0]);
  EXPECT_EQ(ctrl->GetFocusID(), L"t4-6_0") << "the focus stays as it was";
  // A refused check-out shows no editor; neither does a reference named under another entry.
  gate.refused.insert(apple);
  EXPECT_EQ(ctrl->OnDomElementSelected(id), zPREVIEWEDIT_REFUSED);
  gate.refused.clear();
  EXPECT_EQ(ctrl->OnDomElementSelected(L"ref756-" + std::to_wstring(refs[0]->GetID())), zPREVIEWEDIT_IGNORED);
  EXPECT_EQ(ctrl->OnDomElementSelected(L"ref4-6"), zPREVIEWEDIT_IGNORED) << "node 6 is no reference";
  EXPECT_EQ(host.references.size(), 1u);
}

TEST_F(PreviewStylingTest, SoftHighlightFollowsTheNode)
{
  ctrl->Start();
  host.scripts.clear();
  ctrl->SetSoftFocusNode(te->GetChild(0));
  EXPECT_EQ(ctrl->GetSoftFocusID(), L"t4-6_0");
  ASSERT_EQ(host.scripts.size(), 1u);
  EXPECT_NE(host.scripts[0].find("classList.add('softfocusnode2')"), std::string::npos);
  ctrl->SetSoftFocusNode(te->GetChild(0));
  EXPECT_EQ(host.scripts.size(), 1u) << "the same node again runs nothing";
  // An element takes the element class; the text loses its class first.
  ctrl->SetSoftFocusNode(te);
  EXPECT_EQ(ctrl->GetSoftFocusID(), L"e4-6");
  ASSERT_EQ(host.scripts.size(), 3u);
  EXPECT_NE(host.scripts[1].find("\"t4-6_0\");if(e)e.classList.remove('softfocusnode2')"), std::string::npos);
  EXPECT_NE(host.scripts[2].find("classList.add('softfocusnodeelem')"), std::string::npos);
  // A node outside any entry changes nothing; none takes the highlight off.
  ctrl->SetSoftFocusNode(Section(0));
  EXPECT_EQ(ctrl->GetSoftFocusID(), L"e4-6");
  ctrl->SetSoftFocusNode(nullptr);
  EXPECT_EQ(ctrl->GetSoftFocusID(), L"");
  EXPECT_NE(host.scripts.back().find("classList.remove('softfocusnodeelem')"), std::string::npos);
  // A new page forgets it; the focus highlight is a different one and survives.
  ctrl->SetSoftFocusNode(te);
  ctrl->SetFocusNode(te->GetChild(0));
  ctrl->Stop();
  EXPECT_EQ(ctrl->GetSoftFocusID(), L"");
  EXPECT_EQ(ctrl->GetFocusID(), L"t4-6_0");
  EXPECT_TRUE(ctrl->GetHighlighted().count(L"t4-6_0"));
}

TEST_F(PreviewStylingTest, EditPageMarksElementsForTheStyleSheet)
{
  if (!g_FormattedExporterRegistry.IsValidExporterID(0))
    g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Default", [] { return new zcExportFormatted; });
  zsFormatSettings settings;
  settings.bEditMode = true;
  std::string html;
  Entry2HTML(html, apple, settings, nullptr, false, false, false, nullptr);
  EXPECT_NE(html.find("<span id=\"e4-6\" class=\"editinpreviewelemmarker\">"), std::string::npos) << html;
  EXPECT_NE(html.find("<span id=\"e4-6end\" class=\"editinpreviewelemmarkerend\"></span>"), std::string::npos);
  // A cross-reference node is marked as such, so that activating it opens its editor.
  std::vector<zcNode*> refs;
  apple->FindDescendantsOfClassType(NODE_REFERENCES, refs);
  ASSERT_FALSE(refs.empty());
  const std::string refID = "ref4-" + std::to_string(refs[0]->GetID());
  EXPECT_NE(html.find("<span id=\"" + refID + "\" class=\"editinpreviewelemmarker\">"), std::string::npos) << html;
  EXPECT_EQ(html.find("id=\"e4-" + std::to_string(refs[0]->GetID())), std::string::npos);
  EXPECT_EQ(zPageIDOfNode(refs[0]), zFromUTF8(refID));
  const std::string start = CPreviewEditController::MakeStartScript();
  EXPECT_NE(start.find(".editinpreviewelemmarker:hover{outline:1px solid #8B78F9;cursor:pointer}"), std::string::npos);
  EXPECT_NE(start.find(".editinpreviewelemmarkerend{display:none}"), std::string::npos);
}

TEST_F(PreviewStylingTest, StylingElementsShowInsideTheTextWhereTheyStand)
{
  if (!g_FormattedExporterRegistry.IsValidExporterID(0))
    g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Default", [] { return new zcExportFormatted; });
  AddStylingElements();
  ASSERT_TRUE(te->ParseXML(L"la<hi rend=\"strikethrough\">v<b>e</b></hi>n", doc.get()));
  zcNode* hi = te->GetChild(1);
  zcNode* b = hi->GetChild(1);
  zsFormatSettings settings;
  settings.bEditMode = true;
  std::string html;
  Entry2HTML(html, apple, settings, nullptr, false, false, false, nullptr);
  const std::string hiText = "t4-" + std::to_string(hi->GetID()) + "_0";
  const std::string bText = "t4-" + std::to_string(b->GetID()) + "_0";
  const size_t la = html.find("id=\"t4-6_0\" class=\"zEditValue\" contenteditable=\"true\">la<");
  const size_t v = html.find("id=\"" + hiText + "\" class=\"zEditValue\" contenteditable=\"true\">v<");
  const size_t e = html.find("id=\"" + bText + "\" class=\"zEditValue\" contenteditable=\"true\">e<");
  const size_t n = html.find("id=\"t4-6_2\" class=\"zEditValue\" contenteditable=\"true\">n<");
  ASSERT_TRUE(la != std::string::npos && v != std::string::npos && e != std::string::npos && n != std::string::npos)
      << html;
  EXPECT_TRUE(la < v && v < e && e < n) << "the text reads in its order: " << html;
  // Each text appears once.
  EXPECT_EQ(html.find("id=\"t4-6_2\"", n + 1), std::string::npos) << html;
  EXPECT_EQ(html.find("id=\"" + hiText + "\"", v + 1), std::string::npos) << html;
  // Without the order items the elements stay out of the page, as any element the order omits.
  zcElementOrderItems* items = doc->GetCurrentStyles()->GetOrder()->GetOrderElement(doc->GetDTD()->FindElementByName(L"TE"));
  while (items->GetNumOrderItems() && items->GetOrderItem(items->GetNumOrderItems() - 1)->GetType() == ORDER_ELEMENT)
    items->RemoveOrderItem(items->GetNumOrderItems() - 1);
  html.clear();
  Entry2HTML(html, apple, settings, nullptr, false, false, false, nullptr);
  EXPECT_EQ(html.find(hiText), std::string::npos);
  EXPECT_NE(html.find("id=\"t4-6_2\""), std::string::npos);
}

TEST(PreviewStylingQueue, ItemsReadLastSelectedFirst)
{
  struct Case { const wchar_t* answer; std::vector<std::wstring> order; };
  const Case cases[] = {
      {L"", {}},
      {L"t4-6_0:2-4", {L"t4-6_0:2-4"}},
      {L"t4-6_0:2-5,a4-7_12:0-24,t4-12_0:0-3", {L"t4-12_0:0-3", L"a4-7_12:0-24", L"t4-6_0:2-5"}},
      {L"t4-6_0:0-999999999", {L"t4-6_0:0-999999999"}},
  };
  for (const Case& c : cases) {
    std::vector<zsStylingItem> items;
    ASSERT_TRUE(zParseStylingQueue(c.answer, items)) << zToUTF8(c.answer);
    std::vector<std::wstring> got;
    for (const zsStylingItem& i : items)
      got.push_back(i.id + L":" + std::to_wstring(i.nStart) + L"-" + std::to_wstring(i.nEnd));
    EXPECT_EQ(got, c.order) << zToUTF8(c.answer);
  }
}

TEST(PreviewStylingQueue, ForgedAnswersQueueNothing)
{
  // One bad item spoils the whole answer: nothing of it is styled.
  for (const wchar_t* forged : {L"t4-6_0:2-4,", L",t4-6_0:2-4", L"t4-6_0:2-4,,t4-12_0:0-1", L"t4-6_0:4-2",
                                L"t4-6_0:2-2", L"t4-6_0:-1-4", L"t4-6_0:a-4", L"t4-6_0:2-4x", L"t4-6_0:2-",
                                L"t4-6_0:0-1234567890", L"t4-6_0:2-4:ve", L"t4-6_0 :2-4", L"t4-6_0');x:0-2",
                                L"e4-6:0-2", L"ri3:0-2", L"e4-6end:0-2", L"ref4-1298:0-2", L"t4-6_0",
                                L"t4-12_0:0-1,t4-6_0:0-2;t4-6_2:0-1", L"t4-6_0:0-1,t4-6_0:2-3"}) {
    std::vector<zsStylingItem> items{{L"x", 1, 2}};
    EXPECT_FALSE(zParseStylingQueue(forged, items)) << zToUTF8(forged);
    EXPECT_TRUE(items.empty()) << zToUTF8(forged);
  }
}

TEST_F(PreviewStylingTest, SelectionAcrossValuesStyledLastToFirst)
{
  AddStylingElements();
  ctrl->Start();
  zcNode* te2 = apple->FindDescendantByID(12);  // "vadaenor"
  ASSERT_NE(te2, nullptr);
  const std::wstring example = L"a4-7_" + std::to_wstring(Attr(L"Example", L"Translation")->GetID());
  host.shown = {{L"t4-6_0", L"laven"}, {example, L"Ve dorla laven kosallin."}, {L"t4-12_0", L"vadaenor"}};
  host.answer = L"t4-6_0:2-5," + example + L":0-2,t4-12_0:0-3";
  EXPECT_TRUE(ctrl->ApplyStyling("bold"));
  EXPECT_EQ(host.ranges, (std::vector<std::wstring>{L"t4-12_0", example, L"t4-6_0"}));
  EXPECT_EQ(te2->GenerateXMLChildren(false, true), L"<b>vad</b>aenor");
  EXPECT_TRUE(host.StyledInPage("B")) << "the field value is marked in the page";
  EXPECT_EQ(Content(), L"la<b>ven</b>");
  EXPECT_EQ(host.changed, 1) << "the window shows the entry again once, at the end";
  ASSERT_NE(host.select, nullptr);
  EXPECT_EQ(host.select->GetParent(), te) << "the first selected value's new element is selected";
  EXPECT_EQ(ctrl->GetStylingQueueSize(), 0u);
  EXPECT_TRUE(host.failed.empty());
  // Strike-through over both translations; then again over the same parts takes it off again.
  ASSERT_TRUE(te->ParseXML(L"laven", doc.get()));
  ASSERT_TRUE(te2->ParseXML(L"vadaenor", doc.get()));
  host.answer = L"t4-6_0:0-5,t4-12_0:0-8";
  host.shown = {{L"t4-6_0", L"laven"}, {L"t4-12_0", L"vadaenor"}};
  EXPECT_TRUE(ctrl->ApplyStyling("strikeThrough"));
  EXPECT_EQ(Content(), L"<hi rend=\"strikethrough\">laven</hi>");
  EXPECT_EQ(te2->GenerateXMLChildren(false, true), L"<hi rend=\"strikethrough\">vadaenor</hi>");
  const std::wstring hi1 = zPageIDOfNode(te->GetChild(0)->GetChild(0));
  const std::wstring hi2 = zPageIDOfNode(te2->GetChild(0)->GetChild(0));
  host.answer = hi1 + L":0-5," + hi2 + L":0-8";
  host.shown = {{hi1, L"laven"}, {hi2, L"vadaenor"}};
  EXPECT_TRUE(ctrl->ApplyStyling("strikeThrough"));
  EXPECT_EQ(Content(), L"laven");
  EXPECT_EQ(te2->GenerateXMLChildren(false, true), L"vadaenor");
}

TEST_F(PreviewStylingTest, RefusedValueStopsTheRest)
{
  AddStylingElements();
  ctrl->Start();
  zcNode* te2 = apple->FindDescendantByID(12);
  ASSERT_NE(te2, nullptr);
  const std::wstring example = L"a4-7_" + std::to_wstring(Attr(L"Example", L"Translation")->GetID());
  const std::wstring selection = L"t4-6_0:0-2," + example + L":0-2,t4-12_0:0-3";
  struct Case {
    const char* what;
    std::wstring exampleShown;  // "" : the page no longer shows the value
    bool lastStyled;            // the last selected value (styled first) changed
  };
  const Case cases[] = {
      {"the page shows the middle value otherwise than stored", L"Xx dorla", true},
      {"the middle value is gone from the page", L"", true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(te->ParseXML(L"laven", doc.get()));
    ASSERT_TRUE(te2->ParseXML(L"vadaenor", doc.get()));
    host = {};
    host.shown = {{L"t4-6_0", L"laven"}, {L"t4-12_0", L"vadaenor"}};
    if (!c.exampleShown.empty())
      host.shown[example] = c.exampleShown;
    host.answer = selection;
    EXPECT_TRUE(ctrl->ApplyStyling("bold"));
    EXPECT_EQ(host.ranges, (std::vector<std::wstring>{L"t4-12_0", example})) << c.what << ": the first is never asked";
    EXPECT_EQ(te2->GenerateXMLChildren(false, true), c.lastStyled ? L"<b>vad</b>aenor" : L"vadaenor") << c.what;
    EXPECT_EQ(Content(), L"laven") << c.what;
    EXPECT_FALSE(host.StyledInPage("B")) << c.what;
    ASSERT_EQ(host.messages.size(), 1u) << c.what;
    EXPECT_NE(host.messages[0].find(L"1 further selected values were left"), std::wstring::npos) << c.what;
    EXPECT_EQ(host.changed, 1) << c.what << ": what was styled is shown";
    EXPECT_EQ(ctrl->GetStylingQueueSize(), 0u);
  }
  // A refused check-out refuses the first value styled already: nothing at all changes.
  ASSERT_TRUE(te2->ParseXML(L"vadaenor", doc.get()));
  host = {};
  host.shown = {{L"t4-6_0", L"laven"}, {L"t4-12_0", L"vadaenor"}, {example, L"Ve dorla laven kosallin."}};
  host.answer = selection;
  gate.refused.insert(apple);
  EXPECT_TRUE(ctrl->ApplyStyling("bold"));
  gate.refused.clear();
  EXPECT_EQ(host.ranges.size(), 1u);
  EXPECT_EQ(te2->GenerateXMLChildren(false, true), L"vadaenor");
  EXPECT_EQ(Content(), L"laven");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find(L"2 further selected values"), std::wstring::npos);
  EXPECT_EQ(host.changed, 0);
}

TEST_F(PreviewStylingTest, QueueWaitsForThePageAndDiesWithIt)
{
  AddStylingElements();
  ctrl->Start();
  zcNode* te2 = apple->FindDescendantByID(12);
  host.hold = true;
  host.shown = {{L"t4-6_0", L"laven"}, {L"t4-12_0", L"vadaenor"}};
  host.answer = L"t4-6_0:0-2,t4-12_0:0-3";
  EXPECT_TRUE(ctrl->ApplyStyling("bold"));
  EXPECT_EQ(Content(), L"laven") << "nothing before the page answered";
  host.Release();  // the selection
  EXPECT_EQ(ctrl->GetStylingQueueSize(), 1u) << "one value under way, one queued";
  // A second command while values are queued adds its own behind them.
  host.answer = L"t4-6_0:3-5";
  EXPECT_TRUE(ctrl->ApplyStyling("bold"));
  host.Release();  // the second selection, and the first value's range
  EXPECT_EQ(te2->GenerateXMLChildren(false, true), L"<b>vad</b>aenor");
  EXPECT_EQ(ctrl->GetStylingQueueSize(), 1u);
  host.Release();
  EXPECT_EQ(Content(), L"<b>la</b>ven");
  host.Release();
  EXPECT_EQ(ctrl->GetStylingQueueSize(), 0u);
  EXPECT_TRUE(host.held.empty());
  EXPECT_EQ(host.changed, 1);
  // A new page drops what is still queued; a late answer of the old page changes nothing.
  ASSERT_TRUE(te->ParseXML(L"laven", doc.get()));
  ASSERT_TRUE(te2->ParseXML(L"vadaenor", doc.get()));
  host.answer = L"t4-6_0:0-2,t4-12_0:0-3";
  EXPECT_TRUE(ctrl->ApplyStyling("bold"));
  host.Release();
  ctrl->Start();
  EXPECT_EQ(ctrl->GetStylingQueueSize(), 0u);
  host.Release();
  EXPECT_EQ(Content(), L"laven");
  EXPECT_EQ(te2->GenerateXMLChildren(false, true), L"vadaenor");
}
