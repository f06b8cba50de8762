/*
 * Runs a private headless LibreOffice and a Python driver as two child processes, and exchanges
 * single JSON lines with the driver. Start picks a unique pipe name and copies the profile, then
 * Launch starts the office, starts the driver on the same pipe and waits for its ready line. The
 * document methods build a request with Json and hand it to Ask, which blocks for the reply.
 * Restart keeps the pipe name and the profile copy, while Stop deletes the copy.
 */
#include "liveoffice.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "platform/childprocess.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace zdtest {

namespace {

constexpr int kDriverLimitMs = 60000;

// The newline at the end marks the end of the request; line breaks inside a text are escaped by
// the JSON writer, so a request stays one line. Null `cells` leaves the key out, while an empty
// map still writes an empty object.
std::string Json(const std::map<std::string, std::wstring>& strings, const std::map<std::string, int>& numbers,
                 const std::map<std::string, std::wstring>* cells = nullptr)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    for (const auto& [k, v] : strings) {
        w.Key(k.c_str());
        w.String(zToUTF8(v));
    }
    for (const auto& [k, v] : numbers) {
        w.Key(k.c_str());
        w.Int(v);
    }
    if (cells) {
        w.Key("cells");
        w.StartObject();
        for (const auto& [k, v] : *cells) {
            w.Key(k.c_str());
            w.String(zToUTF8(v));
        }
        w.EndObject();
    }
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace

// Works in two steps: the links in /proc/<pid>/fd give the inodes of the process's sockets, then
// /proc/net/unix gives the path for each inode. The sets drop duplicates and sort the result.
std::vector<std::string> zOfficeSocketPaths(pid_t pid)
{
    std::set<std::string> inodes;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path("/proc") / std::to_string(pid) / "fd", ec), end; !ec && it != end;
         it.increment(ec)) {
        // Kept apart from `ec`, which ends the loop: a descriptor closed between listing and
        // reading is just skipped.
        std::error_code lec;
        const std::string target = fs::read_symlink(it->path(), lec).string();
        // "socket:[12345]" has 14 characters, so substr(8, 14 - 9) yields "12345".
        if (!lec && target.rfind("socket:[", 0) == 0 && target.back() == ']')
            inodes.insert(target.substr(8, target.size() - 9));
    }
    const std::string prefix = (fs::temp_directory_path() / ("OSL_PIPE_" + std::to_string(::getuid()) + "_")).string();
    std::set<std::string> paths;
    std::ifstream table("/proc/net/unix");
    std::string row;
    std::getline(table, row);  // the header
    while (std::getline(table, row)) {
        std::istringstream fields(row);
        std::string num, refs, protocol, flags, type, state, inode, path;
        // A socket without a path has no eighth field, so the extraction fails and its row is
        // skipped.
        if (fields >> num >> refs >> protocol >> flags >> type >> state >> inode >> path && inodes.count(inode) &&
            path.rfind(prefix, 0) == 0)
            paths.insert(path);
    }
    return {paths.begin(), paths.end()};
}

CLiveOffice::CLiveOffice()
    : m_pOffice(std::make_unique<zcChildProcess>()), m_pDriver(std::make_unique<zcChildProcess>())
{
}

CLiveOffice::~CLiveOffice()
{
    Stop();
}

pid_t CLiveOffice::OfficePid() const
{
    return m_pOffice->GetPid();
}

bool CLiveOffice::Start(std::string& error)
{
    const char* profile = std::getenv("ZD_OFFICE_PROFILE");
    if (!profile || !fs::exists(fs::path(profile) / "user")) {
        error = "no LibreOffice profile (ZD_OFFICE_PROFILE, made by the fixture zd_office_profile)";
        return false;
    }
    // The PID separates test programs running at once, the counter separates instances within one
    // program.
    static std::atomic<int> counter{0};
    const std::string name = "zdtest-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    m_sPipe = zFromUTF8(name);
    m_sProfile = (fs::temp_directory_path() / (name + "-profile")).string();
    std::error_code ec;
    // Clears a leftover folder of the same name, as a reused PID could meet; the copy below then
    // sets `ec` anew.
    fs::remove_all(m_sProfile, ec);
    fs::copy(profile, m_sProfile, fs::copy_options::recursive, ec);
    if (ec) {
        error = "cannot copy the profile: " + ec.message();
        return false;
    }
    return Launch(error);
}

// Needs a successful Start before it and no Stop since, because Launch uses the stored pipe name
// and the profile copy.
bool CLiveOffice::Restart(std::string& error)
{
    m_pDriver->Kill();
    KillOffice();
    return Launch(error);
}

