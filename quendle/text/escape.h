#pragma once
// Escaping for HTML, XML, CSV, URLs and script strings, and XML-name checks. Thread-safe, never
// throw. The document-aware forms that expand a DTD's own entities belong to the data model; these
// handle the predefined entities and numeric character references.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// & < > " ' become &amp; &lt; &gt; &quot; &#39;. Characters an HTML document may not contain
// (controls other than tab, line feed, form feed and carriage return, U+007F..U+009F, lone
// surrogates, the non-characters U+FDD0..U+FDEF and U+xFFFE/U+xFFFF) are dropped; a vertical tab,
// the line break word processors paste, becomes a space.
std::wstring zEscapeHTMLChars(std::wstring_view text);
// The UTF-8 of zEscapeHTMLChars(text) appended to out, in one pass and without temporaries.
void zAppendEscapedHTML(std::string& out, std::wstring_view text);
// The same for UTF-8 bytes, read as zFromUTF8 reads them (a bad sequence as U+FFFD).
void zAppendEscapedHTMLUTF8(std::string& out, std::string_view bytes);
// True for the characters zEscapeHTMLChars keeps.
bool zIsHTMLChar(uint32_t c);
std::string zEscapeHTMLChars8(std::string_view text);
// Script or program text shown as written: a tab becomes four &nbsp;, a line feed <br>, a space
// &nbsp;, and & < > their entities; every other code unit (carriage returns and quotes too) is
// copied unchanged. For element content only, never for attribute values.
std::wstring zTextToHTMLKeepLayout(std::wstring_view text);
// Decodes &amp; &lt; &gt; &quot; &apos; &nbsp; and &#NNN; / &#xHHHH; references; unknown or malformed
// references are left as written. References to 0, surrogates or values above U+10FFFF give U+FFFD.
std::wstring zUnescapeHTMLCharacters(std::wstring_view text);
// Replaces, in place, every hexadecimal reference "&#xHHHH;" (digits in either case) by its
// character (0, surrogates and values above U+10FFFF give U+FFFD); other references stay. True when at least
// one was replaced. With keepInvalid those three kinds of reference stay as written instead.
bool zDecodeHexHTMLEntities(std::wstring& text, bool keepInvalid = false);

// XML: & < > " ' as the five predefined entities; characters XML 1.0 forbids (controls other than
// tab, line feed and carriage return, lone surrogates, U+FFFE/U+FFFF) are dropped.
std::wstring zEscapeXMLCharacters(std::wstring_view text);
// Element content: only & < > are escaped (quotes stay), forbidden characters dropped.
std::wstring zEscapeXMLCharacters_PCDATA(std::wstring_view text);
std::wstring zUnescapeXMLCharacters(std::wstring_view text);

// The escaper every XML writer of the suite uses for element content and attribute values.
//  - & < > become &amp; &lt; &gt;; in attribute values " becomes &quot; (attributes are written in
//    double quotes); ' is never escaped.
//  - A carriage return becomes &#13; (a parser would read a raw one as a line feed); in attribute
//    values tab and line feed also become &#9; and &#10; (a parser would read raw ones as spaces).
//  - A stored surrogate pair is written as the character it encodes. Lone surrogates and
//    U+FFFE/U+FFFF are not characters and are dropped.
//  - The other controls U+0000..U+001F cannot be carried by XML 1.0 in any form, not even as a
//    character reference. zXML_CONTROLS_DROP leaves them out: for documents that strict XML 1.0
//    parsers read (the native dictionary file), which stay readable by every reader. Where the
//    text is read back by the suite's own lenient readers (node fragments, property lists),
//    zXML_CONTROLS_CHARREF writes them as decimal references ("&#1;") so nothing is lost.
// Every other character is copied unchanged.
enum zeXMLPlace { zXML_CONTENT = 0, zXML_ATTRIBUTE = 1 };
enum zeXMLControls { zXML_CONTROLS_DROP = 0, zXML_CONTROLS_CHARREF = 1 };
void zAppendEscapedXML(std::wstring& out, std::wstring_view text, zeXMLPlace place, zeXMLControls controls);
std::wstring zEscapeXML(std::wstring_view text, zeXMLPlace place, zeXMLControls controls);
// The same appended to UTF-8 output, from wide text or from UTF-8 (read as zFromUTF8 reads it):
// the bytes are those of zToUTF8 over zEscapeXML's result.
void zAppendEscapedXML8(std::string& out, std::wstring_view text, zeXMLPlace place, zeXMLControls controls);
void zAppendEscapedXML8(std::string& out, std::string_view utf8, zeXMLPlace place, zeXMLControls controls);
// True for the characters XML 1.0 can carry (tab, LF, CR, U+0020..U+D7FF, U+E000..U+FFFD,
// U+10000..U+10FFFF).
bool zIsXMLChar(uint32_t c);

