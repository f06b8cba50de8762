/*
 * Supplies the default behaviour of a storage driver, so that a driver overrides just the slots it
 * supports. By default, opening, reading a dictionary and saving answer failure, while the lock
 * and check-out requests are granted, as suits a source with a single user. LoadAll gathers the
 * entries that IsNodeLoaded reports as absent and passes them to LoadEntries, which calls
 * LoadEntry for each; a lazily loading driver can step in at any of these points. The load and
 * save error lists share one mutex, which does not cover the document pointer, the credentials or
 * the progress receiver.
 */
#include "quendle/io/io.h"

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"

#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/mediafolder.h"
#include "quendle/text/utf.h"

namespace {

// Overwrites the characters before the string is released, so that a password does not linger
// in freed memory.
void WipeString(std::wstring& s)
{
    // Writing through a volatile pointer keeps the compiler from dropping these stores as dead,
    // since nothing reads the characters again before clear().
    volatile wchar_t* p = s.data();
    for (size_t i = 0; i < s.size(); ++i)
        p[i] = L'\0';
    s.clear();
}

}  // namespace

zcIO::zcIO() = default;

zcIO::~zcIO()
{
    // The strings' own destructors would free their buffers without overwriting them.
    ClearAuthCredentials();
}

int zcIO::OpenDatasource(const std::wstring&) { return -1; }
int zcIO::PrepareLoad(bool) { return 1; }
void zcIO::FinishLoad() {}
std::wstring zcIO::GetDatasource() const { return {}; }
std::wstring zcIO::GetRelativeRoot() { return {}; }
int zcIO::LoadMerge(int& progress, std::wstring&)
{
    // Progress is reported as complete even though the result is a failure; the negative result
    // also ends a caller's loop that repeats while the answer is positive.
    progress = 100;
    return -1;
}
bool zcIO::CanRestore() { return false; }
zcEntry* zcIO::Restore(zcEntry*) { return nullptr; }
void zcIO::ClearRestoreInfo() {}
bool zcIO::CanOptimiseIndexes() { return false; }
bool zcIO::OptimiseIndexes() { return false; }
bool zcIO::CanModifyDTDWithoutLocking() { return true; }
int zcIO::GetMaximumEntriesAllowedInMemory() { return 0; }
int zcIO::LoadDictionary(int& progress, std::wstring&)
{
    progress = 100;
    return -1;
}
int zcIO::LoadDictionaryPartial(int& progress, std::wstring& status)
{
    // A virtual call, so a driver that overrides only LoadDictionary serves partial loads with its
    // full load.
    return LoadDictionary(progress, status);
}
int zcIO::Save(std::vector<zcEntry*>&) { return -1; }
int zcIO::ExportDictionary(const std::wstring&, const SExportOptions&, zcProgress*) { return -1; }
int zcIO::SaveAs(const std::wstring&, zcProgress*) { return -1; }
void zcIO::SetDoc(zcDocument* doc) { m_pDoc = doc; }
void zcIO::AttachDoc(zcDocument* doc) { m_pDoc = doc; }
void zcIO::DetachDoc() { m_pDoc = nullptr; }
// With this default LoadAll collects nothing and returns true without calling LoadEntries.
bool zcIO::IsNodeLoaded(uint32_t) { return true; }
bool zcIO::IOUpdate() { return true; }
bool zcIO::SupportsIOUpdate() { return false; }
void zcIO::GetCheckoutStatus(zcNode*, zcCheckout* checkout)
{
    // The caller's record is reset, so it cannot keep values from an earlier query; a null record
    // is accepted.
    if (checkout)
        *checkout = zcCheckout{};
}
bool zcIO::RequestCheckout(zcNode*, zcCheckout*, zeChangedStatus* status)
{
    if (status)
        *status = CHANGEDSTATUS_NONE;
    return true;
}
int zcIO::GetNumCheckouts() { return 0; }
bool zcIO::ReleaseAllCheckouts() { return true; }
bool zcIO::RequestDocLock() { return true; }
bool zcIO::RequestDocUnlock() { return true; }
bool zcIO::CheckDocLock() { return true; }
bool zcIO::LoadEntry(zcNode*, bool& invalidated, bool)
{
    invalidated = false;
    return true;
}
void zcIO::GetIOStatusInfo(std::map<std::wstring, std::wstring>&) {}
bool zcIO::LoadAll(zcLanguage* section, bool showProgress, zcNode* keep, bool& cancelled, bool& invalidated)
{
    cancelled = false;
    invalidated = false;
    if (!m_pDoc)
        return true;
    std::vector<zcNode*> entries;
    // Only gathers, without loading anything, because a load may make entry pointers stale while
    // the section is still being walked. A null section ends the loop at once, and null entries
    // are skipped.
    const auto collect = [&](zcLanguage* language) {
        for (int e = 0; language && e < language->GetNumEntries(); ++e)
            if (zcEntry* entry = language->GetEntry(e); entry && !IsNodeLoaded(entry->GetID()))
                entries.push_back(entry);
    };
    if (section)
        collect(section);
    else
        for (int s = 0; s < m_pDoc->GetNumSections(); ++s)
            collect(m_pDoc->GetSection(static_cast<unsigned>(s)));
    // Returning here also keeps a driver's LoadEntries from showing progress for an empty list.
    if (entries.empty())
        return true;
    return LoadEntries(entries, showProgress, keep, cancelled, invalidated, true);
}
// Goes on after a failed entry, so one bad entry does not keep the rest from loading. With three
// entries where the second fails and the third invalidates pointers, all three are tried and the
// result is false with invalidated true. This default shows no progress and never reports a
// cancel.
bool zcIO::LoadEntries(const std::vector<zcNode*>& entries, bool, zcNode*, bool& cancelled,
                       bool& invalidated, bool)
{
    cancelled = false;
    invalidated = false;
    bool ok = true;
    for (zcNode* entry : entries) {
        if (!entry)
            continue;
        // A separate flag for each entry is needed because LoadEntry overwrites its argument;
        // passing invalidated itself would let a later false erase an earlier true.
        bool inv = false;
        if (!LoadEntry(entry, inv, true))
            ok = false;
        invalidated = invalidated || inv;
    }
    return ok;
}
int zcIO::Search(const std::wstring&, std::vector<uint32_t>&) { return -1; }
bool zcIO::CopyUnloadedEntriesHolding(const std::wstring&, bool, const std::vector<uint32_t>&,
                                      std::vector<zcEntry*>& copies)
{
    copies.clear();
    return true;
}
bool zcIO::ProcessUserIdle(const zcDateTime&, zcNode*) { return true; }
int zcIO::GetNumLabelSets() { return 0; }
std::wstring zcIO::GetLabelSetName(int) { return {}; }
void zcIO::GetLabelSetList(std::vector<std::wstring>&) {}
void zcIO::GetSortMethodList(std::vector<std::wstring>&) {}
bool zcIO::ChangeSortMethod(int, const std::wstring&) { return false; }
std::wstring zcIO::GetPatchAddress() { return {}; }
void zcIO::GetClickableAttributes(std::vector<std::wstring>&) {}

