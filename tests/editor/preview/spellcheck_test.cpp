// Spell checking of the preview on the sample dictionary: which checker checks which field,
// fields left out, and the misspelling highlight; with Debian's English dictionary and with
// small word-list checkers.
#include "editor/preview/spellcheck.h"

#include "Shared/spelling/checkermanager.h"
#include "quendle/model/highlight.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "tests/quendle/export/export_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

/// Accepts the words of its list only.
class WordListChecker : public zcSpellchecker
{
public:
    WordListChecker(std::set<std::string> words, std::wstring lang) : m_Words(std::move(words)), m_sLang(lang) {}
    int DoCheck(const std::string& word) override
    {
        asked.push_back(word);
        return m_Words.count(word) ? 1 : 0;
    }
    std::wstring GetLang() const override { return m_sLang; }
    std::wstring GetName() const override { return L"list-" + m_sLang; }
    std::vector<std::string> asked;

private:
    std::set<std::string> m_Words;
    std::wstring m_sLang;
};

class SpellcheckTest : public ExportSampleTest
{
protected:
    zcCheckerManager manager;

    zcLanguage* English() const { return Dict()->GetLanguage(0); }
    zcLanguage* Lorvan() const { return Dict()->GetLanguage(1); }
    zcNode* Example(zcEntry* entry) const
    {
        zcNode* sense = entry->GetNthChildOfElementType(ELEMID_SENSE, 0);
        return sense ? sense->GetNthChildOfElementType(9, 0) : nullptr;
    }
    void SetAttr(zcNode* node, const wchar_t* name, const wchar_t* value)
    {
        const zcAttribute* attr = node->GetElement()->FindAttributeByName(name);
        ASSERT_TRUE(attr) << zToUTF8(name);
        node->SetAttributeS(attr, value);
    }
    std::vector<zsHighlight> Check(zcNode* node, zcNode* language)
    {
        std::vector<zsHighlight> out;
        AddHighlights_Spellcheck(doc.get(), language, node, out, manager);
        return out;
    }
    void LoadEnglish()
    {
        ASSERT_GT(manager.ScanForInstalledCheckers(L"/usr/share/hunspell"), 0) << "hunspell-en-us is not installed";
        ASSERT_NE(manager.LoadSpellchecker(L"en"), nullptr);
    }
};

TEST_F(SpellcheckTest, AMisspeltEnglishWordIsMarkedWithTheDebianDictionary)
{
    LoadEnglish();
    zcEntry* apple = FindEntry(L"apple");
    ASSERT_TRUE(apple);
    zcNode* example = Example(apple);
    ASSERT_TRUE(example);
    // As shipped the entry is spelt right; its translation equivalents are Lorvan and not English.
    EXPECT_TRUE(Check(apple, English()).empty());
    SetAttr(example, L"Sentence", L"We talkd about the apple.");
    const std::vector<zsHighlight> marks = Check(apple, English());
    ASSERT_EQ(marks.size(), 1u);
    const zsHighlight& h = marks[0];
    EXPECT_EQ(h.node, example);
    ASSERT_TRUE(h.attr);
    EXPECT_EQ(h.attr->GetID(), example->GetElement()->FindAttributeByName(L"Sentence")->GetID());
    EXPECT_EQ(h.start, 3);
    EXPECT_EQ(h.len, 5);
    EXPECT_EQ(h.style.BorderB.width, 2);
    EXPECT_EQ(h.style.BorderB.style, BORDER_DOTTED);
    EXPECT_EQ(h.style.BorderB.colour, L"900000");
    EXPECT_TRUE(h.style.sColourF.empty() && h.style.sColourB.empty());
    EXPECT_EQ(h.style.BorderT.style, BORDER_NONE);
    EXPECT_EQ(h.style.BorderL.style, BORDER_NONE);
    EXPECT_EQ(h.style.BorderR.style, BORDER_NONE);
}

