/*
 * Rewrites a corpus query into the syntax of PCRE2, then compiles it and matches it against UTF-8
 * text. The rewriting is one pass from left to right that tracks whether it is inside a bracket
 * class, because escapes, dots and class names mean different things there. A pattern object has
 * to be compiled before it can find anything, and compiling again replaces the old pattern. Match
 * writes into buffers that belong to the object, so one object must not be used by two threads at
 * the same time.
 */
#include "Shared/corpus/searchpattern.h"

// Has to come before the include: it makes the plain pcre2_ names stand for the library's 8-bit
// functions, which take UTF-8.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "quendle/text/utf.h"

namespace {

// What a dot of the query becomes: one character that is neither space, "|" nor punctuation. So
// "c.t" finds "cat" but not "c t" or "c-t", and ".*" stays within a word.
const wchar_t* const kDot = L"[^[:space:]|[:punct:]]";

// The matcher's name for a class name of the query, or null when it is the same.
const wchar_t* ClassName(const std::wstring& name)
{
    if (name == L"d") return L"[:digit:]";
    if (name == L"w") return L"[:word:]";
    if (name == L"s") return L"[:space:]";
    if (name == L"l") return L"[:lower:]";
    if (name == L"u") return L"[:upper:]";
    if (name == L"h") return L"\\h";
    if (name == L"unicode") return L"\\x{100}-\\x{10FFFF}";
    return nullptr;
}

} // namespace

std::wstring zRewriteCorpusQuery(const std::wstring& query, bool wholeWord, const std::wstring& tagPattern)
{
    // Whole words as grep -w reads them: no word character right before or right after the match
    // (a word boundary would demand one where the query begins or ends in punctuation: "C++").
    const std::wstring in =
        wholeWord ? L"((?<!\\w))" + query + tagPattern + L"((?!\\w))" : query + tagPattern;
    std::wstring out;
    out.reserve(in.size() + 32);
    bool inClass = false;
    size_t classStart = 0;  // position in `in` just after the class's "[" or "[^"
    for (size_t i = 0; i < in.size(); ++i) {
        const wchar_t c = in[i];
        if (c == L'\\' && i + 1 < in.size()) {
            const wchar_t n = in[i + 1];
            if (n == L'Q') {
                // Quoted text up to \E (or the end) is copied as it is.
                const size_t end = in.find(L"\\E", i + 2);
                const size_t stop = end == std::wstring::npos ? in.size() : end + 2;
                out.append(in, i, stop - i);
                // The loop adds one, so this continues right after \E. In "\Qa.b\E." the \E is at
                // 5, stop is 7 and i becomes 6; the dot at 7 is handled next as a normal one.
                i = stop - 1;
                continue;
            }
            // The escaped character is consumed together with its backslash, so "\[" opens no
            // class and "\." stays a literal dot.
            ++i;
            if (!inClass && n == L'<') out += L"\\b(?=\\w)";
            else if (!inClass && n == L'>') out += L"\\b(?<=\\w)";
            else if (!inClass && n == L'`') out += L"\\A";
            else if (!inClass && n == L'\'') out += L"\\z";
            else if (n == L'l') out += L"\\p{Ll}";
            else if (n == L'u') out += L"\\p{Lu}";
            else {
                out += c;
                out += n;
            }
            continue;
        }
        if (inClass) {
            if (c == L'[' && i + 1 < in.size() && in[i + 1] == L':') {
                const size_t end = in.find(L":]", i + 2);
                if (end != std::wstring::npos) {
                    const std::wstring name = in.substr(i + 2, end - i - 2);
                    const wchar_t* mapped = ClassName(name);
                    out += mapped ? std::wstring(mapped) : in.substr(i, end + 2 - i);
                    // Moves to the "]" of ":]", so that it does not end the class. "[[:d:]]"
                    // becomes "[[:digit:]]", closed by the last bracket.
                    i = end + 1;
                    continue;
                }
            }
            // A "]" first in the class is a member, not its end.
            if (c == L']' && i != classStart)
                inClass = false;
            out += c;
            continue;
        }
        if (c == L'[') {
            inClass = true;
            out += c;
            classStart = i + 1;
            if (classStart < in.size() && in[classStart] == L'^') {
                out += L'^';
                ++i;
                // In "[^]a]" the start moves past the "^", so the "]" after it still counts as a
                // member.
                ++classStart;
            }
            continue;
        }
        if (c == L'.')
            out += kDot;
        else
            out += c;
    }
    return out;
}

