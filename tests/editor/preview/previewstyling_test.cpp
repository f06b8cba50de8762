// Styling commands of edit in preview on the sample dictionary, whose structure is given styling
// elements ("b", and "hi" told apart by "rend") inside translations: selected text is wrapped in
// a new element or taken out of an enclosing one by splitting it; field values and documents
// without the element keep to inline markup in the page; the page's answer is checked against
// the stored text; refusals change nothing. Also the cross-reference editor on activation, the
// soft highlight and the page's element markers.
#include "editor/preview/pageids.h"
#include "editor/preview/previewedit.h"
#include "editor/preview/stylingelements.h"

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
  std::wstring answer;  // what the page answers a query
  int changed = 0;
  zcNode* select = nullptr;
  std::vector<zcEntry*> failed;
  std::vector<zcNode*> references;
  void RunScript(const std::string& s, const char*) override { scripts.push_back(s); }
  void RunScriptWithResult(const std::string& s, const char*, std::function<void(const std::wstring&)> done) override {
    queries.push_back(s);
    done(answer);
  }
  void NodesChanged(zcEntry*, zcNode* n) override { ++changed; select = n; }
  void EditFailed(zcEntry* e, const std::wstring&) override { failed.push_back(e); }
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
  host.answer = L"t4-6_0:2-4:ve";
  EXPECT_TRUE(ctrl->ApplyStyling("bold"));
  ASSERT_EQ(host.queries.size(), 1u) << "the page is asked where the selection is";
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
  // Without the element in the structure the page marks the selection at once.
  EXPECT_TRUE(ctrl->ApplyStyling("superscript"));
  EXPECT_TRUE(host.queries.empty());
  EXPECT_TRUE(host.StyledInPage("SUP"));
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
  EXPECT_NE(html.find("<span id=\"e4-6\" class=\"zClickable editinpreviewelemmarker\">"), std::string::npos) << html;
  EXPECT_NE(html.find("<span id=\"e4-6end\" class=\"editinpreviewelemmarkerend\"></span>"), std::string::npos);
  // A cross-reference node is marked as such, so that activating it opens its editor.
  std::vector<zcNode*> refs;
  apple->FindDescendantsOfClassType(NODE_REFERENCES, refs);
  ASSERT_FALSE(refs.empty());
  const std::string refID = "ref4-" + std::to_string(refs[0]->GetID());
  EXPECT_NE(html.find("<span id=\"" + refID + "\" class=\"zClickable editinpreviewelemmarker\">"), std::string::npos) << html;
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
