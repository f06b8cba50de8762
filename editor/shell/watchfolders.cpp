/*
 * Turns a timer tick into file imports for one open document. Each tick rereads the settings from
 * the document's properties and adds up time; when the interval is reached, the user's
 * confirmation is checked, the folders are listed, and the files that pass the filters are merged
 * one after another through a hook. The outcome decides whether a file is moved, deleted or left,
 * and files left behind are remembered with size and time so that they are not imported twice.
 * Confirmations are compared as fingerprint text, kept in the configuration store for documents
 * with a data source and in the manager for others.
 */
#include "editor/shell/watchfolders.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <wx/config.h>

#include "platform/configstore.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace
{

const wchar_t* const kGroup = L"WatchFolders";
const wchar_t* const kConfirmedGroup = L"/WatchFolders/Confirmed";
// A file written to more recently than this may still be growing; it waits for the next scan.
constexpr auto kSettleTime = std::chrono::seconds(2);

// Settings and hooks use wide strings while the file system calls here take UTF-8 paths; P and W
// are the two directions of that conversion.
fs::path P(const std::wstring& w) { return fs::path(zToUTF8(w)); }
std::wstring W(const fs::path& p) { return zFromUTF8(p.string()); }

// The non-empty, trimmed items of a ";"-separated setting.
std::vector<std::wstring> ListSetting(const std::wstring& text)
{
    std::vector<std::wstring> out;
    for (const std::wstring& part : zStrSplit(text, L";")) {
        std::wstring item = zStrTrimmed(part);
        if (!item.empty())
            out.push_back(std::move(item));
    }
    return out;
}

// Callers must test `ec` before using the result, since after an error the signature is only
// partly filled. The time is a raw tick count, good for equality tests only.
WatchFolderManager::zsFileSig Signature(const fs::path& p, std::error_code& ec)
{
    WatchFolderManager::zsFileSig sig;
    sig.nSize = fs::file_size(p, ec);
    if (ec)
        return sig;
    sig.nTime = fs::last_write_time(p, ec).time_since_epoch().count();
    return sig;
}

// Moves a file into a folder under its own name, never replacing a file that is there.
bool MoveNoOverwrite(const fs::path& file, const std::wstring& folder)
{
    const fs::path target = P(folder) / file.filename();
    // link() fails when the target name exists, whereas a rename would replace that file. Such a
    // failure is not among the error codes accepted below, so it ends in false with both files
    // untouched.
    if (::link(file.c_str(), target.c_str()) == 0)
    {
        // If the old name cannot be removed, the new link is taken away again, so a failed move
        // does not leave the file in both folders.
        if (::unlink(file.c_str()) == 0)
            return true;
        ::unlink(target.c_str());
        return false;
    }
    // Other file systems or ones without hard links: copy without replacing, then remove.
    if (errno != EXDEV && errno != EPERM && errno != EOPNOTSUPP && errno != ENOTSUP)
        return false;
    std::error_code ec;
    // With copy_options::none an existing target is an error, which keeps the no-replace rule on
    // this path too.
    if (!fs::copy_file(file, target, fs::copy_options::none, ec))
        return false;
    if (!fs::remove(file, ec))
    {
        fs::remove(target, ec);
        return false;
    }
    return true;
}

// The result becomes part of a stored configuration key, so changing the constants or the byte
// order would make earlier confirmations impossible to find.
uint64_t Fnv1a(const std::string& s)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// The document key is hashed because it can be a path, and its slashes would be read as group
// separators by the configuration store. "D", 16 hex digits and the terminator take 18 of the 32
// characters.
wxString ConfigKey(const std::wstring& docKey)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "D%016llx", (unsigned long long)Fnv1a(zToUTF8(docKey)));
    return wxString(kConfirmedGroup) + "/" + buf;
}

