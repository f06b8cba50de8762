/*
 * Turns tab-separated catalogue text into an ordered list of entries with a hash index from key to
 * position, answers lookups from it and writes it back as text. A load parses the whole text into
 * a separate list and only then takes the write lock to merge it, so a lookup never sees half a
 * catalogue and a bad header changes no entry. Entries are appended or all cleared, never removed
 * singly, which keeps the stored positions right. Text lookups hold the shared lock and return
 * copies, while GetLocString takes no lock and returns a reference.
 */
#include "quendle/loc/locengine.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "quendle/base/log.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

zcLocalisationEngine g_LocEngine(true);

namespace {

constexpr const char* kHeader = "ZDLANG";
constexpr int kVersion = 1;

// Keys are printable ASCII without spaces, so that they survive any editor and never collide
// with the tab separator or the comment mark.
bool IsValidKey(std::string_view key)
{
    if (key.empty() || key[0] == '#')
        return false;
    for (unsigned char c : key)
        if (c <= 0x20 || c >= 0x7F)
            return false;
    return true;
}

// Decodes the escapes \t \n \r \\ of one field; false (with the column of the bad escape) for
// any other backslash sequence.
bool Unescape(std::string_view field, std::string& out, size_t& badColumn)
{
    out.clear();
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (i + 1 >= field.size()) {
            badColumn = i;
            return false;
        }
        switch (field[++i]) {
            case 't': out.push_back('\t'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case '\\': out.push_back('\\'); break;
            default:
                // i already stands on the character after the backslash: for ab\q it is 3, and the
                // reported column is 2.
                badColumn = i - 1;
                return false;
        }
    }
    return true;
}

// Appends to out without clearing it. It can work byte by byte because the four escaped characters
// are ASCII and never occur inside a multi-byte UTF-8 sequence.
void Escape(const std::wstring& text, std::string& out)
{
    const std::string u = zToUTF8(text);
    for (char c : u) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\\': out += "\\\\"; break;
            default: out.push_back(c);
        }
    }
}

// One accepted line, held until the merge. bHasTranslation tells a line without a third field from
// one whose third field is empty.
struct ParsedLine
{
    int nLine = 0;
    std::string sKey;
    std::wstring sOriginal;
    std::wstring sTranslation;
    bool bHasTranslation = false;
    std::vector<std::wstring> asComments;
};

}  // namespace

// The index stores positions and not pointers, so it stays right when the vector grows and moves
// its entries. The mutex guards all three containers.
struct zcLocalisationEngine::Impl
{
    mutable std::shared_mutex mutex;
    std::vector<zsLocString> entries;
    std::unordered_map<std::string, size_t> index;
    std::vector<std::wstring> asTrailingComments;

    // The caller must hold the write lock and know that the key is absent; otherwise the new entry
    // would hide the older one from lookups.
    size_t AddEntry(const std::string& key)
    {
        zsLocString e;
        e.sKey = key;
        e.sKeyW = moFromUTF8(key.c_str());
        entries.push_back(std::move(e));
        index[key] = entries.size() - 1;
        return entries.size() - 1;
    }
};

zcLocalisationEngine::zcLocalisationEngine(bool bNotify)
    : m_pImpl(std::make_unique<Impl>()), m_bNotify(bNotify)
{
}

zcLocalisationEngine::~zcLocalisationEngine() = default;

std::wstring zcLocalisationEngine::FindTranslation(const char* key) const
{
    if (!key)
        return {};
    return FindTranslation(std::string(key));
}

// Returns a copy, because the entry may change as soon as the shared lock is gone.
std::wstring zcLocalisationEngine::FindTranslation(const std::string& key) const
{
    {
        std::shared_lock lock(m_pImpl->mutex);
        auto it = m_pImpl->index.find(key);
        if (it != m_pImpl->index.end()) {
            const zsLocString& e = m_pImpl->entries[it->second];
            if (!e.sTranslation.empty())
                return e.sTranslation;
            if (!e.sOriginal.empty())
                return e.sOriginal;
        }
    }
    return zFromUTF8(key);
}

bool zcLocalisationEngine::HasKey(const char* key) const
{
    if (!key)
        return false;
    std::shared_lock lock(m_pImpl->mutex);
    return m_pImpl->index.count(key) != 0;
}

