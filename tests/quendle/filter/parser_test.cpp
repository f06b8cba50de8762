// Parser rules over the sample dictionary: the grammar, load and preparation errors, the step
// limit, and actions that restructure what matched.
#include "sample_fixture.h"
#include "quendle/filter/parserfilter.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/checkout.h"
#include "quendle/model/references.h"

namespace {

class ParserRules : public SampleDictionary {
public:
  // Loads and prepares; the errors of both steps.
  std::vector<std::wstring> Load(zcParser& p, const std::wstring& rules) {
    zcParserRulesLoader loader(&p);
    loader.LoadRulesFromMultiLineString(rules, &doc);
    std::vector<std::wstring> errors = loader.GetErrors();
    if (errors.empty()) p.PrepParseGraph(&errors);
    return errors;
  }
  size_t Count(zcFilter& f) { return Passing(f).size(); }
};

TEST_F(ParserRules, GrammarTable) {
  struct Row {
    const char* what;
    const wchar_t* rules;
    size_t entries;
  } rows[] = {
      {"an element", L"root=References", 39},
      {"a rule naming an element", L"root=Refs\nRefs=References", 39},
      {"explicit element", L"root=elem:Example", 104},
      {"sequence", L"root=Sense,Sense,Sense", 37},
      {"sequence ended by nil", L"root=Sense,References,nil", 39},
      {"nil alone needs the end", L"root=Sense,nil", 328 - 39},
      {"alternatives", L"root=Example|References", 125},  // 18 entries have both
      {"optional part", L"root=TE,[Example],nil", 328},
      {"recursion", L"root=Sense,[More]\nMore=Sense,[More]", 328},
      {"three senses by recursion", L"root=Sense,Sense,More\nMore=Sense,[More]", 37},
      {"text node", L"root=TE\n# a comment\n\n   ", 328},
      {"text node matching", L"root=textnode:^a kind of", 120},
      {"quoted item with a comma", L"root=\"textnode:^a kind of (bank|bread)\"", 4},
      {"text starts", L"root=text-startswith:a kind", 120},
      {"text does not contain", L"root=TE,text-notcontains:x", 0},
      {"attribute value as shown", L"root=attr-matchstr:POS=conjunction", 4},
      {"attribute expression", L"root=\"attr-matchregex:Sentence=\\bbank\\b\"", 2},
      {"any element then nil", L"root=TE,anyelem,nil", 104},
      {"any node except", L"root=Sense,anynodeexcept:Sense", 39},
      {"parent test", L"root=hasparent:Sense,Example", 104},
      {"ancestor test", L"root=_hasparent:Lemma,textnode", 328},
      {"wrong parent", L"root=hasparent:Example,TE", 0},
      {"final text", L"root=text-final", 328},
  };
  for (const Row& r : rows) {
    zcFilterParser f;
    auto errors = Load(f, r.rules);
    ASSERT_TRUE(errors.empty()) << r.what << ": " << zToUTF8(errors[0]);
    EXPECT_EQ(Count(f), r.entries) << r.what;
    EXPECT_EQ(f.GetLastError(), L"") << r.what;
  }
}

TEST_F(ParserRules, LoadAndPreparationErrorsTable) {
  struct Row {
    const wchar_t* rules;
    const wchar_t* errorPart;
  } rows[] = {
      {L"Sense=TE", L"'root'"},
      {L"root=Sense\nroot=TE", L"twice"},
      {L"root Sense", L"no '='"},
      {L"root=", L"empty"},
      {L"root=Nothing", L"neither a rule nor an element"},
      {L"root=elem:Nothing", L"Unknown element"},
      {L"root=Sense,,TE", L"Empty item"},
      {L"root=[Sense", L"Unclosed"},
      {L"root=\"Sense", L"Unclosed quote"},
      {L"root=textnode:(", L"Invalid regular expression"},
      {L"root=text-startswith", L"needs a text"},
      {L"root=nil:x", L"takes no text"},
      {L"root=attr-matchstr:POS", L"Attribute=Value"},
      {L"root=bogus:x", L"Unknown special rule"},
      {L"root=Sense\naction:Sense=Explode", L"unknown action"},
      {L"root=Sense\naction:Sense=InsertParent,Nothing", L"needs an element name"},
  };
  for (const auto& r : rows) {
    zcFilterParser f;
    auto errors = Load(f, r.rules);
    ASSERT_FALSE(errors.empty()) << zToUTF8(r.rules);
    EXPECT_NE(errors[0].find(r.errorPart), std::wstring::npos) << zToUTF8(r.rules) << " gave " << zToUTF8(errors[0]);
    EXPECT_EQ(Count(f), 0u) << "an unprepared filter passes nothing";
  }
}

TEST_F(ParserRules, RuleLinesAreKeptForTheLog) {
  zcFilterParser f;
  zcParserRulesLoader loader(&f);
  ASSERT_TRUE(loader.LoadRulesFromMultiLineString(L"# header\r\n  root = Sense , [Example]\r\n\r\naction:Sense=discard", &doc));
  EXPECT_EQ(loader.GetRuleLines(), (std::vector<std::wstring>{L"root=Sense , [Example]", L"action:Sense=discard"}));
  ASSERT_EQ(f.m_Actions[L"Sense"].size(), 1u);
  EXPECT_EQ(f.m_Actions[L"Sense"][0].sName, L"Discard");
  EXPECT_FALSE(loader.LoadRules(L"/nonexistent/rules.txt", &doc));
  EXPECT_FALSE(loader.GetErrors().empty());
}

TEST_F(ParserRules, RunawayRulesStopAtTheLimit) {
  for (const wchar_t* rules : {L"root=Loop\nLoop=Loop,Sense",                      // left recursion
                               L"root=X,nil\nX=[anynode],[anynode],[X]|[X],anynode"}) {  // exponential
    zcFilterParser f;
    ASSERT_TRUE(Load(f, rules).empty());
    EXPECT_EQ(Count(f), 0u);
    EXPECT_FALSE(f.GetLastError().empty()) << zToUTF8(rules);
    f.IMPORTANTOnRulesLoaded();  // reloaded rules may run again
    EXPECT_TRUE(f.GetLastError().empty());
  }
}

TEST_F(ParserRules, MatchInfoNamesNodesItemsAndTextRanges) {
  zcFilterParser f;
  ASSERT_TRUE(Load(f, L"root=textnode:kind").empty());
  zcEntry* e = nullptr;
  for (zcEntry* x : entries)
    if (Key(x) == "daenori") e = x;
  ASSERT_TRUE(e);
  zsParseMatchInfo info;
  zcNode* te = e->GetChild(0)->GetChild(0);
  ASSERT_TRUE(f.Parse(te, L"root", info));
  const auto& top = info.TopOfStack();
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].node, te->GetChild(0));
  EXPECT_EQ(top[0].sRuleItem, L"textnode:kind");
  EXPECT_EQ(top[0].nOffset, 2);
  EXPECT_EQ(top[0].nLength, 4);
  EXPECT_FALSE(top[0].IsChain());

  zcFilterParser chain;
  ASSERT_TRUE(Load(chain, L"root=Two\nTwo=Sense,Sense").empty());
  zsParseMatchInfo ci;
  ASSERT_TRUE(chain.Parse(entries[2], L"root", ci));  // "and" has three senses
  ASSERT_EQ(ci.TopOfStack().size(), 3u);
  EXPECT_TRUE(ci.TopOfStack()[0].IsChain());
  EXPECT_EQ(ci.TopOfStack()[0].nLength, 2);
  EXPECT_TRUE(zsParseMatchInfo().TopOfStack().empty());
}

