// The language choice's items and the language panel's explanation.
#include <gtest/gtest.h>

#include "Shared/language/langchoices.h"
#include "quendle/intl/languagedb.h"

namespace {

TEST(LanguageChoices, KeptTagsAreMergedByNameAndDeprecatedOnesLeftOut)
{
    zcLanguageDatabase db;
    for (const wchar_t* name : {L"Basque", L"english", L"French"})
        db.AddLanguage({name, L"xx", L"", L"", {}});
    // The third field is the deprecation date: filled in, as here and for "Gone tag", it keeps the
    // entry out of the choices.
    db.AddLanguage({L"Dead", L"dd", L"2001", L"", {}});
    db.AddGrandfathered({L"Aa tag", L"i-aa", L"", L"", {}});
    db.AddGrandfathered({L"Basque", L"i-bq", L"", L"", {}});  // equal names: the kept tag first
    db.AddGrandfathered({L"Gone tag", L"i-gone", L"1999", L"", {}});
    db.AddGrandfathered({L"Zz tag", L"i-zz", L"", L"", {}});
    // Added after "Zz tag" but expected before it, so the result can't depend on the order in
    // which kept tags were added.
    db.AddGrandfathered({L"Cc tag", L"i-cc", L"", L"", {}});
    db.AddGrandfathered({L"zz tag", L"i-zzz", L"", L"", {}});
    // Kept tags compare case-sensitively: "Zz tag" sorts before "english"; "zz tag" after "French".
    const std::vector<std::wstring> want{L"Aa tag", L"Basque", L"Basque", L"Cc tag", L"Zz tag", L"english", L"French", L"zz tag"};
    EXPECT_EQ(zLanguageChoiceNames(db), want);
}

TEST(LanguageChoices, TheInstalledDataOffersRealLanguages)
{
    zcLanguageDatabase db;
    std::wstring error;
    // Needs the ISO codes data installed on the system; without it the checks below would mean
    // nothing, so the test stops here.
    ASSERT_TRUE(db.Load(g_szSystemISOCodesFolder, error));
    const auto names = zLanguageChoiceNames(db);
    // A lower bound rather than an exact count, so the test survives updates of the data.
    EXPECT_GT(names.size(), 7000u);
    for (const wchar_t* name : {L"English", L"German", L"Welsh", L"Zulu", L"Enochian"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
}

TEST(LanguagePanelInfo, Texts)
{
    // Without a name there is no text, even though a tag is given. A name without a tag, as in the
    // last case, is reported as having no exact match.
    EXPECT_EQ(zLanguagePanelInfo(L"", L"de", false), L"");
    EXPECT_EQ(zLanguagePanelInfo(L"German", L"de-AT", false),
              L"Using selection from the language database:\r\nGerman\r\nde-AT");
    EXPECT_EQ(zLanguagePanelInfo(L"Arabic", L"ar", true),
              L"Using selection from the language database:\r\nArabic\r\nar\r\n(Right-to-left)");
    EXPECT_EQ(zLanguagePanelInfo(L"Elvish", L"", false), L"No exact match in language database\r\nElvish");
}

}  // namespace