struct zcCorpusPattern::Impl
{
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* stack = nullptr;
    bool jit = false;

    ~Impl() { Reset(); }
    // The pointers are cleared as well as freed, since Compile calls this on an object that is
    // used again and the destructor calls it once more.
    void Reset()
    {
        if (data) pcre2_match_data_free(data);
        if (context) pcre2_match_context_free(context);
        if (stack) pcre2_jit_stack_free(stack);
        if (code) pcre2_code_free(code);
        data = nullptr;
        context = nullptr;
        stack = nullptr;
        code = nullptr;
        jit = false;
    }
};

zcCorpusPattern::zcCorpusPattern() : m_pImpl(std::make_unique<Impl>()) {}

zcCorpusPattern::~zcCorpusPattern() = default;

bool zcCorpusPattern::IsCompiled() const
{
    return m_pImpl->code != nullptr;
}

bool zcCorpusPattern::Compile(const std::wstring& pattern, bool caseSensitive, std::wstring& error)
{
    // The old pattern goes first, so after a failed compile the object holds none and IsCompiled
    // is false.
    m_pImpl->Reset();
    error.clear();
    const std::string utf8 = zToUTF8(pattern);
    int code = 0;
    PCRE2_SIZE offset = 0;
    // PCRE2_UCP makes \w and the named classes follow Unicode, not just ASCII.
    // PCRE2_MATCH_INVALID_UTF lets a text with broken UTF-8 be searched instead of failing as a
    // whole.
    const uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | (caseSensitive ? 0 : PCRE2_CASELESS);
    m_pImpl->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.data()), utf8.size(), options, &code, &offset,
                                  nullptr);
    if (!m_pImpl->code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(code, message, sizeof message);
        // The offset is in bytes of the UTF-8 pattern; users count characters.
        const size_t at = zFromUTF8(utf8.substr(0, std::min<size_t>(offset, utf8.size()))).size();
        error = zFromUTF8(reinterpret_cast<const char*>(message)) + L" at offset " + std::to_wstring(at);
        return false;
    }
    // Both modes are prepared because Match uses either, depending on more. If this fails,
    // pcre2_match falls back to its interpreter.
    m_pImpl->jit = pcre2_jit_compile(m_pImpl->code, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD) == 0;
    m_pImpl->data = pcre2_match_data_create_from_pattern(m_pImpl->code, nullptr);
    m_pImpl->context = pcre2_match_context_create(nullptr);
    // Runaway patterns end with "too complex" instead of running for ever.
    pcre2_set_match_limit(m_pImpl->context, 10000000);
    pcre2_set_depth_limit(m_pImpl->context, 100000);
    if (m_pImpl->jit) {
        // The stack grows from 32 KB up to 4 MB; a match that needs more is reported as too
        // complex.
        m_pImpl->stack = pcre2_jit_stack_create(32 * 1024, 4 * 1024 * 1024, nullptr);
        pcre2_jit_stack_assign(m_pImpl->context, nullptr, m_pImpl->stack);
    }
    return true;
}

zcCorpusPattern::zeMatch zcCorpusPattern::Match(const char* text, size_t size, size_t start, bool more,
                                                size_t& matchStart, size_t& matchEnd)
{
    if (!m_pImpl->code || start > size)
        return zMATCH_NONE;
    // With more set, a match that reaches the end of the text is not final: "cat" as a whole word
    // might go on as "category" in the next piece. Such a match comes back as partial, from its
    // start to the end of the text.
    const uint32_t options = more ? PCRE2_PARTIAL_HARD : 0;
    const int rc = pcre2_match(m_pImpl->code, reinterpret_cast<PCRE2_SPTR>(text), size, start, options,
                               m_pImpl->data, m_pImpl->context);
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(m_pImpl->data);
    if (rc >= 0) {
        matchStart = ov[0];
        matchEnd = ov[1];
        return zMATCH_FULL;
    }
    if (rc == PCRE2_ERROR_PARTIAL) {
        matchStart = ov[0];
        matchEnd = size;
        return zMATCH_PARTIAL;
    }
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_JIT_STACKLIMIT ||
        rc == PCRE2_ERROR_HEAPLIMIT)
        return zMATCH_TOO_COMPLEX;
    // Other errors count as no match, and matchStart and matchEnd are left untouched.
    return zMATCH_NONE;
}