TEST_F(SpellcheckTest, NothingIsCheckedWithoutCheckersOrOutsideAnyLanguage)
{
    zcEntry* apple = FindEntry(L"apple");
    SetAttr(Example(apple), L"Sentence", L"Xqzv wrods");
    EXPECT_TRUE(Check(apple, English()).empty());  // no checker loaded
    LoadEnglish();
    EXPECT_TRUE(Check(nullptr, English()).empty());
    // No language given (a generic XML document) and no xml:lang in the entry: nothing.
    EXPECT_TRUE(Check(apple, nullptr).empty());
    // A section whose code has no checker: nothing either.
    zcEntry* lorvanEntry = Lorvan()->GetEntry(0);
    ASSERT_TRUE(lorvanEntry);
    EXPECT_TRUE(Check(lorvanEntry, Lorvan()).empty());
}

TEST_F(SpellcheckTest, TranslationEquivalentsUseTheOtherSectionsChecker)
{
    auto* en = new WordListChecker({"We", "talked", "about", "the", "apple", "for", "a", "long", "time"}, L"en");
    auto* lv = new WordListChecker({"laven"}, L"lv");
    manager.AddLoadedChecker(L"en", std::unique_ptr<zcSpellchecker>(en));
    zcEntry* apple = FindEntry(L"apple");
    // The other section has no code: its words are not checked with English.
    EXPECT_TRUE(Check(apple, English()).empty());
    EXPECT_EQ(std::count(en->asked.begin(), en->asked.end(), "laven"), 0);
    // With a code and a checker, the translation equivalents go to it: "vadaenor" is refused.
    const zcAttribute* xmlLang = doc->GetDTD()->GetElementByID(ELEMID_SECTION)->FindAttributeByName(L"xml:lang");
    ASSERT_TRUE(xmlLang);
    Lorvan()->SetAttributeS(xmlLang, L"lv");
    manager.AddLoadedChecker(L"lv", std::unique_ptr<zcSpellchecker>(lv));
    const std::vector<zsHighlight> marks = Check(apple, English());
    ASSERT_EQ(marks.size(), 1u);
    ASSERT_TRUE(marks[0].node);
    ASSERT_TRUE(marks[0].node->IsKindOfClass(NODE_TEXTNODE));
    EXPECT_EQ(static_cast<const zcText*>(marks[0].node)->GetText(), L"vadaenor");
    EXPECT_EQ(marks[0].attr, nullptr);
    EXPECT_EQ(marks[0].start, 0);
    EXPECT_EQ(marks[0].len, 8);
    // The example's translation (attribute 2) is never checked: neither checker saw its words.
    EXPECT_EQ(std::count(en->asked.begin(), en->asked.end(), "Ve"), 0);
    EXPECT_EQ(std::count(lv->asked.begin(), lv->asked.end(), "Ve"), 0);
    // Fields the section names as translation equivalents go to the other checker as well.
    English()->m_aTEDesc = {zcAttributeDesc(9, 1)};
    const std::vector<zsHighlight> mapped = Check(apple, English());
    const zcNode* example = Example(apple);
    EXPECT_EQ(std::count_if(mapped.begin(), mapped.end(), [&](const zsHighlight& h) { return h.node == example; }),
              9);  // every word of the English sentence is foreign to the Lorvan list
}

