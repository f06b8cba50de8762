/*
 * Cuts HTML text into pieces, one character at a time, and hands each piece to a virtual callback;
 * a link collector built on those callbacks gathers link targets, image sources, the title and
 * meta values. Parse keeps its place in m_nState and m_sPending, so a tag may be split between two
 * calls. A document needs Reset, then its Parse calls in order, then Finish, which delivers the
 * text after the last tag. The value patterns are compiled once and shared by the whole process.
 */
#include "Shared/htmlview/htmlparser.h"

#include "quendle/text/escape.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"

#include <algorithm>
#include <memory>
#include <mutex>

// Clears the tokenizer's own state only; what a subclass has collected stays.
void zcHTMLParser::Reset()
{
    m_nState = STATE_TEXT;
    m_sPending.clear();
}

// The caller must clear m_sPending afterwards, or the same text would be delivered again.
void zcHTMLParser::FlushContent()
{
    if (m_sPending.empty())
        return;
    const std::wstring decoded = zUnescapeHTMLCharacters(m_sPending);
    if (!decoded.empty())
        Content(decoded);
}

void zcHTMLParser::Parse(const wchar_t* text, size_t count, unsigned)
{
    if (!text)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        const wchar_t c = text[i];
        if (m_nState == STATE_COMMENT)
        {
            m_sPending += c;
            // The pending text was emptied when the comment opened, so the dashes of the opening
            // mark never count towards the closing one.
            if (zStrEndsWith(m_sPending, L"-->"))
            {
                CommentText(m_sPending.substr(0, m_sPending.size() - 3));
                m_sPending.clear();
                m_nState = STATE_TEXT;
            }
            continue;
        }
        if (c == L'<')
        {
            if (m_nState == STATE_TEXT)
                FlushContent();
            m_sPending.clear();
            m_nState = STATE_TAG;
            continue;
        }
        if (c == L'>')
        {
            if (m_nState == STATE_TAG)
            {
                zStrTrim(m_sPending);
                if (!m_sPending.empty())
                    Element(m_sPending);
            }
            else if (m_nState == STATE_ENDTAG)
            {
                zStrTrim(m_sPending);
                // Unlike a start tag, an end tag without a name is reported too, as an empty text.
                EndElement(m_sPending);
            }
            m_sPending.clear();
            m_nState = STATE_TEXT;
            continue;
        }
        m_sPending += c;
        // Only the first characters can change the kind of tag: "/" counts only in first place, so
        // "br/" stays a start tag, and "!--" is recognised at its third character.
        if (m_nState == STATE_TAG && m_sPending.size() <= 3)
        {
            if (m_sPending == L"/")
            {
                m_nState = STATE_ENDTAG;
                m_sPending.clear();
            }
            else if (m_sPending == L"!--")
            {
                m_nState = STATE_COMMENT;
                m_sPending.clear();
                CommentStart();
            }
        }
    }
}

void zcHTMLParser::Finish()
{
    if (m_nState == STATE_TEXT)
        FlushContent();
    m_sPending.clear();
    m_nState = STATE_TEXT;
}

namespace
{
const wchar_t* const kHrefPattern = L"href[ \\t]*=[ \\t]*[\"']?([^\"'<>]+)[\"']?";
const wchar_t* const kSrcPattern = L"src[ \\t]*=[ \\t]*[\"']?([^\"'<>]+)[\"']?";
const wchar_t* const kNamePattern = L"name[ \\t]*=[ \\t]*[\"']?([^\"'<>]+)[\"']?";
const wchar_t* const kContentPattern = L"content[ \\t]*=[ \\t]*[\"']?([^\"'<>]+)[\"']?";

// Group 1 of the first match of the pattern in the tag text (searched without regard to case),
// or "".
std::wstring FirstValue(const std::wstring& tag, const zcRegEx& pattern)
{
    // An empty value such as href="" does not match, because group 1 needs at least one character;
    // it reads like a missing attribute.
    zcMatch match;
    if (!pattern.Search(tag, match) || match.aGroups.size() < 2 || !match.aGroups[1].bMatched)
        return std::wstring();
    return match.aGroups[1].sText;
}

// The key is the address of the text, so callers pass the constants above, not temporary strings.
// The returned reference outlives the lock: entries are never removed, and each compiled pattern
// stays where it was allocated.
const zcRegEx& Pattern(const wchar_t* text)
{
    // Compiled once per pattern; a compiled pattern may be shared between threads.
    static std::map<const wchar_t*, std::unique_ptr<zcRegEx>> compiled;
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    auto& slot = compiled[text];
    if (!slot)
        slot = std::make_unique<zcRegEx>(text, false);
    return *slot;
}
} // namespace

void zcLinkParser::Element(const std::wstring& tag)
{
    const std::wstring lower = zStrToLower(tag);
    if (zStrStartsWithW(lower, L"a "))
    {
        // The lower-cased copy only tells the tags apart; values are read from the tag as written,
        // so "Page.html" keeps its capital.
        const std::wstring href = FirstValue(tag, Pattern(kHrefPattern));
        if (!href.empty() && m_LinkSet.insert(href).second)
            m_asLinks.push_back(href);
    }
    else if (zStrStartsWithW(lower, L"img "))
    {
        const std::wstring src = FirstValue(tag, Pattern(kSrcPattern));
        if (!src.empty() && !m_LinkSet.count(src))
            m_asImages.push_back(src);
    }
    else if (zStrStartsWithW(lower, L"title"))
        m_sPendingKey = L"title";
    else if (zStrStartsWithW(lower, L"meta"))
    {
        const std::wstring name = FirstValue(tag, Pattern(kNamePattern));
        const std::wstring content = FirstValue(tag, Pattern(kContentPattern));
        if (!name.empty() && !content.empty())
            m_mapMeta[zStrToLower(name)] = content;
    }
}

void zcLinkParser::Content(const std::wstring& text)
{
    // Only the first text run after a title tag is stored; clearing the key keeps later runs from
    // replacing it.
    if (m_sPendingKey.empty())
        return;
    m_mapMeta[m_sPendingKey] = text;
    m_sPendingKey.clear();
}

std::wstring zcLinkParser::GetMetaTagValue(const std::wstring& key) const
{
    const auto it = m_mapMeta.find(key);
    return it == m_mapMeta.end() ? std::wstring() : it->second;
}
