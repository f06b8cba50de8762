// The script functions that reach the application and the system, through the generated package:
// their edge cases as a table, the refusal of every registration the generator lists for scripts
// stored in documents, downloads from a local server compared with curl, file lists compared with
// find, MIME types compared with Python's table, the desktop opener's argument and the fake file.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Shared/editing/structure.h"
#include "Shared/testdata/testdata.h"
#include "quendle/base/log.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/mime.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"
#include "scripting/runtime/binding.h"

// Declared at global scope because inside the unnamed namespace it would name a different function
// and fail to link.
int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

namespace fs = std::filesystem;

// Lets EvalInDocument get past the question of trust, so that a refusal seen there comes from the
// limits on document scripts and not from an untrusted document.
bool TrustEverything(zcDocument*)
{
    return true;
}

// A file that cannot be opened gives "".
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The command's standard output.
std::string Capture(const std::string& command)
{
    std::string out;
    // popen hands the command to a shell, so text from a test has to go through Quoted first. A
    // command that cannot be started gives "", and the exit status is not looked at.
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

std::string Quoted(const std::string& text)
{
    std::string out = "'";
    // Inside single quotes only the quote itself is special: it closes the string, adds an escaped
    // quote and opens the string again. a'b becomes 'a'\''b'.
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Gives each test a fresh Lua state with the generated package in it and a folder of its own. Eval
// runs a chunk as the application would, EvalInDocument runs it under the limits for document
// scripts, and Global reads what an earlier Eval left in a global variable.
class AppFunctions : public ::testing::Test
{
protected:
    fs::path m_Dir;

    void SetUp() override
    {
        m_Dir = fs::temp_directory_path() / ("appfunctions-" + std::to_string(::getpid()));
        fs::create_directories(m_Dir);
        // The state has to exist before the lock and g_pLua are used, and the runtime is opened
        // before the package registers its functions in it.
        ASSERT_TRUE(zLuaInit());
        zcLuaLock lock;
        ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
        zLuaOpenPackageCore_Zedra(g_pLua);
    }
    void TearDown() override
    {
        // EvalInDocument sets the callback and leaves it set, so it is taken back here and does
        // not reach the next test.
        zSetDocumentTrustCallback(nullptr);
        zLuaDone();
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not end the test run.
        std::error_code ignored;
        fs::remove_all(m_Dir, ignored);
    }

    // Runs the chunk; its results in order, each through tostring, joined by "|"; or
    // "error: <message>".
    static std::string Eval(const std::string& chunk)
    {
        zcLuaLock lock;
        lua_State* L = g_pLua;
        // Everything above this mark belongs to the chunk. Both ways out reset the stack to it, so
        // repeated calls leave nothing behind.
        const int top = lua_gettop(L);
        // On failure one error value is on top of the stack. It need not be a string, and
        // lua_tostring then gives null, which is shown as "?".
        if (luaL_loadstring(L, chunk.c_str()) != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
            std::string error = "error: " + std::string(lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
            lua_settop(L, top);
            return error;
        }
        std::string out;
        // The results lie from top + 1 to the current top. "return 1, nil, 'a'" gives "1|nil|a",
        // and a chunk without results gives "".
        for (int i = top + 1; i <= lua_gettop(L); ++i) {
            if (i > top + 1)
                out += "|";
            size_t n = 0;
            // luaL_tolstring pushes its string, so it is popped in each round: otherwise the
            // loop's upper bound would grow and the strings would be taken for results. The length
            // is passed on, which keeps zero bytes.
            const char* s = luaL_tolstring(L, i, &n);
            out.append(s, n);
            lua_pop(L, 1);
        }
        lua_settop(L, top);
        return out;
    }
    // The bytes of a string global.
    static std::string Global(const char* name)
    {
        zcLuaLock lock;
        lua_getglobal(g_pLua, name);
        size_t n = 0;
        // The pointer is good only while the value is on the stack, so the bytes are copied before
        // the pop. Using the length keeps any zero bytes.
        const char* s = lua_tolstring(g_pLua, -1, &n);
        std::string out = s ? std::string(s, n) : std::string("<not a string>");
        lua_pop(g_pLua, 1);
        return out;
    }
    // The chunk run as a script stored in a trusted document: "ok: <result>" or "error: <text>".
    static std::string EvalInDocument(const std::string& chunk)
    {
        zSetDocumentTrustCallback(TrustEverything);
        zcDocument doc;
        std::wstring result;
        // The script is entered through its function "main", so a chunk passed in has to define
        // one. Each call has a new document.
        const int rc = zLuaRunDocumentScript(&doc, zFromUTF8(chunk), result, "main", {});
        return (rc == zLUA_OK ? "ok: " : "error: ") + zToUTF8(result);
    }
};

// One row of the edge case table.
struct Case
{
    const char* chunk;
    std::string expected;  // "error: <part of the message>" or the exact results
};

TEST_F(AppFunctions, EdgeCasesGiveTheirResultsAndRefusals)
{
    // Some expected values come from the C++ functions themselves, so those rows check that the
    // script gets the same answer as native code.
    const Case cases[] = {
        {"return zGetAttrDefaultTypeString(ATTRDEF_MAX)", "?"},
        {"return zGetAttrDefaultTypeString(ATTRDEF_MAX + 5)", "?"},
        {"return zGetAttrDefaultTypeString(-1)", "?"},
        {"return zGetAttrDefaultTypeString(ATTRDEF_VALUE)", zToUTF8(zGetAttrDefaultTypeString(ATTRDEF_VALUE))},
        {"return zGetOSVersion() == OS_LINUX", "true"},
        {"return zGetTypeName(zTYPE_STRING), zGetMetatypeName(zMETATYPE_UNSPECIFIED)",
         zToUTF8(zGetTypeName(zTYPE_STRING)) + "|" + zToUTF8(zGetMetatypeName(zMETATYPE_UNSPECIFIED))},
        {"return zIsSpecialElement(1)", zIsSpecialElement(1) ? "true" : "false"},
        {"return zGetMIMEType('a/b.png')", "image/png|a/b.png"},
        {"return zGetMIMETypeFromExtension('pdf')", "application/pdf|pdf"},
        {"return zGetURLFromFilename(nil)", zGetURLFromFilename(L"")},
        // the recursion flag is required in both forms
        {"return zFindAllFiles('/tmp', '*')", "error: error in function 'zFindAllFiles'."},
        {"return zFindAllFiles(vector_wxString_(), '/tmp', '*')", "error: error in function 'zFindAllFiles'."},
        // maxWords below minWords is refused, not answered with a shorter sentence
        {"return zGenFakeSentence(3, 2, true)", "error: zGenFakeSentence: maxWords must not be below minWords"},
        {"return zGenFakeSentenceRandomLanguage(5, 1, false)",
         "error: zGenFakeSentenceRandomLanguage: maxWords must not be below minWords"},
        {"return zGenFakeSentence(-1, 2, true)", "error: zGenFakeSentence: minWords must not be negative"},
        {"return #zGenFakeWord() > 0, #zGenFakeWord(nil) > 0, #zGenFakeWord('el') > 0", "true|true|true"},
        // only http and https are fetched: nothing else reaches the client
        {"return zGetURL('file:///etc/passwd')", "error: zGetURL: only http and https addresses can be fetched"},
        {"return zGetURL('FTP://127.0.0.1/')", "error: zGetURL: only http and https addresses can be fetched"},
        {"return zGetURL('/etc/passwd')", "error: zGetURL: only http and https addresses can be fetched"},
        {"return zMessageBox()", "error: error in function 'zMessageBox'."},
    };
    for (const Case& c : cases) {
        const std::string got = Eval(c.chunk);
        // rfind with position 0 tests whether the text starts with "error: ", and substr(7) drops
        // those seven characters. Only the message is then looked for, anywhere in the result,
        // because Lua may put the position of the error in front of it.
        if (c.expected.rfind("error: ", 0) == 0)
            EXPECT_NE(got.find(c.expected.substr(7)), std::string::npos) << c.chunk << "\n  gave: " << got;
        else
            EXPECT_EQ(got, c.expected) << c.chunk;
    }
}

TEST_F(AppFunctions, AFakeSentenceOfThreeWordsHasThreeWordsAndACapital)
{
    // A fixed seed makes the fifty sentences the same in every run.
    zSeedTestData(7);
    for (int i = 0; i < 50; ++i) {
        // The second result of gsub is the number of replacements, and with the pattern %S+ that
        // is the number of words. The sentence itself is returned last, only for the failure
        // message.
        const std::string got = Eval("local s = zGenFakeSentence(3, 3, true) local _, n = s:gsub('%S+', '') "
                                     "return n, s:sub(1, 1):match('%u') ~= nil, s");
        // "3|true|" has seven characters, and the comparison stops before the sentence.
        EXPECT_EQ(got.substr(0, 7), "3|true|") << got;
    }
}

TEST_F(AppFunctions, DocumentScriptsGetTheRefusalOfEveryListedRegistration)
{
    // The list has one registration per line, either a plain function or class.method. Empty
    // lines, lines starting with "#" and repeated names are skipped.
    std::ifstream in(ZD_DOCSCRIPTS);
    ASSERT_TRUE(in) << ZD_DOCSCRIPTS;
    std::set<std::string> listed;
    std::vector<std::string> windowFamily;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || !listed.insert(line).second)
            continue;
        // reachable here unless it lives in a window family (those are checked in the programs)
        if (Eval("return " + line + " ~= nil") != "true") {
            // A dotted name whose class is absent makes the chunk fail instead of returning false.
            // Either answer differs from "true", so both end here.
            windowFamily.push_back(line);
            continue;
        }
        // Called without arguments on purpose: the refusal has to come before the arguments are
        // checked, or the message would be about them.
        const std::string got = EvalInDocument("function main() return " + line + "() end");
        // For a name like "A.b" the message is expected to name "b", and for a name without a dot
        // the whole line.
        const size_t dot = line.find('.');
        const std::string name = line.substr(dot == std::string::npos ? 0 : dot + 1);
        // a class the document's environment does not show at all is as unreachable
        const bool refused =
            got.find(name + " is not available to scripts stored in documents") != std::string::npos ||
            (dot != std::string::npos && got.find("(global '" + line.substr(0, dot) + "')") != std::string::npos);
        // The result must also start with "error: ", so a script that merely returned the refusal
        // as text would not pass.
        EXPECT_TRUE(refused && got.rfind("error: ", 0) == 0) << line << " gave " << got;
    }
    // what reaches the network, starts programs, lists or writes files, or processes events
    for (const char* name :
         {"zShellExecute", "zWebSearch", "zWebImageSearch", "zCURLInit", "zCURLDone", "zGetURL", "zFindAllFiles",
          "zGetDropboxPath", "zLoadBitmap", "zCreateFakeRandomFile", "zDoCommand", "zExecJavascript", "zHTMLPopup",
          "zStressTestsStart", "zStressTestsStop", "zStressTests_AddProgrammedAction", "zFakeIdleProcessMessageLoop"})
        EXPECT_TRUE(listed.count(name)) << name << " is missing from " << ZD_DOCSCRIPTS;
    // the harmless ones stay available
    EXPECT_EQ(EvalInDocument("function main() return zGetMIMETypeFromExtension('png') end"), "ok: image/png");
    // The skipped names are printed, so a run shows which registrations were not tested here.
    std::string names;
    for (const std::string& n : windowFamily)
        names += " " + n;
    std::cout << "registrations of the window families (checked in the programs):" << names << "\n";
}

TEST_F(AppFunctions, TheOpenerGetsTheFileAsOneExactArgument)
{
    const fs::path bin = m_Dir / "bin", record = m_Dir / "opened.txt";
    fs::create_directories(bin);
    {
        std::ofstream opener(bin / "xdg-open");
        // One write per call: the detached openers run side by side and append to one file.
        opener << "#!/bin/sh\nline=''\nfor a in \"$@\"; do line=\"$line[$a]\"; done\nprintf '%s\\n' \"$line\" >> '"
               << record.string() << "'\n";
    }
    // Without the execute permission the PATH search would pass over the script.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // Copied into a string because setenv may invalidate the pointer that getenv gave.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    // A shell would split this name at the spaces and the semicolon and would run the touch,
    // leaving a file "x" that the last check looks for.
    const std::string file = "/tmp/a b; $(touch x) \xc3\xa9.txt";
    struct Call
    {
        // results is what Eval gives. recorded is the opener's line with each argument in
        // brackets; left empty on a call that returns true, it stands for "[/tmp/x.txt][page 2]".
        std::string chunk, results, recorded;
    };
    // Lua's long brackets take the file name without any escaping. An empty second argument must
    // not reach the opener as an extra one, and the calls that return false must leave no line at
    // all.
    const Call calls[] = {
        {"return zShellExecute([[" + file + "]])", "true|" + file, "[" + file + "]"},
        {"return zShellExecute([[" + file + "]], '')", "true|" + file + "|", "[" + file + "]"},
        {"return zShellExecute('/tmp/x.txt', 'page 2')", "true|/tmp/x.txt|page 2", ""},
        {"return zShellExecute('/tmp/x.txt', '--option')", "false|/tmp/x.txt|--option", ""},
        {"return zShellExecute('-x')", "false|-x", ""},
        {"return zShellExecute('')", "false|", ""},
    };
    std::vector<std::string> expected;
    for (const Call& c : calls) {
        EXPECT_EQ(Eval(c.chunk), c.results) << c.chunk;
        if (c.results.rfind("true", 0) == 0)
            expected.push_back(c.recorded.empty() ? "[/tmp/x.txt][page 2]" : c.recorded);
    }
    // the opener runs detached: wait (bounded) for its lines
    std::vector<std::string> lines;
    // At most 12000 rounds of 10 ms, about two minutes. The record is read anew each time, and the
    // wait ends as soon as the expected number of lines is there.
    for (int i = 0; i < 12000 && lines.size() < expected.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lines.clear();
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    setenv("PATH", oldPath.c_str(), 1);
    // The openers may finish in any order, so both sides are sorted.
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(fs::exists("x")) << "a file name went through a shell";
}

// python's http.server on the fixture folder, with two redirects added (server.py).
class LocalServer
{
public:
    // Starts the server as a child process and reads its first output line, which carries the
    // port. On failure the port stays 0, which the test checks before its first request.
    explicit LocalServer(const fs::path& folder)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0) {
            // The child's standard output becomes the pipe. execl returns only when it fails, and
            // _exit then ends the child without running the exit handlers or flushing the buffers
            // copied from the test process.
            dup2(out[1], 1);
            close(out[0]);
            execl(ZD_SYSTEM_PYTHON3, ZD_SYSTEM_PYTHON3, ZD_APP_DATA "/server.py", folder.c_str(), nullptr);
            _exit(127);
        }
        // The parent has to close its copy of the writing end, or the read below would never see
        // the end of the stream if the child died without printing a line.
        close(out[1]);
        std::string line;
        char c;
        // Blocks until the line is complete, so no address is built before the server has reported
        // its port.
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line.push_back(c);
        close(out[0]);
        // An empty line or one without a number gives 0.
        m_Port = atoi(line.c_str());
    }
    ~LocalServer()
    {
        // The test on the process ID matters: kill with -1 would signal every process the user may
        // signal. waitpid then collects the child so that no zombie remains.
        if (m_Pid > 0) {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }
    int Port() const { return m_Port; }

private:
    pid_t m_Pid = -1;
    int m_Port = 0;
};

// Header lines without the Date line (the two requests may fall into different seconds).
std::vector<std::string> WithoutDate(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind("Date:", 0) != 0)
            out.push_back(l);
    return out;
}

