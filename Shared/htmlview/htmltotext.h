#pragma once
// Plain text of an HTML string: text runs kept, script and style content dropped, line breaks for
// br, bare p, tr and li tags, a blank for td and div tags; tabs become blanks and runs of blanks
// shrink to one. Comparisons of rendered entries and the corpus's page conversion use it.
#include <string>

#include "Shared/htmlview/htmlparser.h"

class zcHTMLToTextParser : public zcHTMLParser
{
public:
    /// Hands over the collected text, tidied, and empties it.
    void GetText(std::wstring& out);

protected:
    void Content(const std::wstring& text) override;
    void Element(const std::wstring& tag) override;
    void EndElement(const std::wstring& tag) override;

private:
    std::wstring m_sText;
    bool m_bSkip = false;
};

void zHTMLStringToTextString(const std::wstring& html, std::wstring& out);