TEST_F(ParserRules, NodeFilterLimitedToOneElementType) {
  zcFilterParserNode matching(Elem(L"Sense"));
  ASSERT_TRUE(Load(matching, L"root=TE,Example").empty());
  EXPECT_EQ(Count(matching), 104u);
  zcFilterParserNode failing(Elem(L"Sense"), true);
  ASSERT_TRUE(Load(failing, L"root=TE,Example").empty());
  // Entries with a sense lacking an example: every entry but those whose senses all have one.
  size_t allWithExample = 0;
  for (zcEntry* e : entries) {
    bool all = true;
    for (zcNode* s : e->GetChildren())
      if (s->GetElement() == Elem(L"Sense") && s->GetNumChildren() < 2) all = false;
    if (all) ++allWithExample;
  }
  EXPECT_EQ(Count(failing), 328u - allWithExample);
  // Anchored at the first child: "Example" alone does not match a sense that starts with TE.
  zcFilterParserNode anchored(Elem(L"Sense"));
  ASSERT_TRUE(Load(anchored, L"root=Example").empty());
  EXPECT_EQ(Count(anchored), 0u);
  anchored.ClearRules();
  anchored.IMPORTANTOnRulesLoaded();
  EXPECT_EQ(Count(anchored), 0u);
}

TEST_F(ParserRules, ActionsRestructureWhatMatched) {
  zcEntry* e = entries[2];  // "and": three senses, the first with an example
  zcNode* s1 = e->GetChild(0);
  ASSERT_EQ(s1->GetNumChildren(), 2);
  zcFilterParser f;
  ASSERT_TRUE(Load(f, L"root=TE,Example\naction:Example=Discard\naction:TE=ClipText\n"
                      L"action:Sense=SetAttribute,POS,noun").empty());
  zsParseMatchInfo info;
  ASSERT_TRUE(f.Parse(s1, L"root", info));
  std::vector<std::wstring> errors;
  EXPECT_EQ(f.ApplyActions(&doc, info, &errors), 1);  // ClipText needs a text node, the Sense was not matched
  EXPECT_EQ(s1->GetNumChildren(), 1);                 // the example is gone
  EXPECT_TRUE(errors.empty());

  zcFilterParser clip;
  ASSERT_TRUE(Load(clip, L"root=text-before: of\naction:text-before: of=ClipText").empty());
  zcNode* te = s1->GetChild(0);
  static_cast<zcText*>(te->GetChild(0))->SetText(std::wstring(L"kind of thing"));
  zsParseMatchInfo ci;
  ASSERT_TRUE(clip.Parse(te, L"root", ci));
  EXPECT_EQ(clip.ApplyActions(&doc, ci), 1);
  EXPECT_EQ(static_cast<zcText*>(te->GetChild(0))->GetText(), L" of thing");

  zcFilterParser up;
  ASSERT_TRUE(Load(up, L"root=Sense,Sense,nil\naction:Sense=MergePrev").empty());
  zsParseMatchInfo ui;
  int senses = e->GetNumChildren();
  ASSERT_TRUE(up.Parse(e, L"root", ui));
  EXPECT_EQ(up.ApplyActions(&doc, ui), 2);  // the last merges into the middle one, then that into the first
  EXPECT_EQ(e->GetNumChildren(), senses - 2);
}

