#include "platform/configstore.h"

#include "platform/knownfolders.h"

#include <wx/fileconf.h>
#include <wx/mstream.h>
#include <wx/string.h>

#include "quendle/base/log.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

wxConfigBase* g_pConfig = nullptr;

namespace {

wxString ToWx(const std::wstring& s) { return wxString(s.c_str()); }

// The store's file, whose switches also read from the words a person types by hand ("true",
// "off", ...) as the document properties do; any other number than 0 is on. The program itself
// writes 1 and 0. Saved by replacing the file in one rename, never by the toolkit's own save,
// which removes the file before renaming its temporary one into place: of two instances saving at
// once, one failed, and its error box held the program at exit.
class zcConfigFile : public wxFileConfig
{
public:
    /// A store read from and saved to `file`.
    zcConfigFile(const wxString& application, const wxString& vendor, const fs::path& file)
        : wxFileConfig(application, vendor, wxString::FromUTF8(file.c_str()), wxString(), wxCONFIG_USE_LOCAL_FILE,
                       wxConvUTF8),
          m_File(file)
    {
        DisableAutoSave();  // the base's destructor would save in its own way
        Text(m_sSaved);     // what was read needs no saving until it changes
    }
    /// A store in memory only, read from `in`.
    zcConfigFile(wxInputStream& in) : wxFileConfig(in, wxConvUTF8) { DisableAutoSave(); }
    ~zcConfigFile() override { Flush(); }

    bool Flush(bool = false) override
    {
        if (m_File.empty())
            return true;
        std::string text;
        if (!Text(text))
            return false;
        if (text == m_sSaved)
            return true;
        const bool ok = zWriteFileAtomic(m_File.wstring(), text, 0600);
        if (!ok) {
            moLogError("Configuration: %s could not be saved: %s", m_File.c_str(), std::strerror(errno));
            return false;
        }
        m_sSaved = std::move(text);
        return true;
    }

protected:
    bool DoReadBool(const wxString& key, bool* pb) const override
    {
        wxString text;
        if (!DoReadString(key, &text))
            return false;
        return zParseSwitchText(text.ToStdWstring(), *pb);
    }

private:
    // The store as it would be saved now.
    bool Text(std::string& text)
    {
        wxMemoryOutputStream out;
        if (!Save(out, wxConvUTF8))
            return false;
        text.resize(out.GetSize());
        out.CopyTo(text.data(), text.size());
        return true;
    }
    fs::path m_File;
    std::string m_sSaved;  // the text last read or written
};

// Creates every missing level of the folder with mode 0700; true when the folder exists after.
bool EnsurePrivateFolder(const fs::path& folder)
{
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        if (!fs::exists(partial, ec))
            ::mkdir(partial.c_str(), 0700);
    }
    return fs::is_directory(folder, ec);
}

// A group header's name ("[a/b]" gives "a/b"), as the store's reader finds it: the text after the
// first "[" of a line (after blanks) up to the first "]" that no backslash escapes. False for
// other lines.
bool GroupName(const std::string& line, std::string& name)
{
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '[')
        return false;
    for (size_t j = i + 1; j < line.size(); ++j) {
        if (line[j] == '\\') {
            ++j;
            continue;
        }
        if (line[j] == ']') {
            name = line.substr(i + 1, j - i - 1);
            return true;
        }
    }
    return false;
}

// An entry line's key (the text before "=", blanks trimmed); empty for other lines.
std::string EntryKey(const std::string& line)
{
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#' || line[first] == ';')
        return {};
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return {};
    const size_t last = line.find_last_not_of(" \t", eq == 0 ? 0 : eq - 1);
    return last == std::string::npos || last < first ? std::string() : line.substr(first, last - first + 1);
}

} // namespace

fs::path zGetConfigStoreFile(const std::wstring& vendor, const std::wstring& application)
{
    fs::path base = zGetUserConfigFolder();
    if (base.empty())
        return {};
    wxString v = ToWx(vendor), a = ToWx(application);
    return base / fs::path(v.utf8_string()) / fs::path((a + ".conf").utf8_string());
}

std::string zJoinRepeatedConfigGroups(const std::string& text)
{
    struct SGroup
    {
        std::string sHeader;
        std::vector<std::string> asLines;
    };
    std::vector<std::string> lead;  // lines before the first group
    std::vector<SGroup> groups;     // in order of first appearance
    std::map<std::string, size_t> index;
    bool repeated = false;
    SGroup* current = nullptr;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(at, next - at);
        at = next;
        std::string name;
        if (GroupName(line, name)) {
            auto [it, fresh] = index.emplace(name, groups.size());
            if (fresh)
                groups.push_back({line, {}});
            else
                repeated = true;
            current = &groups[it->second];
            continue;
        }
        (current ? current->asLines : lead).push_back(std::move(line));
    }
    if (!repeated)
        return text;
    std::string out;
    for (const std::string& line : lead)
        out += line;
    for (SGroup& group : groups) {
        if (!out.empty() && out.back() != '\n')
            out += '\n';
        out += group.sHeader;
        // A repeated key keeps its last line.
        std::map<std::string, size_t> lastOf;
        for (size_t i = 0; i < group.asLines.size(); ++i)
            if (std::string key = EntryKey(group.asLines[i]); !key.empty())
                lastOf[key] = i;
        for (size_t i = 0; i < group.asLines.size(); ++i) {
            const std::string key = EntryKey(group.asLines[i]);
            if (!key.empty() && lastOf[key] != i)
                continue;
            if (!out.empty() && out.back() != '\n')
                out += '\n';
            out += group.asLines[i];
        }
    }
    return out;
}

std::unique_ptr<wxConfigBase> zOpenConfigStore(const std::wstring& vendor, const std::wstring& application)
{
    fs::path file = zGetConfigStoreFile(vendor, application);
    bool onDisk = !file.empty() && EnsurePrivateFolder(file.parent_path());
    std::unique_ptr<zcConfigFile> cfg;
    if (onDisk) {
        // A group written twice (by hand, or by joining two files) is joined first.
        std::string text;
        if (zReadFileBytes(file.wstring(), text)) {
            const std::string joined = zJoinRepeatedConfigGroups(text);
            if (joined != text) {
                zWriteFileAtomic(file.wstring(), joined, 0600);
            }
        }
        cfg = std::make_unique<zcConfigFile>(ToWx(application), ToWx(vendor), file);
        cfg->SetUmask(0077);
    } else {
        // An empty stream gives a store with no file behind it; Flush then has nowhere to write.
        wxMemoryInputStream empty("", 0);
        cfg = std::make_unique<zcConfigFile>(empty);
    }
    cfg->SetExpandEnvVars(false);
    cfg->SetRecordDefaults(false);
    return cfg;
}

void zConfigInit(const std::wstring& vendor, const std::wstring& application)
{
    zConfigDone();
    g_pConfig = zOpenConfigStore(vendor, application).release();
}

void zConfigDone()
{
    if (g_pConfig) {
        g_pConfig->Flush();
        delete g_pConfig;
        g_pConfig = nullptr;
    }
}
