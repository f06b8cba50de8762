#pragma once
// What database tests need: an SQLite file connection, and a fresh database on the run's
// PostgreSQL test server (or the reason it could not start, for GTEST_SKIP).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "platform/odbc/dbconnection.h"
#include "quendle/text/utf.h"

namespace zdtest {

/// The state folder of the run's server: the folder of the odbc.ini the fixture wrote.
inline std::filesystem::path PgStateDir()
{
    const char* ini = std::getenv("ODBCINI");
    return ini ? std::filesystem::path(ini).parent_path() : std::filesystem::path();
}

/// The server's settings (PGTEST_PORT, PGTEST_DIR, PGTEST_BIN), or why there is none.
inline bool PgServer(std::map<std::string, std::string>& env, std::string& whyNot)
{
    const std::filesystem::path state = PgStateDir();
    if (state.empty()) {
        whyNot = "ODBCINI is not set (run through ctest)";
        return false;
    }
    std::ifstream failed(state / "failed");
    if (failed) {
        std::getline(failed, whyNot);
        return false;
    }
    std::ifstream in(state / "env");
    if (!in) {
        whyNot = "the test server was not started";
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            env[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return env.count("PGTEST_PORT") > 0;
}

/// Runs SQL through psql as the server's superuser (outside any transaction); its output.
inline std::string Psql(const std::string& database, const std::string& sql, bool* ok = nullptr)
{
    std::map<std::string, std::string> env;
    std::string why;
    if (!PgServer(env, why)) {
        if (ok)
            *ok = false;
        return {};
    }
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("zdpsql" + std::to_string(std::random_device{}()) + ".sql");
    { std::ofstream(file) << sql; }
    const std::string command = "psql -X -q -A -t -v ON_ERROR_STOP=1 -h 127.0.0.1 -p " + env["PGTEST_PORT"] +
                                " -U postgres -d " + database + " -f " + file.string() + " 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0)
            out.append(buffer, n);
        const int rc = pclose(p);
        if (ok)
            *ok = rc == 0;
    } else if (ok) {
        *ok = false;
    }
    std::filesystem::remove(file);
    return out;
}

/// A new empty database on the test server and the connect info for it: 1 made, 0 no server
/// (the reason in `whyNot`), -1 the server refused (the reason in `whyNot`).
inline int NewPgDatabase(zsDbConnectInfo& info, std::string& name, std::string& whyNot)
{
    std::map<std::string, std::string> env;
    if (!PgServer(env, whyNot))
        return 0;
    static std::mt19937 rng{std::random_device{}()};
    name = "t" + std::to_string(rng() % 1000000000u);
    bool ok = false;
    const std::string out = Psql("postgres", "CREATE DATABASE " + name + ";", &ok);
    if (!ok) {
        whyNot = "CREATE DATABASE failed: " + out;
        return -1;
    }
    info = zsDbConnectInfo{};
    info.sConnectionText = zFromUTF8("DRIVER={PostgreSQL Unicode};Servername=127.0.0.1;Port=" + env["PGTEST_PORT"] +
                                     ";Database=" + name + ";Username=postgres;UseServerSidePrepare=1");
    return 1;
}

/// The connect info of an SQLite file (DSN-less); a writer waits up to two seconds for another.
inline zsDbConnectInfo SqliteInfo(const std::filesystem::path& file)
{
    zsDbConnectInfo info;
    info.sConnectionText = zFromUTF8("DRIVER=SQLite3;Database=" + file.string() + ";Timeout=2000");
    return info;
}

/// A fresh temporary folder, removed by the destructor.
struct TempDir
{
    std::filesystem::path path;
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zddbtestXXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace zdtest

/// Skips the test with the reason when the PostgreSQL test server could not start.
#define ZD_PG_DATABASE_OR_SKIP(info, name)                                                      \
    do {                                                                                        \
        std::string whyNot_;                                                                    \
        const int made_ = zdtest::NewPgDatabase(info, name, whyNot_);                           \
        if (made_ == 0)                                                                         \
            GTEST_SKIP() << "PostgreSQL test server could not start: " << whyNot_;              \
        ASSERT_EQ(made_, 1) << whyNot_;                                                         \
    } while (0)