bool zcLocalisationEngine::LoadLocStrings(const std::wstring& path, bool bKeysAndOriginals,
                                          bool bBase)
{
    std::string bytes;
    if (!zReadFileBytes(path, bytes)) {
        // The list still holds the previous load's problems, since LoadLocStringsFromText, which
        // clears it, is not reached.
        m_aLoadErrors.clear();
        m_aLoadErrors.push_back({0, L"cannot read the file"});
        moLogError(L"LoadLocStrings: cannot read \"%ls\"", path.c_str());
        return false;
    }
    const bool ok = LoadLocStringsFromText(bytes, bKeysAndOriginals, bBase);
    for (const zsLocLoadError& e : m_aLoadErrors)
        moLogError(L"LoadLocStrings: \"%ls\" line %d: %ls", path.c_str(), e.nLine,
                   e.sMessage.c_str());
    if (!ok)
        return false;
    moLog(L"LoadLocStrings: \"%ls\" (%d problems)", path.c_str(),
          static_cast<int>(m_aLoadErrors.size()));
    // The write lock has been released by now, so handlers of the event can look up texts.
    if (m_bNotify)
        Evt_InterfaceLanguageChanged.Trigger(this, nullptr);
    return true;
}

bool zcLocalisationEngine::LoadLocStringsFromText(const std::string& text, bool bKeysAndOriginals,
                                                  bool bBase)
{
    m_aLoadErrors.clear();
    auto fail = [&](int line, std::wstring msg) { m_aLoadErrors.push_back({line, std::move(msg)}); };

    std::string_view rest(text);
    // A byte order mark would otherwise count as part of the header line and make the comparison
    // fail.
    if (rest.size() >= 3 && rest.substr(0, 3) == "\xEF\xBB\xBF")
        rest.remove_prefix(3);

    std::vector<ParsedLine> parsed;
    std::unordered_map<std::string, int> seen;
    std::vector<std::wstring> pendingComments;
    int lineNo = 0;
    bool headerSeen = false;
    while (!rest.empty() || lineNo == 0) {
        const size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        ++lineNo;
        // In a file with CRLF line ends the cut at \n leaves a \r, which would end up in the last
        // field.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        if (!headerSeen) {
            std::string_view h = line;
            while (!h.empty() && (h.back() == ' ' || h.back() == '\t'))
                h.remove_suffix(1);
            const std::string expected = std::string(kHeader) + " ";
            // After trimming, "ZDLANG 1" with trailing blanks passes, "ZDLANG 2" gets the version
            // message, and "ZDLANG" alone is not a catalogue.
            if (h.substr(0, expected.size()) != expected) {
                fail(lineNo, L"not a catalogue: the first line must be \"ZDLANG 1\"");
                return false;
            }
            if (h.substr(expected.size()) != std::to_string(kVersion)) {
                fail(lineNo, L"unsupported catalogue version \"" +
                                 zFromUTF8(h.substr(expected.size())) + L"\"");
                return false;
            }
            headerSeen = true;
            if (rest.empty())
                break;
            continue;
        }
        if (!zIsValidUTF8(line)) {
            fail(lineNo, L"invalid UTF-8; line skipped");
            continue;
        }
        if (line.empty() || line.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        if (line[0] == '#') {
            // Held until an entry is accepted, so comments above a skipped line go to the next
            // good entry.
            pendingComments.push_back(zFromUTF8(line.substr(1)));
            continue;
        }
        std::vector<std::string_view> fields;
        size_t start = 0;
        // Empty fields are kept: "A", two tabs and "b" give three fields with an empty original,
        // so the third field is always the translation.
        for (;;) {
            const size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
            if (tab == std::string_view::npos)
                break;
            start = tab + 1;
        }
        if (fields.size() < 2 || fields.size() > 3) {
            fail(lineNo, L"expected KEY<TAB>original<TAB>translation; line skipped");
            continue;
        }
        const std::string key(fields[0]);
        if (!IsValidKey(key)) {
            fail(lineNo, L"invalid key \"" + zFromUTF8(key) + L"\"; line skipped");
            continue;
        }
        ParsedLine p;
        p.nLine = lineNo;
        p.sKey = key;
        std::string buf;
        size_t bad = 0;
        bool escOk = true;
        for (size_t f = 1; f < fields.size() && escOk; ++f) {
            if (!Unescape(fields[f], buf, bad)) {
                escOk = false;
                break;
            }
            (f == 1 ? p.sOriginal : p.sTranslation) = zFromUTF8(buf);
        }
        if (!escOk) {
            fail(lineNo, L"unknown escape sequence in \"" + zFromUTF8(key) +
                             L"\" (only \\t \\n \\r \\\\); line skipped");
            continue;
        }
        p.bHasTranslation = fields.size() == 3;
        // Done after the escape check, so a line skipped for a bad escape does not claim its key
        // and a later good line can still supply it. Of two good lines the first wins.
        auto [it, inserted] = seen.emplace(key, lineNo);
        if (!inserted) {
            fail(lineNo, L"duplicate key \"" + zFromUTF8(key) + L"\" (first on line " +
                             std::to_wstring(it->second) + L"); line skipped");
            continue;
        }
        p.asComments = std::move(pendingComments);
        pendingComments.clear();
        parsed.push_back(std::move(p));
    }

    std::unique_lock lock(m_pImpl->mutex);
    if (bBase) {
        m_pImpl->entries.clear();
        m_pImpl->index.clear();
        // What is still pending stood after the last entry. A base load keeps it for saving; an
        // overlay drops it.
        m_pImpl->asTrailingComments = pendingComments;
    }
    for (ParsedLine& p : parsed) {
        // With both flags false, a two-field line for a held key changes neither text, while an
        // empty third field clears the translation. A key not held is appended with its original,
        // so that lookups have more to show than the key.
        auto it = m_pImpl->index.find(p.sKey);
        const bool held = it != m_pImpl->index.end();
        const size_t i = held ? it->second : m_pImpl->AddEntry(p.sKey);
        // Valid for this round only, since the next AddEntry may move the entries.
        zsLocString& e = m_pImpl->entries[i];
        if (bKeysAndOriginals || !held)
            e.sOriginal = p.sOriginal;
        if (p.bHasTranslation || bBase)
            e.sTranslation = p.sTranslation;
        if (!held || bBase)
            e.asComments = std::move(p.asComments);
    }
    return true;
}