// One CSV field (RFC 4180): quoted when it holds the separator, a quote, a line break or a leading
// or trailing space; quotes doubled. zUnEscapeCSVString reverses it.
std::wstring zEscapeCSVString(std::wstring_view text, wchar_t separator = L',');
std::wstring zUnEscapeCSVString(std::wstring_view field);

// Percent-encoding of the UTF-8 bytes of text; only A-Z a-z 0-9 - . _ ~ stay as they are.
std::string zURLEscape(std::wstring_view text);
std::string zURLEscape8(std::string_view utf8);
// Decodes %HH sequences (and "+" as a space when plusIsSpace); malformed sequences stay as written.
// The result is UTF-8 decoded to wide text.
std::wstring zURLUnescape(std::string_view text, bool plusIsSpace = false);
// The same decoding for text from outside: false, and `out` empty, when a "%" is not followed by
// two hexadecimal digits. The bytes are left as UTF-8.
bool zURLUnescapeStrict(std::string_view text, std::string& out, bool plusIsSpace = false);

// True when a link target is harmless to put into an href or src: a relative reference (no scheme)
// or one of the schemes http, https and mailto. Control characters and blanks are ignored when the
// scheme is read, as browsers do, so "java\tscript:" counts as javascript: and is refused; so are
// data:, file:, zedra: and every other scheme.
bool zIsSafeLinkURL(std::wstring_view url);
// True for an absolute http or https address (scheme in any case) with a host and without blanks
// or control characters anywhere: the only addresses the programs open in a browser.
bool zIsWebAddress(std::wstring_view url);

// A string literal body for JavaScript or JSON: \ " ' and controls escaped, U+2028/U+2029 and every
// "<" escaped (\u003c), so neither "</script", "<!--" nor "<script" can change how a <script>
// element around the text is parsed.
std::wstring zEscapeJSString(std::wstring_view text);

// The body of a CSS quoted string (for font names and the like in a style sheet): every character
// other than letters, digits, space, "-", "_", "." and "," becomes a CSS hexadecimal escape ("\22 ",
// "\3c ", ...), so the text can neither end the string, the rule or the <style> element it is in.
// Controls (and U+0000) are dropped.
std::wstring zEscapeCSSString(std::wstring_view text);

// Every "&" doubled, so that a menu item or list label shows the ampersands of a name.
std::wstring zEscapeMenuAmpersands(const std::wstring& text);

// XML names (XML 1.0 fifth edition NameStartChar / NameChar).
// 0 when text is a valid name, else the 1-based position of the first bad character (1 for "").
size_t zIsValidXMLName(std::wstring_view text);
// Replaces bad characters by "_" and prefixes "_" when the first character cannot start a name;
// "" becomes "_".
void zMakeValidXMLName(std::wstring& text);
// True when text begins with "xml" in any case (names reserved by XML); a reserved name is also
// reported through the visible-warning hook.
bool zCheckReservedXMLName(std::wstring_view text);
