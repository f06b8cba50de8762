// Every catalogue key the programs look up has a text in the shipped English catalogue, so that
// no key reaches the user raw. The programs' source is scanned for the keys:
// - every narrow or wide string literal shaped like a key (upper-case letters and digits in two
//   or more parts joined by "_"), whether it is passed to a lookup or stands in a key table;
//   literals naming environment variables (passed to a function whose name contains "env", or
//   named by the XDG folder conventions) are not keys;
// - a one-word upper-case literal passed straight to a lookup (FindTranslation, HasKey, the
//   programs' lookup helper zTranslate, or the short helpers Tr, T and Caption);
// - the help text of a menu item, looked up as its key followed by "2": the keys given to the
//   menu-item builders (Key, Check and the relabel table's key) and the keys of a table whose
//   entries are looked up with "2" appended.
// The catalogue is read with the programs' own loader.
// A catalogue text is never the format of a formatting call (a translation could hand the
// formatter conversions it has no arguments for): the scan also fails on a lookup passed straight
// as the first argument of a printf-style formatter.
#include "quendle/loc/locengine.h"
#include "quendle/text/utf.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSourceRoot = fs::path(ZD_SOURCE_DIR);
const char* const kProgramFolders[] = {"quendle", "platform", "Shared", "editor", "reader", "corpus", "scripting"};

// Where a key is used, for the failure message.
struct Use
{
    std::string file;
    int line;
};

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The text with comments blanked (line ends kept, so positions keep their line numbers) and
// string literals left as they are.
std::string WithoutComments(const std::string& text)
{
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '"' || out[i] == '\'') {
            const char quote = out[i];
            for (++i; i < out.size() && out[i] != quote && out[i] != '\n'; ++i)
                if (out[i] == '\\')
                    ++i;
        } else if (out.compare(i, 2, "//") == 0) {
            for (; i < out.size() && out[i] != '\n'; ++i)
                out[i] = ' ';
        } else if (out.compare(i, 2, "/*") == 0) {
            const size_t end = out.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n')
                    out[i] = ' ';
            --i;
        }
    }
    return out;
}

int LineAt(const std::string& text, size_t pos)
{
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
}

// Calls found(match, offset) for each match of the pattern in the text, in order, as an iterator
// over the whole text would give them (offset: where the match's text begins in the text). The
// text is searched a statement at a time: none of the patterns here crosses a ';', so only the
// statements that hold one of the needles are searched (std::regex tries every position, which
// over all the programs' source took minutes in a Debug build).
template <class Found>
void ForEachMatch(const std::string& text, const std::regex& pattern, std::initializer_list<const char*> needles,
                  Found found)
{
    for (size_t from = 0; from < text.size();) {
        const size_t semicolon = text.find(';', from);
        const size_t to = semicolon == std::string::npos ? text.size() : semicolon;
        const std::string_view statement(text.data() + from, to - from);
        if (std::any_of(needles.begin(), needles.end(),
                        [&](const char* n) { return statement.find(n) != std::string_view::npos; })) {
            const auto begin = text.begin() + static_cast<std::ptrdiff_t>(from);
            const auto end = text.begin() + static_cast<std::ptrdiff_t>(to);
            // The character before the statement counts for a word boundary at its start.
            const auto flags = from == 0 ? std::regex_constants::match_default : std::regex_constants::match_prev_avail;
            for (auto it = std::sregex_iterator(begin, end, pattern, flags); it != std::sregex_iterator(); ++it)
                found(*it, from);
        }
        from = to + 1;
    }
}

const std::regex kKeyLiteral(R"re((\b\w*\s*\(\s*)?L?"([A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+)")re");
const std::regex kOneWordLookup(R"re(\b(?:FindTranslation|HasKey|zTranslate|Tr|T|Caption)\(\s*L?"([A-Z][A-Z0-9]+)")re");
const std::regex kMenuBuilder(R"re(\b(?:Key|Check|key)\([^;"]*"([A-Z][A-Z0-9_]*)")re");
const std::regex kHelpOfTable(R"re(std::string\((\w+)\[\w+\](?:\.\w+)?\)\s*\+\s*"2")re");

const std::regex kLookupAsFormat(
    R"re(\b(?:zStrFormat\w*|Format|Printf|\w*printf|moLog\w*|Log\w*)\s*\(\s*(?:(?:wxString|std::wstring|std::string)\s*\(\s*)?(?:zTranslate|FindTranslation|g_LocEngine\.FindTranslation|wxGetTranslation|Tr|T|Caption|_)\s*\()re");

// Where the file passes a catalogue text as a format.
std::vector<Use> FormatsFromCatalogue(const fs::path& path)
{
    const std::string text = WithoutComments(ReadAll(path));
    const std::string name = fs::relative(path, kSourceRoot).string();
    std::vector<Use> uses;
    ForEachMatch(text, kLookupAsFormat, {"Format", "printf", "Printf", "Log"}, [&](const std::smatch& m, size_t at) {
        uses.push_back({name, LineAt(text, at + static_cast<size_t>(m.position(0)))});
    });
    return uses;
}

