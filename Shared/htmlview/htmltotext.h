#pragma once
// Plain text of an HTML string: text runs kept, script and style content dropped (up to the end
// tag of that element), line breaks for br, bare p, tr and li tags, a blank for td and div tags;
// tags are told apart by their whole name ("link" is no "li"). Tabs become blanks and runs of
// blanks shrink to one. Comparisons of rendered entries and the corpus's page conversion use it.
#include <string>

#include "Shared/htmlview/htmlparser.h"

class zcHTMLToTextParser : public zcHTMLParser
{
public:
    /// Hands over the collected text, tidied, and empties it.
    void GetText(std::wstring& out);
    /// With true, the start and end tags of every block element (headings, list and definition
    /// items, tables, sections, p with attributes ...) also part words, as a page shows them; the
    /// corpus's page copies use it, so no two words of a page are glued together.
    void SetBlockBreaks(bool on) { m_bBlockBreaks = on; }

protected:
    void Content(const std::wstring& text) override;
    void Element(const std::wstring& tag) override;
    void EndElement(const std::wstring& tag) override;

private:
    std::wstring m_sText;
    bool m_bBlockBreaks = false;
    std::wstring m_sSkipUntil;  ///< upper-case name of the script or style element being skipped
};

void zHTMLStringToTextString(const std::wstring& html, std::wstring& out);