// Asks (or recalls) whether the document may use these settings.
bool Confirmed(WatchFolderManager* m, zcDocument* doc, const zsWatchFolderSettings& s)
{
    const std::wstring key = zWatchFolderDocumentKey(doc);
    const std::wstring fp = zWatchFolderFingerprint(s);
    // A "#" key is built from a stamp that means something in this process only, so its
    // confirmation is kept in memory and not written to the store.
    const bool persistent = key.empty() || key[0] != L'#';
    // A missing confirmation reads as an empty string, which cannot equal a fingerprint because
    // those begin with "folders=". Changed settings give another fingerprint, so an old consent
    // does not cover them.
    if (persistent ? zWatchFolderStoredConfirmation(key) == fp : m->m_Confirmed[key] == fp)
        return true;
    // Without this test the question would come back at every scan. Only the same settings stay
    // refused; altered ones are asked about again.
    if (m->m_Refused[key] == fp)
        return false;
    if (zApp()->GetNoUserInteraction() || !m->m_Hooks.fnConfirm)
    {
        moLog(L"WATCHFOLDER: the folders of this document are not confirmed; not watching");
        m->m_Refused[key] = fp;
        return false;
    }
    if (!m->m_Hooks.fnConfirm(s))
    {
        m->m_Refused[key] = fp;
        return false;
    }
    if (persistent)
        zWatchFolderStoreConfirmation(key, fp);
    else
        m->m_Confirmed[key] = fp;
    return true;
}

}  // namespace

bool zReadWatchFolderSettings(const zcProperties* props, zsWatchFolderSettings& out)
{
    // Reset first, so a false return does not leave values from an earlier call in `out`.
    out = zsWatchFolderSettings();
    if (!props)
        return false;
    out.aFolders = ListSetting(props->GetString(kGroup, L"WatchFolders", L""));
    if (out.aFolders.empty())
        return false;
    out.aMasks = ListSetting(props->GetString(kGroup, L"ImportFileTypes", L""));
    if (out.aMasks.empty())
        return false;
    const uint32_t interval = (uint32_t)props->GetInt(kGroup, L"CheckIntervalMilliseconds", 20000);
    // A setting of 200 becomes 1000. Update divides by this value, so it must not be zero.
    out.nCheckIntervalMs = interval < 1000 ? 1000 : interval;
    out.bIgnoreFilesAlreadyImported = props->GetBool(kGroup, L"IgnoreFilesAlreadyImported", true);
    out.sImportedFolder = zStrTrimmed(props->GetString(kGroup, L"MoveImportedFilesToFolder", L""));
    // Without an imported folder there is nowhere to look for earlier imports, and an empty folder
    // joined with a file name would be looked up in the current directory.
    if (out.sImportedFolder.empty())
        out.bIgnoreFilesAlreadyImported = false;
    out.nOnSuccessfulImport = props->GetInt(kGroup, L"OnSuccessfulImport", 0);
    out.sFailedFolder = zStrTrimmed(props->GetString(kGroup, L"MoveFailedFilesToFolder", L""));
    out.bAutoSave = props->GetBool(kGroup, L"AutoSave", true);
    return true;
}

// For the folder /in, the mask *.txt, no target folders and the defaults, this gives
// "folders=/in;|masks=*.txt;|imported=|action=0|failed=|autosave=1". Stored confirmations are
// compared with this text as a whole, so any change to its format makes users confirm again. The
// check interval is left out, so changing it does not bring the question back.
std::wstring zWatchFolderFingerprint(const zsWatchFolderSettings& s)
{
    std::wstring fp = L"folders=";
    for (const auto& f : s.aFolders)
        fp += f + L";";
    fp += L"|masks=";
    for (const auto& m : s.aMasks)
        fp += m + L";";
    fp += L"|imported=" + s.sImportedFolder + L"|action=" + std::to_wstring(s.nOnSuccessfulImport) +
          L"|failed=" + s.sFailedFolder + L"|autosave=" + (s.bAutoSave ? L"1" : L"0");
    return fp;
}

