/*
 * Orders wide strings by the rules of a language, with plain code-point order as the fallback. The
 * constructor either stores a ready ICU collator or leaves the pointer null, and the comparison
 * and key methods test that pointer on entry. Texts are converted to ICU strings on each call, so
 * sorting many of them through GetSortKey saves repeated conversions. Cmp builds on
 * CmpCollationOnly and adds the tie-break that sort keys lack.
 */
#include "quendle/sort/collator.h"

#include <algorithm>
#include <cstdint>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

struct zcCollator::Impl {
    std::unique_ptr<icu::Collator> pColl;
};

namespace {

icu::UnicodeString ToUnicode(std::wstring_view s)
{
    // The cast in the return statement reads each wchar_t as one 32-bit code point, so a platform
    // with 16-bit wide characters has to fail here at compile time.
    static_assert(sizeof(wchar_t) == sizeof(UChar32), "wide characters are UTF-32 here");
    // Invalid code points (surrogates, above U+10FFFF) become U+FFFD.
    return icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(s.data()), int32_t(s.size()));
}

int CodePointCmp(std::wstring_view a, std::wstring_view b)
{
    // The common length is compared first, then the shorter text wins: "ab" against "abc" ties
    // over two characters and gives -1. The unsigned casts keep the order the same where wchar_t
    // is signed.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return uint32_t(a[i]) < uint32_t(b[i]) ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

zcCollator::zcCollator(const std::string& languageTag) : m_p(std::make_unique<Impl>()), m_sTag(languageTag)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale loc = languageTag.empty() ? icu::Locale::getRoot()
                                          : icu::Locale::forLanguageTag(languageTag, status);
    // Returning early leaves pColl null, which is how IsValid and the fallbacks learn of the
    // failure; no exception reports it.
    if (U_FAILURE(status) || loc.isBogus())
        return;
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> coll(icu::Collator::createInstance(loc, status));
    if (U_FAILURE(status) || !coll)
        return;
    coll->setStrength(icu::Collator::TERTIARY);
    m_p->pColl = std::move(coll);
}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
zcCollator::~zcCollator() = default;

bool zcCollator::IsValid() const
{
    return m_p->pColl != nullptr;
}

std::string zcCollator::GetActualLocale() const
{
    if (!m_p->pColl)
        return std::string();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale loc = m_p->pColl->getLocale(ULOC_ACTUAL_LOCALE, status);
    if (U_FAILURE(status))
        return std::string();
    const char* name = loc.getName();
    return (name && *name) ? std::string(name) : std::string("root");
}

int zcCollator::CmpCollationOnly(std::wstring_view a, std::wstring_view b) const
{
    if (!m_p->pColl)
        return CodePointCmp(a, b);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = m_p->pColl->compare(ToUnicode(a), ToUnicode(b), status);
    if (U_FAILURE(status))
        return CodePointCmp(a, b);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

int zcCollator::Cmp(std::wstring_view a, std::wstring_view b) const
{
    // Precomposed U+00E9 and "e" plus U+0301 collate as equal, so the code points decide: 0x65 is
    // below 0xE9 and the decomposed text comes first.
    int r = CmpCollationOnly(a, b);
    return r != 0 ? r : CodePointCmp(a, b);
}

int zcCollator::Cmp(const wchar_t* a, const wchar_t* b) const
{
    return Cmp(std::wstring_view(a ? a : L""), std::wstring_view(b ? b : L""));
}

std::string zcCollator::GetSortKey(std::wstring_view text) const
{
    std::string key;
    if (!m_p->pColl) {
        // Code-point order as bytes: three big-endian bytes per character.
        for (wchar_t c : text) {
            // Adding one keeps a character's bytes from being all zero, and the fixed width makes
            // byte order follow character order: 'a' (0x61) becomes 00 00 62.
            uint32_t v = std::min<uint32_t>(uint32_t(c) + 1, 0xFFFFFF);
            key.push_back(char((v >> 16) & 0xFF));
            key.push_back(char((v >> 8) & 0xFF));
            key.push_back(char(v & 0xFF));
        }
        return key;
    }
    icu::UnicodeString u = ToUnicode(text);
    key.resize(64 + size_t(u.length()) * 4);
    int32_t n = m_p->pColl->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    // The first size is a guess, 104 bytes for ten UTF-16 units. When it is too small, ICU returns
    // the length it needs, so one second call with that size completes the key.
    if (n > int32_t(key.size())) {
        key.resize(size_t(n));
        n = m_p->pColl->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    }
    // ICU's key ends with a zero byte; memcmp order is the collation order without it too.
    key.resize(n > 0 ? size_t(n - 1) : 0);
    return key;
}