// Actions that add, move, merge or remove senses leave the senses numbered 1, 2, ... in their new
// order, as a reopened file numbers them (the numbers are kept in the nodes and saved with them).
TEST_F(ParserRules, ActionsThatMoveSensesNumberThemAfresh) {
  zcEntry* e = entries[2];  // "and": three senses
  zcAttribute* number = Attr(L"Sense", L"Number");
  ASSERT_TRUE(number);
  auto numbers = [&] {
    std::vector<int> out;
    for (zcNode* c : e->GetChildren())
      if (c->GetElementTypeID() == ELEMID_SENSE) out.push_back(c->GetAttributeI(number));
    return out;
  };
  ASSERT_EQ(numbers(), (std::vector<int>{1, 2, 3}));
  const struct {
    const wchar_t* action;
    std::vector<std::wstring> params;
    int sense;  // the sense it runs on, by index among the entry's children
    std::vector<int> after;
  } rows[] = {
      {L"InsertBefore", {L"Sense"}, 0, {1, 2, 3, 4}},
      {L"MoveDown", {}, 0, {1, 2, 3, 4}},
      {L"InsertAfter", {L"Sense"}, 2, {1, 2, 3, 4, 5}},
      {L"Discard", {}, 1, {1, 2, 3, 4}},
      {L"MergePrev", {}, 2, {1, 2, 3}},
      {L"ReplaceWith", {L"Subentry"}, 1, {1, 2}},
  };
  for (const auto& row : rows) {
    zsMatch m;
    m.node = e->GetChild(row.sense);
    ASSERT_TRUE(zApplyParserAction(&doc, e, m, row.action, row.params)) << zToUTF8(row.action);
    EXPECT_EQ(numbers(), row.after) << zToUTF8(row.action);
  }
}

