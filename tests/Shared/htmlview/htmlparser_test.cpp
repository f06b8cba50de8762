/*
 * Pins down the exact behaviour of a small HTML tokenizer and of the link collector that reads its
 * callbacks. The caller runs Reset, then Parse once per piece of text, then Finish, which hands
 * over text still waiting. RecordingParser turns the callbacks into a list of events, while the
 * link parser tests look at the collected links, images and meta values. Many expected results
 * differ from what a browser would do and are fixed here on purpose.
 */
#include "Shared/htmlview/htmlparser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Writes every callback as one line: "C:" content, "S:" start tag, "E:" end tag, "<!" comment
// start, "!:" comment text.
class RecordingParser : public zcHTMLParser
{
public:
    // Kept in the order of the calls, so comparing the whole list also catches extra, missing or
    // swapped callbacks.
    std::vector<std::wstring> m_aEvents;

protected:
    void CommentStart() override { m_aEvents.push_back(L"<!"); }
    void CommentText(const std::wstring& text) override { m_aEvents.push_back(L"!:" + text); }
    void Content(const std::wstring& text) override { m_aEvents.push_back(L"C:" + text); }
    void Element(const std::wstring& tag) override { m_aEvents.push_back(L"S:" + tag); }
    void EndElement(const std::wstring& tag) override { m_aEvents.push_back(L"E:" + tag); }
};

// With finish false, text after the last tag is not delivered, which lets a test look at the state
// before Finish.
std::vector<std::wstring> Tokens(const std::wstring& html, bool finish = true)
{
    RecordingParser parser;
    parser.Reset();
    parser.Parse(html.data(), html.size(), 0);
    if (finish)
        parser.Finish();
    return parser.m_aEvents;
}

using Events = std::vector<std::wstring>;

