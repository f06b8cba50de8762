/*
 * Checks how the kind of HTML view is settled for the editor, reader and corpus programs. A stored
 * number is first normalised to a kind the program has, and a requested kind is then weighed
 * against that selection. The configuration tests run the same path through the real store and the
 * globals zSelectedBrowserComponent and the current program, which their fixture resets
 * afterwards.
 */
#include "Shared/htmlview/browserkind.h"

#include "tests/Shared/settings_env.h"

#include <gtest/gtest.h>

#include <wx/confbase.h>

namespace
{
TEST(BrowserKind, StoredValuesPerProgram)
{
    // A stored 1 stays 1 in the editor, becomes 2 in the reader and 0 in the corpus program.
    // Values outside 0 to 2, such as -1 or 7, become 2, except in the corpus program, where
    // everything becomes 0.
    const struct
    {
        long stored;
        int editor, reader, corpus;
    } cases[] = {
        {0, 0, 0, 0}, {1, 1, 2, 0}, {2, 2, 2, 0}, {3, 2, 2, 0}, {-1, 2, 2, 0}, {7, 2, 2, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(zNormaliseBrowserComponent(c.stored, zHTMLPROGRAM_EDITOR), c.editor) << c.stored;
        EXPECT_EQ(zNormaliseBrowserComponent(c.stored, zHTMLPROGRAM_READER), c.reader) << c.stored;
        EXPECT_EQ(zNormaliseBrowserComponent(c.stored, zHTMLPROGRAM_CORPUS), c.corpus) << c.stored;
    }
}

TEST(BrowserKind, RequestedKindAgainstSelection)
{
    const int W = zHTMLVIEW_WEBVIEW, S = zHTMLVIEW_SIMPLE;
    // Kinds -1 and 0 leave the decision to the selection, so kind 0 with selection 2 still makes a
    // web view. Kind 1 overrides a selection of 0 in the editor but not in the reader. The corpus
    // program gets the simple view even for kind 2.
    const struct
    {
        int kind, selection;
        zeHtmlProgram program;
        int made;
    } cases[] = {
        {-1, 2, zHTMLPROGRAM_EDITOR, W}, {-1, 1, zHTMLPROGRAM_EDITOR, W}, {-1, 0, zHTMLPROGRAM_EDITOR, S},
        {0, 2, zHTMLPROGRAM_EDITOR, W},  {0, 0, zHTMLPROGRAM_EDITOR, S},  {1, 0, zHTMLPROGRAM_EDITOR, W},
        {2, 0, zHTMLPROGRAM_EDITOR, W},  {2, 0, zHTMLPROGRAM_READER, W},  {1, 0, zHTMLPROGRAM_READER, S},
        {-1, 2, zHTMLPROGRAM_READER, W}, {2, 2, zHTMLPROGRAM_CORPUS, S},  {-1, 2, zHTMLPROGRAM_CORPUS, S},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zChooseHtmlViewKind(c.kind, c.selection, c.program), c.made)
            << "kind " << c.kind << " selection " << c.selection << " program " << c.program;
}

class BrowserKindConfigTest : public SettingsEnvTest
{
protected:
    void TearDown() override
    {
        // Both globals outlive the test, so later tests would otherwise start with the last
        // program set here.
        zSetHtmlProgram(zHTMLPROGRAM_EDITOR);
        zSelectedBrowserComponent = zHTMLVIEW_WEBVIEW;
        SettingsEnvTest::TearDown();
    }
};

TEST_F(BrowserKindConfigTest, ReadsTheStoredChoiceOnce)
{
    zSelectedBrowserComponent = zHTMLVIEW_WEBVIEW;
    zInitWebLayoutEngineSelection();
    EXPECT_EQ(zSelectedBrowserComponent, zHTMLVIEW_WEBVIEW) << "no key keeps the web view";

    // A path other than the root shows whether storing and reading put the caller's path back.
    g_pConfig->SetPath("/Elsewhere");
    ASSERT_TRUE(zStoreWebLayoutEngineSelection(0));
    EXPECT_EQ(g_pConfig->GetPath(), "/Elsewhere") << "the caller's configuration path is kept";
    zInitWebLayoutEngineSelection();
    EXPECT_EQ(g_pConfig->GetPath(), "/Elsewhere");
    g_pConfig->SetPath("/");
    // Starts at a value that is never stored, so the 0 below must come from the configuration.
    long stored = -5;
    EXPECT_TRUE(g_pConfig->Read("/WebLayoutEngine/SelectedBrowserComponent", &stored));
    EXPECT_EQ(stored, 0);
    zInitWebLayoutEngineSelection();
    EXPECT_EQ(zSelectedBrowserComponent, zHTMLVIEW_SIMPLE);

    // Written directly, to place a number in the store that is not a valid kind.
    g_pConfig->Write("/WebLayoutEngine/SelectedBrowserComponent", 3L);
    zInitWebLayoutEngineSelection();
    EXPECT_EQ(zSelectedBrowserComponent, zHTMLVIEW_WEBVIEW) << "3 is not a kind: the web view";

    g_pConfig->Write("/WebLayoutEngine/SelectedBrowserComponent", 1L);
    zSetHtmlProgram(zHTMLPROGRAM_READER);
    zInitWebLayoutEngineSelection();
    EXPECT_EQ(zSelectedBrowserComponent, zHTMLVIEW_WEBVIEW) << "the reader has no former browser-control kind";
    zSetHtmlProgram(zHTMLPROGRAM_CORPUS);
    zInitWebLayoutEngineSelection();
    EXPECT_EQ(zSelectedBrowserComponent, zHTMLVIEW_SIMPLE) << "the corpus program has the simple kind only";
}

TEST_F(BrowserKindConfigTest, WithoutAStoreTheValueStays)
{
    zConfigDone();
    zSelectedBrowserComponent = zHTMLVIEW_SIMPLE;
    zInitWebLayoutEngineSelection();
    EXPECT_EQ(zSelectedBrowserComponent, zHTMLVIEW_SIMPLE);
    EXPECT_FALSE(zStoreWebLayoutEngineSelection(2));
    // Opens the store again, so that the fixture's teardown finds one as after the other tests.
    zConfigInit(L"Brenlow", L"Zedra");
}
} // namespace