// One action on one hand-made match: (keyword as written, parameters, the match's offset and
// length on a text) and what the entry's first sense then holds.
TEST_F(ParserRules, ActionEdgeCases) {
  struct Gate : zcCheckoutController {
    bool refuse = false;
    bool RequestModify(zcNode*, zeChangedStatus&, bool, void*, void*) override { return !refuse; }
  } gate;
  g_CheckoutControllers.Set(&doc, &gate);
  zcEntry* e = entries[2];  // three senses, the first with a TE and an example
  zcNode* sense = e->GetChild(0);
  // The sense's children by element name (text nodes as "'<text>'").
  auto shape = [](zcNode* n) {
    std::wstring out;
    for (zcNode* c : n->GetChildren()) {
      if (!out.empty()) out += L" ";
      out += c->IsKindOfClass(NODE_TEXTNODE) ? L"'" + static_cast<zcText*>(c)->GetText() + L"'"
                                              : std::wstring(c->GetElement()->GetName());
    }
    return out;
  };
  auto text = [&](const wchar_t* t) {
    zcText* node = doc.AllocateTextNodeWithValue(t);
    sense->AddChildLast(node);
    return node;
  };
  auto run = [&](zcNode* node, const wchar_t* name, std::vector<std::wstring> params, int off = -1, int len = 0) {
    zsMatch m;
    m.node = node;
    m.nOffset = off;
    m.nLength = len;
    return zApplyParserAction(&doc, e, m, name, params);
  };
  const std::wstring before = shape(sense);
  ASSERT_EQ(before, L"TE Example");

  // "splittext" in the middle of a text: three texts in their former order.
  zcText* t = text(L"abcdef");
  EXPECT_TRUE(run(t, L"SplitText", {}, 2, 2));
  EXPECT_EQ(shape(sense), L"TE Example 'ab' 'cd' 'ef'");
  // "cliptext" over a whole text node deletes it; over a part cuts the part out.
  EXPECT_TRUE(run(t, L"cliptext", {}, 0, 2));
  EXPECT_EQ(shape(sense), L"TE Example 'ab' 'ef'");
  zcNode* ab = sense->GetChild(2);
  EXPECT_TRUE(run(ab, L"ClipText", {}, 1, 1));
  EXPECT_EQ(shape(sense), L"TE Example 'a' 'ef'");
  // "discard" on a text: the matched characters only, the whole node when it is all matched.
  EXPECT_TRUE(run(sense->GetChild(3), L"DISCARD", {}, 0, 1));
  EXPECT_EQ(shape(sense), L"TE Example 'a' 'f'");
  EXPECT_TRUE(run(sense->GetChild(3), L"delete", {}));
  EXPECT_TRUE(run(sense->GetChild(2), L"delete", {}, 0, 1));
  EXPECT_EQ(shape(sense), before);

  // "movetonext" clamps its position: beyond the end appends, a negative one inserts first.
  zcNode* te = sense->GetChild(0);
  zcNode* example = sense->GetChild(1);
  const int kids = example->GetNumChildren();
  EXPECT_TRUE(run(te, L"MoveToNext", {L"99"}));
  EXPECT_EQ(example->GetChild(kids), te);
  te->RemoveNode();
  sense->InsertChild(0, te);
  EXPECT_TRUE(run(te, L"movetonext", {L"-3"}));
  EXPECT_EQ(example->GetChild(0), te);
  te->RemoveNode();
  sense->InsertChild(0, te);
  EXPECT_EQ(shape(sense), before);

  // Capitals work like the keyword; element names the structure lacks change nothing.
  EXPECT_TRUE(run(example, L"InsertAfter", {L"References"}));
  EXPECT_EQ(shape(sense), L"TE Example References");
  EXPECT_TRUE(run(sense->GetChild(2), L"delete", {}));
  EXPECT_FALSE(run(example, L"insertafter", {L"NoSuchElement"}));
  // "setattribute" with one parameter, an unknown keyword, and no name: nothing.
  const std::wstring pos = sense->GetAttributeRawAsString(sense->GetElement()->FindAttributeByName(L"POS"), L",");
  EXPECT_FALSE(run(sense, L"setattribute", {L"POS"}));
  EXPECT_EQ(sense->GetAttributeRawAsString(sense->GetElement()->FindAttributeByName(L"POS"), L","), pos);
  EXPECT_FALSE(run(sense, L"explode", {}));
  EXPECT_FALSE(run(sense, L"", {}));
  EXPECT_EQ(shape(sense), before);

  // The entry node itself is never deleted, detached, moved or given siblings.
  zcNode* section = e->GetParent();
  const int entriesBefore = section->GetNumChildren();
  for (const wchar_t* a : {L"discard", L"pullrug", L"moveup", L"movedown", L"insertbefore", L"replacewith",
                           L"movetograndparent", L"insertparent", L"addchildtoprev", L"mergeprev"})
    EXPECT_FALSE(run(e, a, {L"Sense"})) << zToUTF8(a);
  EXPECT_EQ(section->GetNumChildren(), entriesBefore);
  EXPECT_EQ(e->GetParent(), section);
  // Nor does a child leave the entry by moving after its parent.
  EXPECT_FALSE(run(sense, L"moveafterparent", {}));
  EXPECT_EQ(sense->GetParent(), e);

  // A sense named by a cross-reference elsewhere is not deleted, merged, unwrapped or replaced.
  zcNode* third = e->GetChild(2);
  auto* refs = static_cast<zcReferences*>(doc.AllocateElementByID(ELEMID_REFERENCES));
  entries[0]->AddChildOrdered(refs);
  refs->AddRefSense(e->GetID(), third->GetID(), 1);
  std::wstring why;
  for (const wchar_t* a : {L"discard", L"mergeprev", L"pullrug", L"replacewith"}) {
    zsMatch m;
    m.node = third;
    EXPECT_FALSE(zApplyParserAction(&doc, e, m, a, {L"Sense"}, &why)) << zToUTF8(a);
    EXPECT_EQ(third->GetParent(), e) << zToUTF8(a);
  }
  EXPECT_NE(why.find(L"cross-reference"), std::wstring::npos);
  EXPECT_TRUE(refs->HasRefSense(e->GetID(), third->GetID()));

  // A refused check-out changes nothing; a granted change marks the entry and the document.
  gate.refuse = true;
  EXPECT_FALSE(run(te, L"appendtextchild", {L"!"}));
  EXPECT_EQ(shape(sense), before);
  gate.refuse = false;
  e->SetChanged(false, false);
  EXPECT_TRUE(run(te, L"AppendTextChild", {L"!"}));
  EXPECT_TRUE(e->HasChanged());
  EXPECT_TRUE(doc.IsDirty());

  // Inside a sub-entry the top-level entry is marked too: Save writes top-level entries only.
  auto* sub = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY, true, false));
  sense->AddChildLast(sub);
  zcNode* subSense = doc.AllocateElementByID(ELEMID_SENSE);
  sub->AddChildLast(subSense);
  e->SetChanged(false, false);
  sub->SetChanged(false, false);
  zsMatch m;
  m.node = subSense;
  EXPECT_TRUE(zApplyParserAction(&doc, sub, m, L"AppendTextChild", {L"!"}));
  EXPECT_TRUE(e->HasChanged()) << "the top-level entry of the sub-entry";
  g_CheckoutControllers.Remove(&doc);
}

TEST_F(ParserRules, LuaActionsRunOnlyForTrustedDocuments) {
  zcFilterParser f;
  ASSERT_TRUE(Load(f, L"root=Sense\naction:Sense=Lua,\"function main(n) return 'ran' end\"").empty());
  zsParseMatchInfo info;
  ASSERT_TRUE(f.Parse(entries[0], L"root", info));
  zSetDocumentTrustCallback(nullptr);  // nobody trusts the document
  std::vector<std::wstring> errors;
  EXPECT_EQ(f.ApplyActions(&doc, info, &errors), 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(L"not trusted"), std::wstring::npos) << zToUTF8(errors[0]);
}

}  // namespace