// Each line keeps its line break, so "a\nb" gives "a\n" and "b". The header comparison, the file
// lists and the arithmetic on Python's lines all count on that.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        out.push_back(text.substr(start, end - start));
        start = end;
    }
    return out;
}

TEST_F(AppFunctions, DownloadsFromALocalServerEqualTheServedBytesAndCurlsHeaders)
{
    const fs::path site = m_Dir / "site";
    fs::create_directories(site);
    // The text has characters of two, three and four bytes in UTF-8, so a conversion on the way to
    // the script would show.
    const std::string page =
        "<!DOCTYPE html><html><meta charset=\"utf-8\"><p>\xce\xbb\xe1\xbd\xb9\xce\xb3\xce\xbf\xcf\x82 "
        "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x8c\xb4</p></html>\n";
    // The temporary stream is destroyed at the end of the statement, so the file is complete
    // before the server starts.
    std::ofstream(site / "page.html", std::ios::binary) << page;
    // The length is given because a string built from the bare literal would end at the zero byte.
    const std::string zero("abc\0def", 7);
    std::ofstream(site / "zero.bin", std::ios::binary) << zero;
    LocalServer server(site);
    ASSERT_GT(server.Port(), 0);
    ASSERT_EQ(Eval("return zCURLInit()"), "true");

    struct Fetch
    {
        std::string path, body;
    };
    // body is what the script should receive, which for two of the rows is not what the address
    // serves directly.
    const Fetch fetches[] = {
        {"/page.html", page},
        {"/zero.bin", "abc"},  // the body up to its first zero byte
        {"/redirect", page},   // a redirect to an http address is followed
        {"/tofile", ""},       // a redirect to a file address is not
    };
    for (const Fetch& f : fetches) {
        const std::string url = server.URL(f.path);
        // headers, body and url are globals on purpose, as the calls below read them from separate
        // chunks. The address returned is the one asked for, also after a redirect.
        EXPECT_EQ(Eval("headers = vector_string_() body, url = zGetURL('" + url + "', headers) return url"), url);
        EXPECT_EQ(Global("body"), f.body) << f.path;
        std::vector<std::string> ours;
        // stoi throws if the chunk gave an error text instead of a number. The vector is indexed
        // from 0, unlike a Lua table.
        const int n = std::stoi(Eval("return headers:size()"));
        for (int i = 0; i < n; ++i)
            ours.push_back(Eval("return headers[" + std::to_string(i) + "]"));
        // curl gets the same rules, following redirects and accepting only http and https. "-D -"
        // sends the headers of each response to standard output while the body is thrown away, so
        // the output is a pure list of header lines.
        const std::string curl =
            Capture(std::string(ZD_CURL) + " -s -L --proto =http,https --proto-redir =http,https -D - -o /dev/null " +
                    Quoted(url));
        EXPECT_EQ(WithoutDate(ours), WithoutDate(Lines(curl))) << f.path;
    }
    // body still holds the result of the last row, /tofile. "root:" is how a system's password
    // file usually begins, so it would show that the redirect to a file had been followed.
    EXPECT_EQ(Global("body").find("root:"), std::string::npos);
    // the redirects' cookie header reached the script's list but not the log
    EXPECT_EQ(zcLog::GetRecentLines(2000).find("secret-cookie-value"), std::string::npos);
    // without a header list: the body only
    EXPECT_EQ(Eval("local b, u = zGetURL('" + server.URL("/zero.bin") + "') return #b, u"),
              "3|" + server.URL("/zero.bin"));
    // Ends what zCURLInit began, before TearDown closes the Lua state.
    Eval("zCURLDone()");
}

