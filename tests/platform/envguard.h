/*
 * Gives tests a scratch folder and temporary environment changes, both undone by destructors, so
 * cleanup also happens when an ASSERT leaves a test early.
 */
#pragma once
// Test helpers: a private temporary folder and environment variables restored after each test.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <stdlib.h>

class ScopedEnv
{
public:
    ~ScopedEnv()
    {
        // A variable that was unset before is removed again, not left as an empty string.
        for (auto& [name, old] : m_saved) {
            if (old)
                setenv(name.c_str(), old->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const std::string& value)
    {
        Remember(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name)
    {
        Remember(name);
        unsetenv(name.c_str());
    }

private:
    void Remember(const std::string& name)
    {
        // Only the first change is remembered. Setting a variable twice would otherwise save the
        // test's own value as the one to restore.
        if (m_saved.count(name))
            return;
        const char* v = std::getenv(name.c_str());
        m_saved[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> m_saved;
};

class TempFolder
{
public:
    TempFolder()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zdplatXXXXXX").string();
        // mkdtemp fills in the template in place. If it fails, the path stays empty.
        if (mkdtemp(tmpl.data()))
            m_path = tmpl;
    }
    ~TempFolder()
    {
        std::error_code ec;
        // The error_code form reports failure without throwing, as a destructor must not throw.
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