void zcIO::SetAuthCredentials(const std::wstring& user, const std::wstring& password)
{
    // Wiped before assigning, since assignment may free the old buffer or leave the tail of a
    // longer password in it. The arguments must therefore not refer to the stored strings, as the
    // results of GetAuthUser and GetAuthPassword do.
    ClearAuthCredentials();
    m_sAuthUser = user;
    m_sAuthPassword = password;
}

void zcIO::ClearAuthCredentials()
{
    WipeString(m_sAuthUser);
    WipeString(m_sAuthPassword);
}

bool zcIO::UpdateProgress(const std::wstring& text)
{
    if (!m_pInterfaceProgress)
        return true;
    try {
        return m_pInterfaceProgress->ICallMethod("UpdateProgress", {text});
    } catch (...) {
        // An exception from the receiver counts as "go on": a failing progress display must not
        // abort a load, and drivers rely on nothing being thrown here.
        return true;
    }
}

void zcIO::AddLoadError(const char* utf8Text)
{
    // Converted before the lock is taken, so other threads reporting errors do not wait for the
    // conversion.
    std::wstring text = moFromUTF8(utf8Text);
    std::lock_guard<std::mutex> lock(m_mutexErrors);
    m_asLoadErrors.push_back(std::move(text));
}

void zcIO::AddLoadErrorW(const wchar_t* text)
{
    std::lock_guard<std::mutex> lock(m_mutexErrors);
    // A null text is stored as an empty one, so the error still counts in GetNumLoadErrors.
    m_asLoadErrors.emplace_back(text ? text : L"");
}

int zcIO::GetNumLoadErrors() const
{
    std::lock_guard<std::mutex> lock(m_mutexErrors);
    return static_cast<int>(m_asLoadErrors.size());
}

const wchar_t* zcIO::GetLoadError(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutexErrors);
    if (index < 0 || static_cast<size_t>(index) >= m_asLoadErrors.size())
        return nullptr;
    return m_asLoadErrors[static_cast<size_t>(index)].c_str();
}

void zcIO::ClearLoadErrors()
{
    std::lock_guard<std::mutex> lock(m_mutexErrors);
    m_asLoadErrors.clear();
}

void zcIO::AddSaveError(const char* utf8Text, uint32_t nodeID)
{
    std::wstring text = moFromUTF8(utf8Text);
    std::lock_guard<std::mutex> lock(m_mutexErrors);
    m_aSaveErrors.emplace_back(std::move(text), nodeID);
}

void zcIO::AddSaveErrorW(const wchar_t* text, uint32_t nodeID)
{
    std::lock_guard<std::mutex> lock(m_mutexErrors);
    m_aSaveErrors.emplace_back(text ? text : L"", nodeID);
}

int zcIO::GetNumSaveErrors() const
{
    std::lock_guard<std::mutex> lock(m_mutexErrors);
    return static_cast<int>(m_aSaveErrors.size());
}

std::pair<std::wstring, uint32_t> zcIO::GetSaveError(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutexErrors);
    if (index < 0 || static_cast<size_t>(index) >= m_aSaveErrors.size())
        return {};
    // Copied while the lock is held, so the result stays valid when the list changes later, unlike
    // the pointer from GetLoadError.
    return m_aSaveErrors[static_cast<size_t>(index)];
}

void zcIO::ClearSaveErrors()
{
    std::lock_guard<std::mutex> lock(m_mutexErrors);
    m_aSaveErrors.clear();
}

std::wstring zDocumentSoundPath(const zcDictionary* dict)
{
    if (!dict)
        return std::wstring();
    zcDocument* doc = dict->GetDoc();
    // Without a document, an application object or a driver for the document, io is null and
    // zMediaFolder receives an empty root.
    zcIO* io = doc && zApp() ? zApp()->GetDocIO(doc) : nullptr;
    return zMediaFolder(io ? io->GetRelativeRoot() : std::wstring(), dict->GetSoundPathL());
}