TEST_F(SpellcheckTest, ListsNumbersAndDatesAreLeftOutButTextFieldsAreChecked)
{
    auto* en = new WordListChecker({}, L"en");  // refuses every word it is asked
    manager.AddLoadedChecker(L"en", std::unique_ptr<zcSpellchecker>(en));
    zcEntry* apple = FindEntry(L"apple");
    std::vector<zsHighlight> marks = Check(apple, English());
    std::set<std::string> asked(en->asked.begin(), en->asked.end());
    // The headword and the example sentence are text; the part of speech is a list.
    EXPECT_TRUE(asked.count("apple"));
    EXPECT_TRUE(asked.count("talked"));
    zcNode* sense = apple->GetNthChildOfElementType(ELEMID_SENSE, 0);
    const zcAttribute* pos = sense->GetElement()->FindAttributeByName(L"POS");
    ASSERT_TRUE(pos);
    ASSERT_NE(pos->GetType(), ATTR_CDATA);
    for (const zsHighlight& h : marks)
        EXPECT_NE(h.node, sense) << "a list value was checked";
    // An attribute with a date default type is left out, even when it holds words.
    const zcAttribute* etymology = apple->GetElement()->FindAttributeByName(L"Etymology");
    ASSERT_TRUE(etymology);
    const_cast<zcAttribute*>(etymology)->SetDefaultType(ATTRDEF_DATECHANGED);
    SetAttr(apple, L"Etymology", L"Qqqword");
    en->asked.clear();
    Check(apple, English());
    EXPECT_EQ(std::count(en->asked.begin(), en->asked.end(), "Qqqword"), 0);
    const_cast<zcAttribute*>(etymology)->SetDefaultType(ATTRDEF_IMPLIED);
    en->asked.clear();
    Check(apple, English());
    EXPECT_EQ(std::count(en->asked.begin(), en->asked.end(), "Qqqword"), 1);
}

TEST_F(SpellcheckTest, AnElementsOwnLanguageRulesBelowIt)
{
    // Senses get an "xml:lang" attribute of their own.
    zcDTD* dtd = doc->GetDTD();
    zcElement* senseType = dtd->GetElementByID(ELEMID_SENSE);
    auto* lang = new zcAttribute(senseType);
    lang->SetName(L"xml:lang");
    lang->SetID(dtd->AssignTypeID());
    senseType->AddAttribute(lang);
    auto* en = new WordListChecker({}, L"en");  // refuses every word
    auto* fr = new WordListChecker({"pomme"}, L"fr");
    manager.AddLoadedChecker(L"en", std::unique_ptr<zcSpellchecker>(en));
    manager.AddLoadedChecker(L"fr", std::unique_ptr<zcSpellchecker>(fr));
    zcEntry* apple = FindEntry(L"apple");
    zcNode* sense = apple->GetNthChildOfElementType(ELEMID_SENSE, 0);
    sense->SetElement(senseType, false);
    zcNode* example = Example(apple);
    SetAttr(example, L"Sentence", L"pomme");
    // A code without checker: nothing below the sense is checked, not even with English.
    sense->SetAttributeS(lang, L"xx");
    en->asked.clear();
    std::vector<zsHighlight> marks = Check(apple, English());
    EXPECT_EQ(std::count(en->asked.begin(), en->asked.end(), "pomme"), 0);
    EXPECT_EQ(std::count(en->asked.begin(), en->asked.end(), "apple"), 1);  // the headword is above it
    // A code with a checker: the sense's text goes to that checker, which accepts it.
    sense->SetAttributeS(lang, L"fr");
    en->asked.clear();
    marks = Check(apple, English());
    EXPECT_EQ(std::count(fr->asked.begin(), fr->asked.end(), "pomme"), 1);
    EXPECT_EQ(std::count(en->asked.begin(), en->asked.end(), "pomme"), 0);
    for (const zsHighlight& h : marks) {
        EXPECT_NE(h.node, example);
        EXPECT_NE(h.node, sense) << "the language code itself is no word";
    }
    // The second sense has no code of its own: English again.
    EXPECT_EQ(std::count(en->asked.begin(), en->asked.end(), "apple"), 1);
}

TEST_F(SpellcheckTest, ThePushedLanguageIsPoppedAfterTheRun)
{
    zcSpellcheck filter(manager);
    WordListChecker c({}, L"en");
    filter.PushLanguage(L"en", &c);
    filter.PushLanguage(L"xx", nullptr);
    EXPECT_EQ(filter.GetStackDepth(), 2u);
    filter.PopLanguage();
    filter.PopLanguage();
    filter.PopLanguage();  // popping an empty stack does nothing
    EXPECT_EQ(filter.GetStackDepth(), 0u);
    EXPECT_EQ(filter.GetFilterString(), L"Spelling");
}

}  // namespace