TEST_F(AppFunctions, FileListsEqualFind)
{
    // The tree covers nested folders, names in several scripts, an upper-case extension and a
    // hidden file, and find decides which of them belong in each list.
    const fs::path tree = m_Dir / "tree";
    for (const char* dir : {"", "sub \xc3\xa9", "sub \xc3\xa9/\xce\xb1\xce\xb2", "\xd7\xa2\xd7\x91"})
        fs::create_directories(tree / fs::u8path(dir));
    for (const char* file : {"a.txt", "B.TXT", "z\xc3\xa9.txt", "sub \xc3\xa9/one.txt",
                             "sub \xc3\xa9/\xce\xb1\xce\xb2/deep \xf0\x9f\x8c\xb4.txt",
                             "sub \xc3\xa9/\xce\xb1\xce\xb2/deep.xml", "\xd7\xa2\xd7\x91/\xd7\xa9.txt", ".hidden.txt"})
        std::ofstream(tree / fs::u8path(file)) << "x";
    // lua is the call under test and find the command that has to give the same files.
    struct Listing
    {
        std::string lua, find;
    };
    const std::string t = tree.string();
    const Listing listings[] = {
        {"zFindAllFiles([[" + t + "]], '*', true)", "find " + Quoted(t) + " -type f"},
        {"zFindAllFiles([[" + t + "]], '*', false)", "find " + Quoted(t) + " -maxdepth 1 -type f"},
        {"zFindAllFiles([[" + t + "]], '*.txt', true)", "find " + Quoted(t) + " -type f -name '*.txt'"},
        {"zFindAllFiles(list, [[" + t + "]], '*.xml', true)", "find " + Quoted(t) + " -type f -name '*.xml'"},
    };
    for (const Listing& l : listings) {
        // The chunk serves both forms. Without a list argument the first result is a new list,
        // which replaces the global one. In the filled form the first result is the folder's name,
        // so list stays the one that was passed in and filled.
        const std::string got = Eval("list = vector_wxString_() local r = " + l.lua + " if r and r ~= [[" + t +
                                     "]] then list = r end "
                                     "local t = {} for i = 0, list:size() - 1 do t[#t + 1] = list[i] end "
                                     "table.sort(t) return table.concat(t, '\\n') .. '\\n'");
        std::vector<std::string> found = Lines(Capture(l.find));
        // Neither side promises an order, so both are sorted. The lines still end in their breaks,
        // which matches the break the chunk adds after the last name.
        std::sort(found.begin(), found.end());
        std::string expected;
        for (const std::string& f : found)
            expected += f;
        EXPECT_EQ(got, expected) << l.lua;
    }
    // the filled form returns the folder and the mask only
    EXPECT_EQ(Eval("return select('#', zFindAllFiles(vector_wxString_(), [[" + t + "]], '*', true))"), "2");
    // This form returns one more value than the filled one, because the new list comes back as
    // well.
    EXPECT_EQ(Eval("return select('#', zFindAllFiles([[" + t + "]], '*', true))"), "3");
}