std::vector<fs::path> SourcesOfThePrograms()
{
    std::vector<fs::path> files;
    for (const char* folder : kProgramFolders) {
        if (!fs::is_directory(kSourceRoot / folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(kSourceRoot / folder)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
                files.push_back(entry.path());
        }
    }
    return files;
}

bool NamesEnvironmentVariable(const std::string& callee, const std::string& key)
{
    std::string lower = callee;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("env") != std::string::npos || key.rfind("XDG_", 0) == 0;
}

// A text compared as the beginning of a link command (StartsWith(text, L"SHOW_..."),
// link.rfind(L"SHOW_...", 0)) names the command, not a catalogue text.
bool TestsALinkPrefix(const std::string& text, size_t at)
{
    const size_t line = text.rfind('\n', at);
    const std::string before = text.substr(line == std::string::npos ? 0 : line + 1,
                                           at - (line == std::string::npos ? 0 : line + 1));
    static const std::regex kPrefixTest(R"re((\bStartsWith\(\s*\w+\s*,\s*|\.rfind\(\s*)L?$)re");
    return std::regex_search(before, kPrefixTest);
}

// The keys the file looks up, with where.
void ScanFile(const fs::path& path, std::multimap<std::string, Use>& keys)
{
    const std::string text = WithoutComments(ReadAll(path));
    const std::string name = fs::relative(path, kSourceRoot).string();
    auto add = [&](const std::string& key, size_t pos) { keys.insert({key, {name, LineAt(text, pos)}}); };

    ForEachMatch(text, kKeyLiteral, {"\""}, [&](const std::smatch& m, size_t at) {
        const size_t key = at + static_cast<size_t>(m.position(2));
        if (!NamesEnvironmentVariable(m[1].str(), m[2].str()) && !TestsALinkPrefix(text, key - 1))
            add(m[2].str(), key);
    });
    ForEachMatch(text, kOneWordLookup, {"\""}, [&](const std::smatch& m, size_t at) {
        add(m[1].str(), at + static_cast<size_t>(m.position(1)));
    });
    ForEachMatch(text, kMenuBuilder, {"\""}, [&](const std::smatch& m, size_t at) {
        add(m[1].str() + "2", at + static_cast<size_t>(m.position(1)));
    });
    std::vector<std::pair<std::string, size_t>> helpTables;  // table name, where it is looked up
    ForEachMatch(text, kHelpOfTable, {"\"2\""}, [&](const std::smatch& m, size_t at) {
        helpTables.emplace_back(m[1].str(), at + static_cast<size_t>(m.position(0)));
    });
    for (const auto& [tableName, lookup] : helpTables) {
        // The table is the nearest one of that name defined before the lookup.
        const std::regex definition("\\b" + tableName + R"re(\s*\[\s*\]\s*=\s*\{)re");
        size_t start = std::string::npos;
        const auto before = text.begin() + static_cast<std::ptrdiff_t>(lookup);
        for (auto d = std::sregex_iterator(text.begin(), before, definition); d != std::sregex_iterator(); ++d)
            start = static_cast<size_t>(d->position(0));
        ASSERT_NE(start, std::string::npos) << name << ": no table " << tableName;
        const size_t end = text.find("};", start);
        const std::string table = text.substr(start, end - start);
        const std::regex literal(R"re("([A-Z][A-Z0-9_]*)")re");
        for (auto k = std::sregex_iterator(table.begin(), table.end(), literal); k != std::sregex_iterator(); ++k)
            add((*k)[1].str() + "2", start + static_cast<size_t>(k->position(1)));
    }
}

// Files whose upper-case literals are names of their own, never looked up in a catalogue.
const std::set<std::string> kFilesOfNames = {
    "Shared/stresstest/actions.cpp",  // the stress tester's action names, as "Monkey.txt" writes them
    "editor/stresstest/monkey_ui.cpp",  // the stress tester's names of the menu commands it posts
    "editor/statistics/statslinks.cpp",  // the command words of the statistics links
    "corpus/shell/corpusmonkey.cpp",  // the corpus stress tester's action names, as its log writes them
    "corpus/webmedia/batchsteps.h",  // the batch jobs' step names, as their log writes them
};

std::multimap<std::string, Use> KeysOfThePrograms()
{
    std::multimap<std::string, Use> keys;
    for (const fs::path& file : SourcesOfThePrograms())
        if (!kFilesOfNames.count(fs::relative(file, kSourceRoot).string()))
            ScanFile(file, keys);
    return keys;
}

// Keys the programs look up knowing the catalogue may lack them, with the reason.
const std::map<std::string, std::string> kOptionalKeys = {
    {"APPLICATION_NAME", "a catalogue may rename the program; without it each program uses its own name, "
                         "which the one English catalogue of the editor and the reader cannot give"},
};

TEST(CatalogueKeys, ScannerFindsKeysInLookupsTablesAndMenuHelp)
{
    const fs::path folder = fs::temp_directory_path() / ("zdkeys" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "sample.cpp") << R"(
        // "COMMENT_ONLY" is not looked up
        const char* const kTable[] = {"TABLE_ONE", "TABLE_TWO"};
        auto a = Tr("DIRECT_LOOKUP"); auto w = L"WIDE_KEY";
        auto e = getenv("HOME_DIR"); auto x = EnvText("HTTPS_PROXY"); auto d = Dir("XDG_DATA_HOME");
        items.push_back(Key(ID_X, "MENU_X_ITEM"));
        const char* const rows[] = {"UNRELATED_ROW"};
        const char* const rows[] = {"HELP_ROW"};
        T(std::string(rows[i]) + "2");
        auto plain = "Not a key"; auto single = "NOUNDERSCORE"; auto other = Other("ONEWORD");
        auto kind = g_LocEngine.FindTranslation("TEXTNODE");
        auto title = zTranslate("TITLE");
    )";
    std::multimap<std::string, Use> keys;
    ScanFile(folder / "sample.cpp", keys);
    fs::remove_all(folder);
    std::set<std::string> found;
    for (const auto& k : keys)
        found.insert(k.first);
    EXPECT_EQ(found,
              (std::set<std::string>{"TABLE_ONE", "TABLE_TWO", "DIRECT_LOOKUP", "WIDE_KEY", "MENU_X_ITEM",
                                     "MENU_X_ITEM2", "UNRELATED_ROW", "HELP_ROW", "HELP_ROW2", "TEXTNODE", "TITLE"}));
}

