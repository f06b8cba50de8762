#pragma once
// CMSWord: the word processor the user already runs (LibreOffice Writer, through the office
// bridge): reads the word or selection at the cursor with the sentence around it, and inserts a
// text after the selection. Nothing is ever started; without a running Writer every operation
// returns false at once and shows nothing.
#include <string>
#include <vector>

#include <wx/string.h>

#include "platform/officebridge.h"

/// The reading's rules applied to a Writer answer: a selection of two or more characters
/// (trimmed) is the text, with the sentence outputs "" and -1; otherwise the word at the cursor
/// (trimmed), or else, when the cursor is not at position 0, the word before it; then the trimmed
/// sentence, its start and end, and the cursor's offset clamped into [start, end] and below the
/// trimmed length. The text (not the sentence) is cut at `maxLength` characters. False for an
/// answer that is not zOFFICE_DONE.
constexpr size_t zWORD_TEXT_MAX = 100000000;
bool zApplyWordRules(const zsOfficeAnswer& answer, std::wstring& text, std::wstring& sentence, int& start, int& end,
                     int& relPos, size_t maxLength = zWORD_TEXT_MAX);

class CMSWord
{
public:
    static constexpr size_t kMaxTextLength = zWORD_TEXT_MAX;

    /// `pipe`: the preference "/MSWordIntegration" "OfficeConnection"; `bridge`: the program's
    /// bridge unless a test gives its own.
    explicit CMSWord(std::wstring pipe = ZD_OFFICE_CONNECTION_DEFAULT, zcOfficeBridge* bridge = nullptr);

    /// Starts the bridge. On failure logs "WARNING: Failed to initialize Word automation control"
    /// and every later call returns false.
    bool Init();
    bool IsInitialised() const { return m_bInitialised; }
    void SetInitialised(bool on) { m_bInitialised = on; }

    /// Appends the text read (one item) to `words` and fills the sentence outputs; false with
    /// nothing appended when nothing was read. `outcome` (optional) says why.
    bool GetWordText(std::vector<wxString>& words, std::wstring& sentence, int& start, int& end, int& relPos,
                     zeOfficeOutcome* outcome = nullptr);
    /// The word part of GetWordText's reading, without the sentence: `text` becomes the text
    /// read; false with `text` unchanged when nothing was read (`outcome`, optional, says why).
    bool FetchCurrentWordText(std::wstring& text, zeOfficeOutcome* outcome = nullptr);
    /// Inserts `text` directly after the current selection of the active Writer document.
    bool InsertText(const std::wstring& text, zeOfficeOutcome* outcome = nullptr);

private:
    zcOfficeBridge& Bridge() { return m_pBridge ? *m_pBridge : zGetOfficeBridge(); }

    std::wstring m_sPipe;
    zcOfficeBridge* m_pBridge;
    bool m_bInitialised = false;
};