TEST(HTMLParser, TokenizesTheEdgeCasesAsDescribed)
{
    // A "<" outside a comment always starts a new tag and drops an unfinished one. In the script
    // case, "if (a" is delivered at the "<", then "b) x=1;" is collected as tag text and lost at
    // the "<" of the end tag. In the same way, the tag with href="x<y" is reported only as y"
    // because its first part is dropped.
    const struct
    {
        const wchar_t* html;
        Events events;
        const char* what;
    } cases[] = {
        {L"a<b>c</b>d", {L"C:a", L"S:b", L"C:c", L"E:b", L"C:d"}, "text, start, text, end, text after Finish"},
        {L"x &amp; y<br/>", {L"C:x & y", L"S:br/"}, "references decoded in text; self-closing tag text kept"},
        {L"<!-- a > b -->", {L"<!", L"!: a > b "}, "a > inside a comment is plain text"},
        {L"<!---->", {L"<!", L"!:"}, "an empty comment"},
        {L"<!-- x <b> y -->z", {L"<!", L"!: x <b> y ", L"C:z"}, "tags inside a comment are text"},
        {L"one > two<b>", {L"C: two", L"S:b"}, "a stray > drops the text before it"},
        {L"<a href=\"x<y\">t</a>", {L"S:y\"", L"C:t", L"E:a"}, "a < inside a value starts a new tag"},
        {L"<a title=\"a>b\">", {L"S:a title=\"a"}, "a > inside a value ends the tag; the rest is dropped text"},
        {L"<!DOCTYPE html><p>", {L"S:!DOCTYPE html", L"S:p"}, "a doctype is a start tag"},
        {L"<! -- c -->", {L"S:! -- c --"}, "a blank after ! makes a start tag, not a comment"},
        {L"<  B  Class=x  >", {L"S:B  Class=x"}, "tag text trimmed, case and inner blanks kept"},
        {L"<>", {}, "an empty start tag is not reported"},
        {L"</>", {L"E:"}, "an empty end tag is reported empty"},
        {L"</ b >", {L"E:b"}, "end tag text trimmed"},
        {L"<script>if (a<b) x=1;</script>", {L"S:script", L"C:if (a", L"E:script"},
         "script content is tokenized like text: a < in it opens a tag that the next < drops"},
        {L"&lt;tag&gt;", {L"C:<tag>"}, "escaped angle brackets are content"},
        {L"&unknown; &#65;", {L"C:&unknown; A"}, "unknown references stay, numeric ones decode"},
        {L"<b", {}, "an unterminated tag is dropped by Finish"},
        {L"<!-- open", {L"<!"}, "an unterminated comment swallows the rest"},
        {L"<a href='&amp;'>", {L"S:a href='&amp;'"}, "references inside tags are not decoded"},
        {L"", {}, "nothing in, nothing out"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(c.html), c.events) << c.what;
}

TEST(HTMLParser, PiecesOfOneDocumentCarryStateOver)
{
    RecordingParser parser;
    parser.Reset();
    // The cuts fall inside a start tag, a text run, an end tag and both comment marks. "Hel" and
    // "lo" must arrive as one "Hello", so text is held back until the next tag and not delivered
    // at the end of each piece.
    const std::wstring pieces[] = {L"ab<t", L"itle>Hel", L"lo</ti", L"tle><!-", L"- c -", L"->end"};
    for (const auto& p : pieces)
        parser.Parse(p.data(), p.size(), 0);
    parser.Finish();
    EXPECT_EQ(parser.m_aEvents,
              (Events{L"C:ab", L"S:title", L"C:Hello", L"E:title", L"<!", L"!: c ", L"C:end"}));
}

TEST(HTMLParser, FinishDeliversOnlyPendingText)
{
    EXPECT_EQ(Tokens(L"tail", false), Events{}) << "text waits for the next tag or Finish";
    EXPECT_EQ(Tokens(L"tail"), Events{L"C:tail"});
    // Reset drops an open tag (text before it was delivered at its "<"); the next document starts
    // clean.
    RecordingParser parser;
    // "x" is reported as soon as the "<" is met, while "a href" is still an open tag when Reset
    // comes. The recorded events belong to the test class and survive the Reset, so both documents
    // appear in one list.
    const std::wstring first = L"x<a href";
    parser.Parse(first.data(), first.size(), 0);
    parser.Reset();
    const std::wstring second = L"y<b>";
    parser.Parse(second.data(), second.size(), 0);
    parser.Finish();
    EXPECT_EQ(parser.m_aEvents, (Events{L"C:x", L"C:y", L"S:b"}));
}

// Runs one complete document through the parser and returns a pointer to the caller's own object.
zcLinkParser* Read(zcLinkParser& parser, const std::wstring& html)
{
    parser.Reset();
    parser.Parse(html.data(), html.size(), 0);
    parser.Finish();
    return &parser;
}

using List = std::vector<std::wstring>;

TEST(LinkParser, CollectsLinksImagesTitleAndMetaWithItsQuirks)
{
    // Links are listed once each, images as often as they occur. An image is left out only if the
    // same address was already collected as a link, so the order of the tags matters. An unquoted
    // value runs to the end of the tag. The search for "href" also matches inside "data-href", but
    // in "srcset" the name is not followed by "=", so the search goes on to the real "src".
    const struct
    {
        const wchar_t* html;
        List links;
        List images;
        const char* what;
    } cases[] = {
        {L"<a href='x.html'>1</a><a href=\"x.html\">2</a>", {L"x.html"}, {}, "one link for two quote styles"},
        {L"<a  href=a.html><A HREF=\"b.html\">", {L"a.html", L"b.html"}, {}, "two blanks and capitals still count"},
        {L"<a\thref=\"t.html\">", {}, {}, "a tab after the tag name is not an a tag"},
        {L"<abbr href=\"no.html\">", {}, {}, "other tags starting with a are ignored"},
        {L"<img src=p.png><img src='p.png'>", {}, {L"p.png", L"p.png"}, "an image used twice is listed twice"},
        {L"<a href=\"p.png\">x</a><img src=\"p.png\">", {L"p.png"}, {}, "an image that is a link target is not listed"},
        {L"<img src=\"p.png\"><a href=\"p.png\">", {L"p.png"}, {L"p.png"}, "only links met before count"},
        {L"<a href = \"sp.html\" >", {L"sp.html"}, {}, "blanks around = are allowed"},
        {L"<a href=x.html title=t>", {L"x.html title=t"}, {}, "an unquoted value runs on over blanks"},
        {L"<a href=\"\">", {}, {}, "an empty value is no link"},
        {L"<a name=top>", {}, {}, "an anchor without href is no link"},
        {L"<a href=\"x<y\">", {}, {}, "a < in the value loses the link"},
        {L"<a data-href=\"d.html\" href=\"h.html\">", {L"d.html"}, {}, "the first match wins, whatever precedes it"},
        {L"<img srcset=\"s.png 2x\" src=\"p.png\">", {}, {L"p.png"}, "srcset is not src"},
    };
    for (const auto& c : cases)
    {
        // A new parser for each case, so that nothing collected carries over.
        zcLinkParser parser;
        Read(parser, c.html);
        EXPECT_EQ(parser.m_asLinks, c.links) << c.what;
        EXPECT_EQ(parser.m_asImages, c.images) << c.what;
    }
}

TEST(LinkParser, TitleAndMetaValues)
{
    zcLinkParser parser;
    // Gives four stored values: title, description, keywords and viewport. The second description
    // replaces the first, and the empty content and the charset tag add nothing.
    Read(parser, L"<html><head><title>A &lt;b&gt; &amp; c</title>"
                 L"<meta name=\"Description\" content=\"About things\">"
                 L"<meta NAME='KEYWORDS' CONTENT='x, y'>"
                 L"<meta name=\"viewport\" content=\"width=device-width\">"
                 L"<meta name=\"empty\" content=\"\">"
                 L"<meta charset=\"utf-8\">"
                 L"<meta name=\"description\" content=\"Replaced\"></head></html>");
    EXPECT_EQ(parser.GetMetaTagValue(L"title"), L"A <b> & c") << "the title is decoded";
    EXPECT_EQ(parser.GetMetaTagValue(L"description"), L"Replaced") << "a later meta replaces, name lower-cased";
    EXPECT_EQ(parser.GetMetaTagValue(L"keywords"), L"x, y");
    EXPECT_EQ(parser.GetMetaTagValue(L"viewport"), L"width=device-width");
    EXPECT_EQ(parser.GetMetaTagValue(L"empty"), L"") << "an empty content is not stored";
    EXPECT_EQ(parser.GetMetaTagValue(L"Description"), L"") << "keys are exact";
    // A missing key also reads as an empty string, so only the count proves that "empty" was not
    // stored.
    EXPECT_EQ(parser.GetMetaValues().size(), 4u);

    zcLinkParser late;
    // No text callback comes between the title tags, so the collector is still waiting for a title
    // when "Later text" arrives.
    Read(late, L"<title></title><p>Later text</p>");
    EXPECT_EQ(late.GetMetaTagValue(L"title"), L"Later text")
        << "an empty title takes the next text run (the tokenizer never reports empty text)";
}
} // namespace
