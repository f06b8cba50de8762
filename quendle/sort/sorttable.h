#pragma once
// zcSortTable: a table-driven, multi-level string comparator that sort plug-ins fill with
// an alphabet (letters and their members, diacritic variants, punctuation, case forms).

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

class zcSortTable {
public:
    // One comparison level. Each entry has a position (its weight within the level), a
    // representative text (for display) and the member characters that take that weight.
    // Character forms map a character straight to a position (used by case levels:
    // form 1 = lower case, 2 = upper case when the level's entries are "+", "L", "U").
    struct SSortTable {
        struct SEntry {
            std::wstring sRepresentative;
            std::vector<std::wstring> asMembers;
        };

        std::wstring m_sDescription;
        std::vector<SEntry> m_aEntries;
        std::map<char32_t, int> m_mapForms;

        SSortTable() = default;
        explicit SSortTable(const std::wstring& description) : m_sDescription(description) {}

        void SetDescription(const std::wstring& description) { m_sDescription = description; }
        const std::wstring& GetDescription() const { return m_sDescription; }

        // Inserts an entry at `position` (clamped to the end; later entries move up by one).
        // Every member must be exactly one character; returns false (and changes nothing)
        // when a member is empty or longer.
        bool InsertCharacter(unsigned position, const std::wstring& representative,
                             const std::vector<std::wstring>& members);
        // Gives `character` the weight of position `form` at this level.
        void AddCharacterForm(char32_t character, int form);
        // Same, taking the first character of a text (ignored when empty).
        void AddCharacterForm(const std::wstring& character, int form);

        unsigned GetNumEntries() const { return unsigned(m_aEntries.size()); }
    };

    zcSortTable() = default;

    // Appends a level; levels are compared in the order they were added.
    void AddTable(const SSortTable& level);
    unsigned GetNumTables() const { return unsigned(m_aLevels.size()); }
    const SSortTable& GetTable(unsigned i) const { return m_aLevels[i]; }
    void Clear();

    // Characters that no level sees; they only decide the final code-point tie-break.
    void AddIgnoredCharacter(char32_t character);

    // Negative, zero or positive as `a` sorts before, equal to or after `b`. Zero only for
    // identical texts: after all levels, texts are ordered by code point. Null counts as "".
    // Const and free of shared mutable state, so it may run on several threads at once.
    int Cmp(const wchar_t* a, const wchar_t* b) const;

    // A byte string whose ordering (memcmp, shorter first on a common prefix) equals Cmp.
    std::string GetSortKey(const wchar_t* text) const;

private:
    // Weight sequence of `text` at `level`, appended to `out`.
    void LevelKey(const wchar_t* text, unsigned level, std::vector<uint32_t>& out) const;

    std::vector<SSortTable> m_aLevels;
    std::set<char32_t> m_setIgnored;
    // character -> its weight (position + 1, 0 = not listed) at every level; built when levels
    // are added, so a comparison looks each character up once per level.
    std::unordered_map<char32_t, std::vector<uint32_t>> m_mapWeights;
    uint32_t m_nPrimaryMax = 0;
};