std::string zcLocalisationEngine::SaveLocStringsToText(bool bTranslationsOnly) const
{
    std::string out = std::string(kHeader) + " " + std::to_string(kVersion) + "\n";
    std::shared_lock lock(m_pImpl->mutex);
    for (const zsLocString& e : m_pImpl->entries) {
        for (const std::wstring& c : e.asComments)
            out += "#" + zToUTF8(c) + "\n";
        out += e.sKey;
        out += '\t';
        if (!bTranslationsOnly)
            Escape(e.sOriginal, out);
        // The tab is written even when the original is left out. Each line then has three fields,
        // and loading it as an overlay leaves held originals alone.
        out += '\t';
        Escape(e.sTranslation, out);
        out += '\n';
    }
    for (const std::wstring& c : m_pImpl->asTrailingComments)
        out += "#" + zToUTF8(c) + "\n";
    return out;
}

bool zcLocalisationEngine::SaveLocStrings(const std::wstring& path, bool bTranslationsOnly) const
{
    // The text is complete and the lock released before the file is touched, so no thread waits
    // for the disk.
    const std::string text = SaveLocStringsToText(bTranslationsOnly);
    if (!zWriteFileAtomic(path, text)) {
        moLogError(L"SaveLocStrings: cannot write \"%ls\"", path.c_str());
        return false;
    }
    return true;
}

// Lookups fall back to the originals at once; no event is fired.
void zcLocalisationEngine::ResetLocStrings()
{
    std::unique_lock lock(m_pImpl->mutex);
    for (zsLocString& e : m_pImpl->entries)
        e.sTranslation.clear();
}

bool zcLocalisationEngine::SetLocString(const char* key, const std::wstring& text)
{
    if (!key || !IsValidKey(key))
        return false;
    // Searching and adding under one write lock keeps another thread from adding the same key in
    // between.
    std::unique_lock lock(m_pImpl->mutex);
    auto it = m_pImpl->index.find(key);
    const size_t i = it != m_pImpl->index.end() ? it->second : m_pImpl->AddEntry(key);
    m_pImpl->entries[i].sTranslation = text;
    return true;
}

void zcLocalisationEngine::Clear()
{
    std::unique_lock lock(m_pImpl->mutex);
    m_pImpl->entries.clear();
    m_pImpl->index.clear();
    m_pImpl->asTrailingComments.clear();
}

size_t zcLocalisationEngine::GetNumLocStrings() const
{
    std::shared_lock lock(m_pImpl->mutex);
    return m_pImpl->entries.size();
}

// The reference into the list ends with the next added key, which may move the entries, and with
// Clear or a base load.
zsLocString& zcLocalisationEngine::GetLocString(size_t index)
{
    if (index < m_pImpl->entries.size())
        return m_pImpl->entries[index];
    // Out of range: a blank scratch entry, so that a caller's mistake cannot corrupt memory.
    static thread_local zsLocString s_blank;
    // Blanked at each call, so text written through an earlier out-of-range reference is not read
    // back.
    s_blank = zsLocString{};
    return s_blank;
}

const zsLocString& zcLocalisationEngine::GetLocString(size_t index) const
{
    return const_cast<zcLocalisationEngine*>(this)->GetLocString(index);
}

// The position holds until Clear or a base load, because new keys go to the end.
long zcLocalisationEngine::FindLocString(const char* key) const
{
    if (!key)
        return -1;
    std::shared_lock lock(m_pImpl->mutex);
    auto it = m_pImpl->index.find(key);
    return it == m_pImpl->index.end() ? -1 : static_cast<long>(it->second);
}
