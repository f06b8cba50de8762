#pragma once
// The generated dictionary of the database benchmarks, written once per run into an SQLite file.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/database/odbc.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/text/utf.h"

namespace zdbench {

constexpr int kEntries = 100000;

/// Entries with `senses` senses of text each; every tenth refers to the next one.
inline std::unique_ptr<zcDocument> MakeDocument(int entries, int senses = 2)
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    doc->CreateDefaultZedraDTD();
    doc->SetupDefaultSorting();
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->Create(L"Bench", L"English", 0, L"French", 0, L"", L"bench");
    std::vector<zcEntry*> made;
    for (int i = 0; i < entries; ++i) {
        auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign((L"word" + std::to_wstring(i)).c_str());
        for (int s = 0; s < senses; ++s) {
            zcNode* sense = doc->AllocateElementByID(ELEMID_SENSE);
            sense->AddChildLast(doc->AllocateTextNodeWithValue(L"a sense of word " + std::to_wstring(i)));
            e->AddChildLast(sense);
        }
        dict->GetLanguage(0)->InsertEntry(e);
        made.push_back(e);
    }
    for (size_t i = 0; i + 1 < made.size(); i += 10) {
        auto* refs = static_cast<zcReferences*>(doc->AllocateElementByID(ELEMID_REFERENCES));
        made[i]->AddChildLast(refs);
        refs->AddRefEntry(made[i + 1]->GetID(), 0);
    }
    return doc;
}

inline double Seconds(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The folder of this run's files, removed when the process that made it exits (not by the
/// children it forks).
inline const std::filesystem::path& RunFolder()
{
    struct Folder
    {
        // The owner first: the path is made from it (members start in this order).
        pid_t owner = getpid();
        std::filesystem::path path;
        Folder() : path(std::filesystem::temp_directory_path() / ("zdloadbench" + std::to_string(owner)))
        {
            std::filesystem::remove_all(path);
            std::filesystem::create_directories(path);
        }
        ~Folder()
        {
            std::error_code ec;
            if (getpid() == owner)
                std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder dir;
    return dir.path;
}

/// The SQLite database of kEntries entries under the prefix "zd_", written once per run; empty
/// when it could not be written.
inline const std::filesystem::path& Database()
{
    static const std::filesystem::path file = [] {
        const std::filesystem::path f = RunFolder() / "d.sqlite";
        auto doc = MakeDocument(kEntries);
        zcODBC writer;
        writer.SetDoc(doc.get());
        if (writer.SaveAs(zFromUTF8(f.string()) + L"|zd_") != 1)
            return std::filesystem::path();
        return f;
    }();
    return file;
}

inline bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

/// The throwaway PostgreSQL server of the database tests, started once for the run.
class CPgServer
{
public:
    CPgServer() : m_Dir(RunFolder() / "pg")
    {
        std::filesystem::create_directories(m_Dir);
        const std::string script = ZD_PGSERVER_SCRIPT;
        RunCommand("'" + script + "' start '" + m_Dir.string() + "' > /dev/null");
        std::ifstream failed(m_Dir / "failed");
        if (failed) {
            std::getline(failed, m_sWhyNot);
            return;
        }
        std::ifstream env(m_Dir / "env");
        std::string line;
        while (std::getline(env, line))
            if (line.rfind("PGTEST_PORT=", 0) == 0)
                m_sPort = line.substr(12);
        if (m_sPort.empty())
            m_sWhyNot = "the server did not start";
        else
            ::setenv("ODBCINI", (m_Dir / "odbc.ini").c_str(), 1);
    }
    ~CPgServer()
    {
        RunCommand(std::string("'") + ZD_PGSERVER_SCRIPT + "' stop '" + m_Dir.string() + "' > /dev/null");
        std::filesystem::remove_all(m_Dir);
    }
    bool Psql(const std::string& commands) const
    {
        const std::filesystem::path file = m_Dir / "commands.sql";
        std::ofstream(file) << commands;
        return RunCommand("psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p " + m_sPort + " -U postgres -d postgres -f " +
                   file.string() + " > /dev/null");
    }
    const std::string& WhyNot() const { return m_sWhyNot; }
    const std::filesystem::path& Dir() const { return m_Dir; }

private:
    std::filesystem::path m_Dir;
    std::string m_sPort, m_sWhyNot;
};


/// The run's PostgreSQL server, started on first use.
inline const CPgServer& PgServer()
{
    static CPgServer server;
    return server;
}

/// The statement log turned into a psql script: each "?" replaced by its logged value, all in
/// one transaction. Empty when a line cannot be read back (a value holding "', ").
inline std::string ScriptFromLog(const std::filesystem::path& log)
{
    std::ifstream in(log);
    std::ostringstream out;
    out << "BEGIN;\n";
    std::string line;
    while (std::getline(in, line)) {
        const size_t status = line.rfind(" -- ");
        if (status == std::string::npos || line.compare(status, std::string::npos, " -- ok") != 0)
            return {};
        line.erase(status);
        std::string sql = line, values;
        if (const size_t at = line.find(" -- "); at != std::string::npos) {
            sql = line.substr(0, at);
            values = line.substr(at + 4);
        }
        std::vector<std::string> params;
        for (size_t at = 0; at < values.size();) {
            size_t end;
            if (values[at] == '\'') {
                end = values.find("', ", at + 1);
                end = end == std::string::npos ? values.size() : end + 1;
            } else {
                end = values.find(", ", at);
                end = end == std::string::npos ? values.size() : end;
            }
            std::string value = values.substr(at, end - at);
            if (!value.empty() && value[0] != '\'' && value.find(':') != std::string::npos)
                value = "'" + value + "'";  // a timestamp
            params.push_back(value);
            at = end + 2;
        }
        std::string statement;
        size_t next = 0;
        for (char c : sql) {
            if (c == '?' && next < params.size())
                statement += params[next++];
            else
                statement += c;
        }
        if (next != params.size())
            return {};
        out << statement << ";\n";
    }
    out << "COMMIT;\n";
    return out.str();
}

/// Runs the script with psql against the run's server; its time, or a negative value on failure.
inline double PsqlSeconds(const std::string& script)
{
    const std::filesystem::path file = RunFolder() / "replay.sql";
    std::ofstream(file) << script;
    bool ok = false;
    const double t = Seconds([&] { ok = PgServer().Psql(std::string("\\i ") + file.string() + "\n"); });
    return ok ? t : -1;
}

}  // namespace zdbench