// When the driver fails to start or connect, the office started before it keeps running until
// Stop, Restart or the destructor ends it.
bool CLiveOffice::Launch(std::string& error)
{
    const std::string name = zToUTF8(m_sPipe);
    if (!m_pOffice->Start({"/usr/lib/libreoffice/program/soffice.bin", "-env:UserInstallation=file://" + m_sProfile,
                           "--headless", "--norestore", "--nologo", "--nodefault", "--nolockcheck",
                           "--accept=pipe,name=" + name + ";urp;"},
                          error))
        return false;
    if (!m_pDriver->Start({"/usr/bin/python3", std::string(ZD_SOURCE_DIR) + "/tests/platform/liveoffice/officedriver.py",
                           name},
                          error))
        return false;
    std::string line;
    // A timeout, a closed output and a line without "ready" all count as a failed connection; the
    // driver's error text goes into the message.
    if (m_pDriver->ReadLine(line, kDriverLimitMs) != zcChildProcess::zREAD_LINE || line.find("ready") == std::string::npos) {
        error = "the driver did not connect: " + line + m_pDriver->GetErrorText();
        return false;
    }
    return true;
}

void CLiveOffice::KillOffice()
{
    // A killed LibreOffice leaves its pipes' socket files behind: the accept pipe and the one
    // its profile's instance listens on.
    std::vector<std::string> sockets;
    // The paths must be collected before the kill, since the /proc entries they are read from go
    // away with the process.
    if (m_pOffice->IsRunning())
        sockets = zOfficeSocketPaths(m_pOffice->GetPid());
    m_pOffice->Kill();
    std::error_code ec;
    // This path is built from the name alone, so the accept pipe's file is removed even when the
    // office had already ended and `sockets` is empty.
    fs::remove(fs::temp_directory_path() / ("OSL_PIPE_" + std::to_string(::getuid()) + "_" + zToUTF8(m_sPipe)), ec);
    for (const std::string& path : sockets)
        fs::remove(path, ec);
}

// May be called again, as the destructor does after an explicit Stop: the cleared path skips the
// removal. The folder goes last, when the office no longer writes to it.
void CLiveOffice::Stop()
{
    m_pDriver->Kill();
    KillOffice();
    if (!m_sProfile.empty()) {
        std::error_code ec;
        fs::remove_all(m_sProfile, ec);
        m_sProfile.clear();
    }
}

// Succeeds only on a reply with "ok" true. Writing and reading each have their own limit, so a
// call can block for up to twice kDriverLimitMs. `text` and `type` keep their old values on
// failure or when the reply lacks them.
bool CLiveOffice::Ask(const std::string& request, std::wstring* text, std::wstring* type)
{
    if (!m_pDriver->Write(request, kDriverLimitMs))
        return false;
    std::string line;
    if (m_pDriver->ReadLine(line, kDriverLimitMs) != zcChildProcess::zREAD_LINE)
        return false;
    rapidjson::Document d;
    d.Parse(line.c_str());
    // The order matters: rapidjson may only be asked for a member of an object, and for a bool of
    // a bool value.
    if (d.HasParseError() || !d.IsObject() || !d.HasMember("ok") || !d["ok"].IsBool() || !d["ok"].GetBool()) {
        std::fprintf(stderr, "driver: %s\n", line.c_str());
        return false;
    }
    if (text && d.HasMember("text") && d["text"].IsString())
        *text = zFromUTF8(d["text"].GetString());
    if (type && d.HasMember("type") && d["type"].IsString())
        *type = zFromUTF8(d["type"].GetString());
    return true;
}

bool CLiveOffice::Writer(const std::wstring& text, int cursor, int select)
{
    return Ask(Json({{"do", L"writer"}, {"text", text}}, {{"cursor", cursor}, {"select", select}}));
}

bool CLiveOffice::Place(int cursor, int select)
{
    return Ask(Json({{"do", L"place"}}, {{"cursor", cursor}, {"select", select}}));
}

bool CLiveOffice::Insert(const std::wstring& text, int at)
{
    return Ask(Json({{"do", L"insert"}, {"text", text}}, {{"at", at}}));
}

bool CLiveOffice::TableCell(const std::wstring& text, int cursor)
{
    return Ask(Json({{"do", L"table"}, {"text", text}}, {{"cursor", cursor}}));
}

// A failed request gives an empty string, the same as an empty document.
std::wstring CLiveOffice::WriterText()
{
    std::wstring text;
    Ask(Json({{"do", L"writertext"}}, {}), &text);
    return text;
}

bool CLiveOffice::Calc(const std::map<std::string, std::wstring>& cells, const std::string& active)
{
    return Ask(Json({{"do", L"calc"}, {"active", zFromUTF8(active)}}, {}, &cells));
}

std::wstring CLiveOffice::Cell(const std::string& name, std::wstring* type)
{
    std::wstring text;
    Ask(Json({{"do", L"cell"}, {"cell", zFromUTF8(name)}}, {}), &text, type);
    return text;
}

bool CLiveOffice::CloseAll()
{
    return Ask(Json({{"do", L"closeall"}}, {}));
}

}  // namespace zdtest