TEST(CatalogueKeys, ScannerFindsCatalogueTextsUsedAsFormats)
{
    const fs::path folder = fs::temp_directory_path() / ("zdformats" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "sample.cpp") << R"(
        auto a = zStrFormat(zTranslate("KEY_ONE").c_str(), x);
        auto b = wxString::Format(wxString(zTranslate("KEY_TWO")), y);
        auto c = wxString::Format(
            zTranslate("KEY_THREE"), z);
        moLog(g_LocEngine.FindTranslation("KEY_FOUR").c_str(), 1);
        // zStrFormat(zTranslate("IN_A_COMMENT"), x);
        auto fine = zTranslateWith("KEY_FIVE", x);
        auto also = wxString::Format("%s: %d", zTranslate("KEY_SIX"), 3);
        auto plain = zStrFormat(L"%ls", zTranslate("KEY_SEVEN").c_str());
    )";
    const std::vector<Use> uses = FormatsFromCatalogue(folder / "sample.cpp");
    fs::remove_all(folder);
    std::vector<int> lines;
    for (const Use& u : uses)
        lines.push_back(u.line);
    EXPECT_EQ(lines, (std::vector<int>{2, 3, 4, 6}));
}

TEST(CatalogueKeys, NoCatalogueTextIsUsedAsAFormat)
{
    std::string found;
    for (const fs::path& file : SourcesOfThePrograms())
        for (const Use& u : FormatsFromCatalogue(file))
            found += "  " + u.file + ":" + std::to_string(u.line) + "\n";
    EXPECT_TRUE(found.empty()) << "catalogue texts used as formats (replace \"%s\" with zTranslateWith instead):\n"
                               << found;
}

TEST(CatalogueKeys, EveryKeyTheProgramsLookUpHasAnEnglishText)
{
    zcLocalisationEngine english;
    ASSERT_TRUE(english.LoadLocStrings(zFromUTF8((kSourceRoot / "data/Catalogs/English.lang").string()), true, true));
    EXPECT_TRUE(english.GetLoadErrors().empty()) << "the English catalogue has malformed lines";

    const std::multimap<std::string, Use> keys = KeysOfThePrograms();
    ASSERT_GT(keys.size(), 100u) << "the scan did not reach the source in " << kSourceRoot;
    std::string missing;
    for (auto it = keys.begin(); it != keys.end(); it = keys.upper_bound(it->first)) {
        const std::wstring text = english.FindTranslation(it->first);
        if (kOptionalKeys.count(it->first) || (english.HasKey(it->first.c_str()) && !text.empty()))
            continue;
        missing += "  " + it->first + " (" + it->second.file + ":" + std::to_string(it->second.line) + ")\n";
    }
    EXPECT_TRUE(missing.empty()) << "keys missing (or without text) in data/Catalogs/English.lang:\n" << missing;

    for (const auto& [key, reason] : kOptionalKeys)
        EXPECT_TRUE(keys.count(key)) << key << " is no longer looked up; drop it from the optional keys";
}

} // namespace
