#pragma once
// CSelectFileInfo: the "Select Language/Encoding" dialog of the texts list, a language selector
// and, when offered, a choice of the encodings the corpus reads.
#include <wx/dialog.h>

#include <string>
#include <utility>
#include <vector>

class CPanelLangSelector;
class wxChoice;

class CSelectFileInfo : public wxDialog
{
public:
    /// withEncoding adds the encoding choice (starting with no entry chosen).
    CSelectFileInfo(wxWindow* parent, bool withEncoding);

    /// The chosen language code; "" when none was chosen.
    std::wstring GetLanguage() const;
    /// The chosen encoding name; "" without the choice or when nothing was chosen.
    std::wstring GetEncoding() const;

    /// The encodings offered, (name, description), in their order.
    static const std::vector<std::pair<std::wstring, std::wstring>>& Encodings();

    CPanelLangSelector* m_pLangPanel = nullptr;
    wxChoice* m_pEncodingChoice = nullptr;
};
