#pragma once
// The Word integration window's logic: where it opens, the links of its page read back, its search
// options by link name, and the commands behind the links, run against a host that stands for the
// frame, the controller and the section windows. Window-free.
#include <string>
#include <vector>

#include "quendle/filter/multisearch.h"

/// A rectangle in screen pixels; `nRight` and `nBottom` are the first pixels outside.
struct zsWordArea
{
    int nLeft = 0;
    int nTop = 0;
    int nRight = 0;
    int nBottom = 0;
};

/// The window's place and size; -1 for a value never stored.
struct zsWordGeometry
{
    int nX = -1;
    int nY = -1;
    int nWidth = -1;
    int nHeight = -1;
};

/// Where the window opens, given the stored values and the desktop's work area. A missing size,
/// or a side under 30 pixels, gives 320 by 200. A missing place, or one outside the work area,
/// gives a corner of the work area by the taskbar's side: top-right when the area starts below 0
/// (taskbar at the top), bottom-left when it starts right of 0 (taskbar at the left), else
/// bottom-right, never left of or above the area. A window reaching past the right or bottom edge is shrunk to end there.
zsWordGeometry zPlaceWordWindow(const zsWordGeometry& stored, const zsWordArea& workArea);

/// The settings group of the window's place and size ("XPos", "YPos", "XSize", "YSize").
inline constexpr const wchar_t* ZD_WORD_WINDOW_GROUP = L"/MSWordIntegration/Window";

/// Sets the search option the page's links name ("SubentrySearch", "UseFilters",
/// "IncludeIncomplete", "SearchAllTermLanguages", "WordOn", "ExcelOn"); false, with nothing
/// changed, for any other name.
bool zSetWordOption(CSearchOptions& options, const std::wstring& name, bool on);

/// The page's toolbar commands ("DOCOMMAND/<name>").
enum zeWordCommand
{
    WORDCMD_NONE,       ///< a name the page does not write
    WORDCMD_F3,         ///< "F3": the editor's F3 search for the word
    WORDCMD_F6,         ///< "F6": the editor's F6 search for the word
    WORDCMD_MDM,        ///< "MDM": the multi-document search window
    WORDCMD_CELL_MENU,  ///< the text-command menu of the spreadsheet cell's text
    WORDCMD_WORD_MENU   ///< the text-command menu of the word read
};

/// A followed link of the window's page, read. Only the text is read here; whether a section or
/// an entry exists is the host's to say.
struct zsWordLink
{
    enum Kind
    {
        NONE,          ///< empty, or nothing the page writes
        MULTIDOC,      ///< a hit's text-command or create-entry link (see zParseMultiDocLink)
        COMMAND,       ///< "DOCOMMAND/<name>": eCommand
        EDIT,          ///< "EDIT:<node ID>": nNodeId (-1 when it does not read)
        CLOSE,         ///< "CLOSE"
        ADD,           ///< "ADD"
        OPEN,          ///< "OPEN": the program's name in the page header
        RESULT_MENU,   ///< "RESULTSTRING_POPUP/<i>": nIndex (-1 when it does not read)
        OPTION,        ///< "OPTION/<name>/<ON|OFF>": sOption, bOn; sOption "" with fewer parts
        SECTION        ///< "[<n>]L[<node ID>]<rest>": nSection, nNodeId, sRest (with "zedra://");
                       ///< or "[<n>]" and an entry link by ID: nSection, nNodeId, sRest ""
    } eKind = NONE;
    zeWordCommand eCommand = WORDCMD_NONE;
    std::wstring sOption;
    bool bOn = false;
    long long nNodeId = -1;
    int nIndex = -1;
    int nSection = -1;
    std::wstring sRest;
};
/// Reads a link ("zedra://" optional). Numbers are decimal digits only. A section link without
/// an entry ("L[<id>]" with a number) reads as NONE: the page marks only entries.
zsWordLink zParseWordLink(const std::wstring& link);

/// What the window's commands act on: the main frame, the controller and the section windows.
class zcWordWindowHost
{
public:
    virtual ~zcWordWindowHost() = default;
    virtual bool HasDocument() const = 0;
    /// Shows and raises the main frame and leaves its expanded view.
    virtual void RaiseFrame() = 0;
    /// Selects the entry in the selected section window; false when there is none.
    virtual bool EditEntry(long long nodeId) = 0;
    /// Starts a new entry with the text in the selected section window; false when there is none.
    virtual bool NewEntry(const std::wstring& text) = 0;
    /// Asks the frame to close the window (the Tools toggle, posted).
    virtual void PostClose() = 0;
    virtual void ShowTextCommandMenu(const std::wstring& text) = 0;
    virtual void F3Search(const std::wstring& text) = 0;
    virtual void F6Search(const std::wstring& text) = 0;
    virtual void OpenMultiDocumentManager() = 0;
    /// A hit's link, handled as the multi-document search window handles it.
    virtual bool MultiDocLink(const std::wstring& link) = 0;
    /// True when section window `section` (0 the first) exists and its section has the entry.
    virtual bool SectionHasEntry(int section, long long nodeId) const = 0;
    /// Hands a link to the section window's own dispatcher; its answer.
    virtual bool SectionLink(int section, const std::wstring& link) = 0;
    /// Inserts the text into the word processor; on failure `reason` says why for the user.
    virtual bool InsertIntoWordProcessor(const std::wstring& text, std::wstring& reason) = 0;
    /// Tells the user something (a message box in the window).
    virtual void Tell(const std::wstring& message) = 0;
};

/// The window's state that its links and commands read and change.
class zcWordWindowState
{
public:
    CSearchOptions m_SearchOptions;
    std::vector<std::wstring> m_asResultStrings;
    std::wstring m_sWordText;
    std::wstring m_sExcelValue;
    std::wstring m_sNoResultsText;
    /// Popup menus open from the window; the move handle stays still while above 0.
    int m_nMenuDepth = 0;
    /// Milliseconds until the poll forgets what it read and rebuilds; -1 when idle.
    int m_nRefreshCountdown = -1;

    /// Runs a followed link of the page; true when it was the window's to handle.
    bool OnLink(const std::wstring& link, zcWordWindowHost& host);
    /// Runs a command of the page's toolbar; false for WORDCMD_NONE.
    bool DoPseudoToolbarCommand(zeWordCommand command, zcWordWindowHost& host);
    /// The controller's "word/<sub>" command. "inserttext" inserts the first argument and tells
    /// the user when it cannot; false for another sub-command or no argument.
    bool GenericCommand(const std::string& sub, const std::vector<std::wstring>& args, zcWordWindowHost& host);

private:
    void TextMenu(const std::wstring& text, zcWordWindowHost& host);
};