std::wstring zWatchFolderConfirmText(const zsWatchFolderSettings& s)
{
    std::wstring t = L"This document asks the editor to watch these folders and to import their files into it:\n";
    for (const auto& f : s.aFolders)
        t += L"    " + f + L"\n";
    t += L"File types:";
    for (const auto& m : s.aMasks)
        t += L" " + m;
    t += L"\n";
    // These cases mirror the ones WatchFolderManager_Update acts on after a successful merge;
    // change both together, or the user agrees to something other than what happens.
    if (s.nOnSuccessfulImport == 1)
        t += L"Imported files are DELETED.\n";
    else if (s.nOnSuccessfulImport == 0 && !s.sImportedFolder.empty())
        t += L"Imported files are moved to " + s.sImportedFolder + L".\n";
    else
        t += L"Imported files stay where they are.\n";
    if (!s.sFailedFolder.empty())
        t += L"Files that fail to import are moved to " + s.sFailedFolder + L".\n";
    if (s.bAutoSave)
        t += L"The document is saved after each import.\n";
    t += L"\nWatch these folders for this document?";
    return t;
}

bool zWatchFolderMatch(const std::wstring& pattern, const std::wstring& name)
{
    // `star` is the position of the last "*" passed and `mark` the place in the name where the
    // text after it is being tried. On a mismatch the star takes one more character and matching
    // resumes behind it. For "*.txt" and "a.txt.txt" the pattern is used up at the second dot, so
    // the star grows until it covers "a.txt" and the rest matches.
    size_t p = 0, n = 0, star = std::wstring::npos, mark = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n]))
        {
            ++p;
            ++n;
        }
        else if (p < pattern.size() && pattern[p] == L'*')
        {
            star = p++;
            mark = n;
        }
        else if (star != std::wstring::npos)
        {
            p = star + 1;
            n = ++mark;
        }
        else
            return false;
    }
    // Stars left over match nothing, so "ab*" accepts "ab".
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

WatchFolderManager* zGetWatchFolderManager()
{
    static WatchFolderManager manager;
    return &manager;
}

std::wstring zWatchFolderDocumentKey(zcDocument* doc)
{
    if (!doc)
        return L"";
    if (zcIO* io = zApp()->GetDocIO(doc))
    {
        const std::wstring source = io->GetDatasource();
        if (!source.empty())
            return source;
    }
    // A document that later gains a data source gets a different key, so its confirmation and its
    // handled files start afresh.
    return L"#" + std::to_wstring(doc->GetStamp());
}

std::wstring zWatchFolderStoredConfirmation(const std::wstring& docKey)
{
    if (!g_pConfig)
        return L"";
    wxString value;
    if (!g_pConfig->Read(ConfigKey(docKey), &value))
        return L"";
    return value.ToStdWstring();
}

void zWatchFolderStoreConfirmation(const std::wstring& docKey, const std::wstring& fingerprint)
{
    if (!g_pConfig)
        return;
    if (fingerprint.empty())
        g_pConfig->DeleteEntry(ConfigKey(docKey));
    else
        g_pConfig->Write(ConfigKey(docKey), wxString(fingerprint));
    // Written out at once, so the answer does not depend on the store being closed properly.
    g_pConfig->Flush();
}

