// The corpus program's options: order, types, defaults and kinds.
#include "corpus/shell/corpusoptions.h"

#include <gtest/gtest.h>

#include "quendle/runtime/properties.h"

namespace {

// Each round builds a new option store, registers the splash option first and the other five after
// it, and compares the store by index with the table. The rows therefore have to stand in
// registration order: a new or moved option needs its row moved too, and the two counts of 6
// changed.
TEST(CorpusOptions, RegisteredInOrderWithTheirDefaults)
{
    for (const bool unicodeFont : {true, false}) {
        zcProperties options;
        zRegisterCorpusSplashOption(options);
        // Read before the others are registered, so the splash option has to work alone. The
        // fallback true is the opposite of the expected default.
        EXPECT_FALSE(options.GetBool(L"/App", L"NoSplash", true));
        zRegisterCorpusOptions(options, unicodeFont);
        // Fatal on failure, because the loop below asks for indexes 0 to 5.
        ASSERT_EQ(options.GetNumProperties(), 6u);
        struct Row
        {
            const wchar_t* path;
            const wchar_t* key;
            int type;
            int metatype;
        };
        // Stored paths have no leading slash, while the lookups by path below write one.
        const Row rows[] = {
            {L"App", L"NoSplash", zTYPE_BOOL, zMETATYPE_UNSPECIFIED},
            {L"UserInterface/TableDefault", L"Font", zTYPE_STRING, zMETATYPE_FONT},
            {L"UserInterface/TableDefault", L"FontSize", zTYPE_DOUBLE, zMETATYPE_FONTSIZE},
            {L"CorpusConfigure", L"LastFolderAddMulti", zTYPE_STRING, zMETATYPE_FOLDER},
            {L"Search", L"MultiWordCollocates", zTYPE_BOOL, zMETATYPE_UNSPECIFIED},
            {L"MSWordIntegration", L"OfficeConnection", zTYPE_STRING, zMETATYPE_UNSPECIFIED},
        };
        for (unsigned i = 0; i < 6; ++i) {
            const zcProperty p = options.GetProperty(i);
            EXPECT_EQ(p.GetPath(), rows[i].path) << i;
            EXPECT_EQ(p.GetName(), rows[i].key) << i;
            EXPECT_EQ(static_cast<int>(p.GetType()), rows[i].type) << i;
            EXPECT_EQ(static_cast<int>(p.GetMetatype()), rows[i].metatype) << i;
            EXPECT_FALSE(p.GetDescription().empty()) << i;
        }
        // In this and the following lookups the last argument differs from the expected value, so
        // merely getting the fallback back would fail.
        EXPECT_EQ(options.GetString(L"/UserInterface/TableDefault", L"Font", L""),
                  unicodeFont ? L"Arial Unicode MS" : L"Arial");
        EXPECT_DOUBLE_EQ(options.GetDouble(L"/UserInterface/TableDefault", L"FontSize", 0), 9.0);
        EXPECT_EQ(options.GetString(L"/CorpusConfigure", L"LastFolderAddMulti", L"x"), L"");
        EXPECT_TRUE(options.GetBool(L"/Search", L"MultiWordCollocates", false));
        EXPECT_EQ(options.GetString(L"/MSWordIntegration", L"OfficeConnection", L""), L"zedra_office");
    }
}

}  // namespace
