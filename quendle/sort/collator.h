#pragma once
// zcCollator: locale-aware string comparison through an ICU collator for one language tag
// (BCP 47, e.g. "en", "de", "af", "zu", "he"), tertiary strength, with sort keys.

#include <memory>
#include <string>
#include <string_view>

class zcCollator {
public:
    // An empty tag gives the root collation. A well-formed tag ICU has no data for falls
    // back to its nearest parent or the root. IsValid() is false for a malformed tag or
    // when no collator could be made; Cmp then compares code points.
    explicit zcCollator(const std::string& languageTag = std::string());
    ~zcCollator();
    zcCollator(const zcCollator&) = delete;
    zcCollator& operator=(const zcCollator&) = delete;

    bool IsValid() const;
    const std::string& GetLanguageTag() const { return m_sTag; }
    // The locale ICU actually used (e.g. "root" when it fell back).
    std::string GetActualLocale() const;

    // Negative, zero or positive. Ties at collation strength are broken by code point, so 0
    // means identical texts. Null counts as "". Thread-safe (the collator is read-only).
    int Cmp(const wchar_t* a, const wchar_t* b) const;
    int Cmp(std::wstring_view a, std::wstring_view b) const;
    // Collation-only comparison (no code-point tie-break): 0 for texts ICU deems equal.
    int CmpCollationOnly(std::wstring_view a, std::wstring_view b) const;

    // Sort key: memcmp order of keys equals the collation order (without the tie-break).
    std::string GetSortKey(std::wstring_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_p;
    std::string m_sTag;
};