void WatchFolderManager_Update(WatchFolderManager* manager, zcDocument* doc, uint32_t elapsedMs)
{
    if (!manager || !doc)
        return;
    zsWatchFolderSettings s;
    if (!zReadWatchFolderSettings(doc->GetProperties(), s))
        return;
    // Added in 64 bits, since two large 32-bit values could wrap and delay the scan.
    const uint64_t sum = (uint64_t)manager->m_nElapsedMs + elapsedMs;
    if (sum < s.nCheckIntervalMs)
    {
        manager->m_nElapsedMs = (uint32_t)sum;
        return;
    }
    // Keeps the remainder so that scans stay on pace: with an interval of 20000, a sum of 45000
    // leaves 5000 and causes one scan, not two.
    manager->m_nElapsedMs = (uint32_t)(sum % s.nCheckIntervalMs);

    if (!manager->m_Hooks.fnMerge)
    {
        moLog(L"WATCHFOLDER: importing into the open document is not available");
        return;
    }
    // Must come before the no-interaction mode is switched on below, because in that mode
    // Confirmed refuses without asking.
    if (!Confirmed(manager, doc, s))
        return;

    const std::wstring key = zWatchFolderDocumentKey(doc);
    auto& handled = manager->m_Handled[key];
    // Forgets files that are gone, so the list does not keep growing and a later file of the same
    // name counts as new.
    for (auto it = handled.begin(); it != handled.end();)
    {
        std::error_code ec;
        it = fs::exists(P(it->first), ec) ? std::next(it) : handled.erase(it);
    }

    const auto now = fs::file_time_type::clock::now();
    std::set<std::wstring> files;
    std::map<std::wstring, WatchFolderManager::zsFileSig> sigs;
    for (const std::wstring& folder : s.aFolders)
    {
        std::error_code ec;
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(P(folder), ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec))
                entries.push_back(it->path());
        for (const std::wstring& mask : s.aMasks)
            for (const fs::path& p : entries)
            {
                const std::wstring path = W(p), name = W(p.filename());
                // A file that fits several masks, such as a.txt with "*.txt" and "a*", is taken
                // once.
                if (!zWatchFolderMatch(mask, name) || files.count(path))
                    continue;
                moLog(L"FILE: %ls", path.c_str());
                // Only the file name is compared, so a new file with the name of one already in
                // the imported folder is skipped whatever it contains.
                if (s.bIgnoreFilesAlreadyImported && fs::exists(P(s.sImportedFolder) / p.filename(), ec))
                {
                    moLog(L"IGNORE");
                    continue;
                }
                const WatchFolderManager::zsFileSig sig = Signature(p, ec);
                if (ec)
                    continue;
                if (now - fs::last_write_time(p, ec) < kSettleTime)
                    continue;  // still being written, perhaps
                auto h = handled.find(path);
                if (h != handled.end() && h->second == sig)
                    continue;  // handled before and unchanged since
                files.insert(path);
                sigs[path] = sig;
            }
    }
    if (files.empty())
        return;

    // The previous mode is remembered and put back at the end, because the caller may already have
    // been running without interaction. Merging and saving both happen while it is on.
    const bool wasQuiet = zApp()->GetNoUserInteraction();
    zApp()->SetNoUserInteraction(true);
    bool anyImported = false;
    for (const std::wstring& path : files)
    {
        moLogN(L"WATCHFOLDER: Do file: %ls:", path.c_str());
        const int result = manager->m_Hooks.fnMerge(path);
        const fs::path p = P(path);
        // Stays true unless a move or delete succeeds, so a file whose move failed is remembered
        // like one that was left on purpose.
        bool stays = true;
        if (result > 0)
        {
            moLog(L"SUCCESS(%d,%ls)", s.nOnSuccessfulImport, s.sFailedFolder.c_str());
            anyImported = true;
            std::error_code ec;
            if (s.nOnSuccessfulImport == 0 && !s.sImportedFolder.empty())
            {
                stays = !MoveNoOverwrite(p, s.sImportedFolder);
                if (stays)
                    moLogError(L"WATCHFOLDER: could not move %ls to %ls", path.c_str(), s.sImportedFolder.c_str());
            }
            else if (s.nOnSuccessfulImport == 1)
            {
                stays = !fs::remove(p, ec);
                if (stays)
                    moLogError(L"WATCHFOLDER: could not delete %ls", path.c_str());
            }
        }
        else if (result < 0)
        {
            moLog(L"FAILED");
            if (!s.sFailedFolder.empty())
            {
                stays = !MoveNoOverwrite(p, s.sFailedFolder);
                if (stays)
                    moLogError(L"WATCHFOLDER: could not move %ls to %ls", path.c_str(), s.sFailedFolder.c_str());
            }
        }
        else
        {
            moLog(L"CANCELLED");
            continue;  // tried again at the next scan
        }
        // Stores the signature taken during the scan, not a fresh one, so a file that was changed
        // while it was being merged differs at the next scan and is imported again.
        if (stays)
            handled[path] = sigs[path];
        else
            handled.erase(path);
    }
    // One save covers the whole batch, and it is skipped when no file was imported.
    if (anyImported && s.bAutoSave && manager->m_Hooks.fnSave && !manager->m_Hooks.fnSave())
        moLogError(L"WATCHFOLDER: the document could not be saved after the import");
    zApp()->SetNoUserInteraction(wasQuiet);
}