TEST_F(AppFunctions, MIMETypesOfFiftyExtensionsAgreeWithPythonsTable)
{
    const std::vector<std::string> extensions = {
        "7z",  "aac",  "avi", "bmp",  "css", "csv", "doc",  "docx", "eps",  "epub", "flac", "gif", "gz",
        "htm", "html", "ico", "jpeg", "jpg", "js",  "json", "m4a",  "mkv",  "mov",  "mp3",  "mp4", "mpeg",
        "mpg", "odt",  "oga", "ogg",  "ogv", "pdf", "png",  "ppt",  "pptx", "ps",   "rar",  "rss", "rtf",
        "svg", "tar",  "tif", "tiff", "txt", "wav", "webm", "webp", "wma",  "wmv",  "xyz"};
    // Keeps the count in the test's name true when the table is edited.
    ASSERT_EQ(extensions.size(), 50u);
    // where our table and the system's differ, and why (the system's table reads "-" for none)
    const std::map<std::string, std::string> known = {
        {"gz", "application/x-gzip / -"},                    // the system's table names .gz an encoding, no type
        {"ico", "image/x-icon / image/vnd.microsoft.icon"},  // the older name, which browsers take
        {"ogg", "application/ogg / audio/ogg"},              // ours: any Ogg stream, not only sound
        {"rar", "application/x-rar-compressed / application/vnd.rar"},
        {"rss", "application/rss+xml / application/x-rss+xml"},
        {"wav", "audio/wav / audio/x-wav"},
        {"xyz", "application/unknown / chemical/x-xyz"},  // ours names no chemistry formats
    };
    std::string args;
    for (const std::string& e : extensions)
        args += " " + e;
    const std::vector<std::string> python =
        Lines(Capture(std::string(ZD_SYSTEM_PYTHON3) + " " ZD_APP_DATA "/mimetypes_of.py" + args));
    // The loop indexes both lists together, so a missing line has to stop the test here.
    ASSERT_EQ(python.size(), extensions.size());
    // Unlisted differences are gathered in the form of the table above, so one run shows them all
    // and a line can be copied over.
    std::string differences;
    for (size_t i = 0; i < extensions.size(); ++i) {
        const std::string& e = extensions[i];
        // A line is the extension, one separator, the type and a line break. "png image/png\n" has
        // 14 characters, and taking 14 - 3 - 2 = 9 from position 4 gives "image/png".
        const std::string theirs = python[i].substr(e.size() + 1, python[i].size() - e.size() - 2);
        // The outer parentheses in the chunk cut the function's two results to the first, the
        // type.
        const std::string ours = Eval("return (zGetMIMETypeFromExtension('" + e + "'))");
        // A listed extension must still give exactly the recorded pair, so a row that has gone out
        // of date fails too.
        const auto k = known.find(e);
        if (k != known.end())
            EXPECT_EQ(ours + " / " + theirs, k->second) << e;
        else if (ours != theirs)
            differences += "  {\"" + e + "\", \"" + ours + " / " + theirs + "\"},\n";
    }
    EXPECT_EQ(differences, "") << "differences not listed (ours / the system's):\n" << differences;
}

