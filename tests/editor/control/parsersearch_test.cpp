// The parser-rule search: rules from the script prompt, a file of the user's rules folder or the
// file dialog, never a path from the call; filters and analyzer by mode; errors shown; every
// loaded rules text appended to the rules log in the documents folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/control/parsersearch.h"
#include "editor/control/textinput.h"
#include "interfaces_fixture.h"
#include "quendle/base/log.h"
#include "quendle/filter/parserfilter.h"
#include "quendle/model/dtd.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

/// A private home (and so documents folder) for the rules folder and the rules log.
struct SPrivateHome
{
    // The process ID in the folder name keeps test processes that run at the same time out of each
    // other's files.
    fs::path dir = fs::temp_directory_path() / ("zd-parsersearch-" + std::to_string(::getpid()));
    std::string oldHome, oldConfig;
    SPrivateHome()
    {
        fs::create_directories(dir / "config");
        // getenv gives null for a variable that is not set, and a std::string must not be assigned
        // from null, so that case is turned into an empty string.
        oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        oldConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
        // Each test declares its SPrivateHome before its SInterfaces. The variables are therefore
        // set before the interfaces are built, and since locals are destroyed in reverse order,
        // the old values return only after the interfaces are gone.
        setenv("HOME", dir.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    }
    ~SPrivateHome()
    {
        setenv("HOME", oldHome.c_str(), 1);
        setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
        fs::remove_all(dir);
    }
    // Reads the file anew at each call, so it shows what has been logged up to then. If there is
    // no log file, the result is an empty string.
    std::string Log() const
    {
        std::ifstream in(dir / "zdFilterScriptLog.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

}  // namespace

TEST(ParserSearch, ScriptPromptBuildsFilterAndAnalyzerAndLogsTheRules)
{
    SPrivateHome home;
    SInterfaces s;
    std::wstring offered;
    // Stands in for the text prompt. The value arrives holding the suggested rules and leaves
    // holding the user's text; returning true means OK and false means cancel.
    zSetTextInputPresenter([&](const zsTextInputRequest& r, std::wstring& value) {
        offered = value;
        EXPECT_TRUE(r.bMultiLine);
        // The typed rule differs from the suggestion, which has "elem:" after the equals sign.
        // Finding "root=Sense" in the log therefore proves that the typed text was logged and not
        // the suggested one.
        value = L"root=Sense";
        return true;
    });
    auto filter = zRunParserRuleSearch(L"FindAllMatching", &s.doc, s.entry, L"UseDialog");
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(offered, L"root=elem:" + std::wstring(s.entry->GetElement()->GetName()));
    EXPECT_TRUE(filter->IsPrepared());
    ASSERT_NE(zGetParserAnalyzer(), nullptr);
    EXPECT_TRUE(zGetParserAnalyzer()->IsPrepared());
    const std::string log = home.Log();
    EXPECT_NE(log.find("# PARSERLOG"), std::string::npos);
    EXPECT_NE(log.find("root=Sense"), std::string::npos);
    EXPECT_NE(log.find("#" + std::string(70, '-') + "end"), std::string::npos);

    // Cancelled or empty: nothing.
    zSetTextInputPresenter([](const zsTextInputRequest&, std::wstring&) { return false; });
    EXPECT_EQ(zRunParserRuleSearch(L"FindAllMatching", &s.doc, s.entry, L"UseDialog"), nullptr);
    zSetTextInputPresenter({});
}

TEST(ParserSearch, RulesFilesComeFromTheRulesFolderOrTheDialogOnly)
{
    SPrivateHome home;
    SInterfaces s;
    fs::create_directories(zToUTF8(zGetParserRulesFolder()));
    // Both files hold the same usable rule, so when the outside one is refused below, its place is
    // the reason and not its content.
    std::ofstream(zToUTF8(zGetParserRulesFolder()) + "/senses.txt") << "root=Sense\n";
    std::ofstream(home.dir / "outside.txt") << "root=Sense\n";

    // A bare file name is looked up in the rules folder. A mode that ends in "OfType" limits the
    // filter to the element type of the given node, here Sense, and a matching mode does not
    // report the failing nodes.
    auto byName = zRunParserRuleSearch(L"FindAllMatchingOfType", &s.doc, s.sense, L"senses.txt");
    ASSERT_NE(byName, nullptr);
    auto* limited = dynamic_cast<zcFilterParserNode*>(byName.get());
    ASSERT_NE(limited, nullptr);
    EXPECT_EQ(limited->GetElementLimit(), s.sense->GetElement());
    EXPECT_FALSE(limited->ReportsFailing());

    const std::string outside = (home.dir / "outside.txt").string();
    // An absolute path, a path that climbs out of the folder and a name without a file all give a
    // null filter.
    for (const std::wstring& option : {zFromUTF8(outside), std::wstring(L"../outside.txt"), std::wstring(L"missing.txt")})
        EXPECT_EQ(zRunParserRuleSearch(L"FindAllMatching", &s.doc, s.sense, option), nullptr);

    // No option: the file dialog; analyzer only: no filter but a prepared analyzer.
    zSetRulesFileChooser([&](std::wstring& path) {
        path = zFromUTF8(outside);
        return true;
    });
    // The very file that was refused as an option is accepted here, because now the path comes
    // from the dialog.
    EXPECT_NE(zRunParserRuleSearch(L"FindAllOfTypeFailingToMatch", &s.doc, s.sense, L""), nullptr);
    // A null filter is therefore not by itself a sign of failure; in this mode the result is the
    // analyzer.
    EXPECT_EQ(zRunParserRuleSearch(L"FindAllMatchingOfType", &s.doc, s.sense, L"NoFilterAnalyzerOnly"), nullptr);
    ASSERT_NE(zGetParserAnalyzer(), nullptr);
    EXPECT_TRUE(zGetParserAnalyzer()->IsPrepared());
    EXPECT_TRUE(zReloadParserAnalyzerRules(&s.doc));
    zSetRulesFileChooser({});
}

TEST(ParserSearch, RulesThatDoNotPrepareAreReported)
{
    SPrivateHome home;
    SInterfaces s;
    std::vector<std::wstring> warnings;
    // Both callbacks are global and this one refers to a local vector, so they are taken out as
    // soon as the search has run.
    zSetVisibleWarningHandler([&](const std::wstring& w) { warnings.push_back(w); });
    zSetTextInputPresenter([](const zsTextInputRequest&, std::wstring& value) {
        value = L"notroot=Sense";
        return true;
    });
    EXPECT_EQ(zRunParserRuleSearch(L"FindAllMatching", &s.doc, s.entry, L"UseDialog"), nullptr);
    zSetTextInputPresenter({});
    zSetVisibleWarningHandler({});
    bool prepError = false, summary = false;
    for (const std::wstring& w : warnings) {
        // All warnings are gone through, whatever their number and order. One must start with the
        // error prefix, which the reverse search from 0 tests; the summary may stand anywhere in
        // its text.
        prepError |= w.rfind(L"PARSE-RULES-PREP-ERROR:", 0) == 0;
        summary |= w.find(L"There were errors prepping the parse rules") != std::wstring::npos;
    }
    EXPECT_TRUE(prepError);
    EXPECT_TRUE(summary);
}
