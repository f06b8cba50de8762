// Parser rules over the sample dictionary: the grammar, load and preparation errors, the step
// limit, and actions that restructure what matched.
#include "sample_fixture.h"
#include "quendle/filter/parserfilter.h"
#include "quendle/lua/luastate.h"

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