TEST_F(AppFunctions, LogLinesAndABreakpointWithoutADebuggerReturn)
{
    // "went on" can come back only if the breakpoint returned and the chunk ran to its end.
    EXPECT_EQ(Eval("zLuaLog('a line from a script') zLuaBreakpoint('stop here') return 'went on'"), "went on");
    const std::string log = zcLog::GetRecentLines(20);
    EXPECT_NE(log.find("LUA: a line from a script"), std::string::npos) << log;
    EXPECT_NE(log.find("LuaBreakpoint: stop here"), std::string::npos) << log;
}

TEST_F(AppFunctions, AMessageBoxFromAnotherThreadBecomesAVisibleWarning)
{
    // The worker can call Eval because it is static and takes the Lua lock itself. The main thread
    // must not hold that lock here, or the join would wait for ever. The join also puts the
    // warning in the log before it is read.
    std::thread worker([] { Eval("zMessageBox('from a worker thread', 'Caption')"); });
    worker.join();
    EXPECT_NE(zcLog::GetRecentLines(50).find("zMessageBox (not on the GUI thread): from a worker thread"),
              std::string::npos)
        << zcLog::GetRecentLines(10);
}

TEST_F(AppFunctions, AFakeFileReplacesTheTargetWholeThroughARename)
{
    const fs::path target = m_Dir / "fake.txt", link = m_Dir / "earlier.txt";
    std::ofstream(target) << "earlier text\n";
    // The second name points to the same file data. If the target were rewritten in place, the new
    // text would show under this name as well.
    fs::create_hard_link(target, link);
    zSeedTestData(3);
    EXPECT_EQ(Eval("return zCreateFakeRandomFile([[" + target.string() + "]], true, 20)"), "true|" + target.string());
    // written beside and renamed into place: the earlier file is left whole, not rewritten
    EXPECT_EQ(ReadBytes(link), "earlier text\n");
    // A count of 1 means the target is now a different file and only earlier.txt still holds the
    // old one.
    EXPECT_EQ(fs::hard_link_count(target), 1u);
    // a bound of 0 lines: at most one line, no failure
    for (int i = 0; i < 20; ++i) {
        // Repeated because the content is random, so one run would not show that the bound holds.
        EXPECT_EQ(Eval("return zCreateFakeRandomFile([[" + target.string() + "]], true, 0)"),
                  "true|" + target.string());
        const std::string text = ReadBytes(target);
        EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
    // a folder that does not exist: false, and no stray file beside
    EXPECT_EQ(Eval("return zCreateFakeRandomFile([[" + (m_Dir / "none" / "x.txt").string() + "]])"),
              "false|" + (m_Dir / "none" / "x.txt").string());
    // Only regular files directly in the folder are counted, so a temporary file left behind by
    // any of the calls would make it three.
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(m_Dir))
        entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 2u) << "only the target and the earlier file";
}

}  // namespace
