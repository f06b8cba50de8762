#pragma once
// A small, forgiving HTML tokenizer and the link extractor built on it. The tokenizer builds no
// tree and checks nothing: it cuts wide text into text runs, start tags, end tags and comments and
// reports each piece to a virtual callback. Shared by all three programs (the corpus crawler reads
// links, images, title and meta values of downloaded pages with zcLinkParser).
//
// Contract of the tokenizer (subclasses rely on it):
// - a tag's text is everything between "<" and ">" (or "</" and ">"), trimmed, case kept;
//   quotes are not special, so a ">" inside an attribute value ends the tag and a "<" inside
//   one drops what was collected and starts a new tag;
// - "<!--" opens a comment that runs to the next "-->" ("<" and ">" inside are plain text);
//   "<!DOCTYPE ...>" and "<! -- ...>" are start tags;
// - character references are decoded in text runs only, never inside tags;
// - a ">" in text drops the text collected before it;
// - script and style content is tokenized like any other text.
// One object serves one document at a time, on one thread.
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

class zcHTMLParser
{
public:
    zcHTMLParser() = default;
    virtual ~zcHTMLParser() = default;

    /// Back to the text state with nothing pending; call before a new document.
    void Reset();
    /// Runs `count` characters through the tokenizer; consecutive pieces of one document may be
    /// given in several calls. The last argument is not used.
    void Parse(const wchar_t* text, size_t count, unsigned flags = 0);
    /// Delivers pending text; a tag or comment left open is dropped.
    void Finish();

protected:
    /// "<!--" has been read.
    virtual void CommentStart() {}
    /// A comment's text without its closing "-->".
    virtual void CommentText(const std::wstring& text) {}
    /// A text run between tags, character references decoded; never empty.
    virtual void Content(const std::wstring& text) {}
    /// A start tag's text between "<" and ">", trimmed; never empty.
    virtual void Element(const std::wstring& tag) {}
    /// An end tag's text between "</" and ">", trimmed; may be empty.
    virtual void EndElement(const std::wstring& tag) {}

private:
    enum eState { STATE_TEXT = 0, STATE_TAG = 1, STATE_COMMENT = 4, STATE_ENDTAG = 6 };
    /// Delivers the pending text (decoded) when it is not empty; leaves it in place.
    void FlushContent();

    int m_nState = STATE_TEXT;
    std::wstring m_sPending;
};

/// Collects what a page links to: the href of every "a" tag (each value once, in order of first
/// appearance), the src of every "img" tag (in order, repeats kept, but not a value that is also
/// a link target), the title and the meta name/content pairs (names lower-cased).
/// A tag counts only when its lower-cased text starts with "a ", "img ", "title" or "meta"; values
/// are read with forgiving patterns: the value ends at the first quote or angle bracket, and an
/// unquoted value runs on over blanks.
class zcLinkParser : public zcHTMLParser
{
public:
    zcLinkParser() = default;

    std::vector<std::wstring> m_asLinks;
    std::vector<std::wstring> m_asImages;

    /// The value stored under exactly that key ("title", or a lower-cased meta name), or "".
    std::wstring GetMetaTagValue(const std::wstring& key) const;
    const std::map<std::wstring, std::wstring>& GetMetaValues() const { return m_mapMeta; }

protected:
    void Content(const std::wstring& text) override;
    void Element(const std::wstring& tag) override;

private:
    std::map<std::wstring, std::wstring> m_mapMeta;
    std::wstring m_sPendingKey;
    std::unordered_set<std::wstring> m_LinkSet;  ///< the values of m_asLinks, for the repeat test
};
