/*
 * Resolves image names to icon sources and file paths without loading anything. A caller first
 * asks zFindImageSource for a table entry; with one, zShippedImagePath builds the path of the
 * shipped icon for the wanted size, and without one, zFindMenuImagePath gives the file the name
 * stands for. The paths depend on the globals g_sDataPath and g_sAppDataPath, which are read anew
 * on each call, so they must be set before the first lookup. The table itself is constant and
 * filled during static initialisation, so initialisers of other source files must not rely on it.
 */
#include "Shared/menus/menuimage.h"

#include "quendle/base/globals.h"
#include "quendle/text/path.h"

namespace
{
// Image name -> desktop-theme art id (empty: the theme names no such action) and shipped file.
// Shipped files are icons of the Tango set, except those named "drawn-...", drawn for this
// program where the set has nothing that fits (tools/make_icons makes both).
const std::map<std::wstring, zsImageSource> kImages = {
    // Files, documents and the program
    {L"NewDocument.png", {"wxART_NEW", L"document-new.png"}},
    {L"OpenDocument.png", {"wxART_FILE_OPEN", L"document-open.png"}},
    {L"project_open.png", {"wxART_FILE_OPEN", L"document-open.png"}},
    {L"Save.png", {"wxART_FILE_SAVE", L"document-save.png"}},
    {L"Print.png", {"wxART_PRINT", L"document-print.png"}},
    {L"Exit.png", {"wxART_QUIT", L"system-log-out.png"}},
    {L"Folder.png", {"wxART_FOLDER", L"folder.png"}},
    {L"folder.png", {"wxART_FOLDER", L"folder.png"}},
    {L"AddMulti.png", {"", L"folder-new.png"}},
    {L"MultiDocument.png", {"", L"folder-saved-search.png"}},
    {L"Compare.png", {"", L"preferences-system-windows.png"}},
    {L"NetworkUpdate.png", {"wxART_REFRESH", L"view-refresh.png"}},
    {L"Samples.png", {"", L"package-x-generic.png"}},
    {L"WindowsODBC.png", {"", L"network-server.png"}},
    {L"database.png", {"", L"network-server.png"}},
    {L"JSON.png", {"", L"drawn-json.png"}},
    {L"Excel.png", {"", L"x-office-spreadsheet.png"}},
    {L"MicrosoftWord.png", {"", L"x-office-document.png"}},
    {L"MicrosoftWordOn.png", {"", L"drawn-document-on.png"}},
    {L"WordList.png", {"", L"x-office-document.png"}},
    // Editing
    {L"Restore.png", {"wxART_UNDO", L"edit-undo.png"}},
    {L"Clipboard.png", {"wxART_COPY", L"edit-copy.png"}},
    {L"Copy.png", {"wxART_COPY", L"edit-copy.png"}},
    {L"Cut.png", {"wxART_CUT", L"edit-cut.png"}},
    {L"Paste.png", {"wxART_PASTE", L"edit-paste.png"}},
    {L"Search.png", {"wxART_FIND", L"edit-find.png"}},
    {L"SearchIcon.png", {"wxART_FIND", L"edit-find.png"}},
    {L"FindNext.png", {"wxART_FIND", L"edit-find.png"}},
    {L"Tag.png", {"", L"bookmark-new.png"}},
    {L"ClearTags.png", {"", L"edit-clear.png"}},
    {L"Reset.png", {"", L"edit-clear.png"}},
    {L"Filter.png", {"", L"drawn-filter.png"}},
    {L"Unapply.png", {"wxART_STOP", L"process-stop.png"}},
    {L"Caution.png", {"wxART_WARNING", L"dialog-warning.png"}},
    {L"Add.png", {"wxART_PLUS", L"list-add.png"}},
    {L"Up.png", {"wxART_GO_UP", L"go-up.png"}},
    {L"Down.png", {"wxART_GO_DOWN", L"go-down.png"}},
    {L"Move.png", {"", L"drawn-move.png"}},
    {L"Code.png", {"", L"text-x-script.png"}},
    {L"zdCorpus.png", {"", L"internet-news-reader.png"}},
    // Text formatting
    {L"Bold.png", {"", L"format-text-bold.png"}},
    {L"Italics.png", {"", L"format-text-italic.png"}},
    {L"Underline.png", {"", L"format-text-underline.png"}},
    {L"Strikethrough.png", {"", L"format-text-strikethrough.png"}},
    {L"Superscript.png", {"", L"drawn-superscript.png"}},
    {L"Subscript.png", {"", L"drawn-subscript.png"}},
    {L"AlignLeft.png", {"", L"format-justify-left.png"}},
    {L"AlignCenter.png", {"", L"format-justify-center.png"}},
    {L"AlignRight.png", {"", L"format-justify-right.png"}},
    {L"AlignJustify.png", {"", L"format-justify-fill.png"}},
    {L"Border.png", {"", L"drawn-border.png"}},
    {L"Styles.png", {"", L"preferences-desktop-theme.png"}},
    {L"Whitespace.png", {"", L"drawn-whitespace.png"}},
    {L"PreviewEditTags.png", {"", L"drawn-tags.png"}},
    {L"Spelling.png", {"", L"preferences-desktop-font.png"}},
    // Views
    {L"SideBySideView.png", {"", L"drawn-side-by-side.png"}},
    {L"Fullscreen.png", {"wxART_FULL_SCREEN", L"view-fullscreen.png"}},
    {L"Tree.png", {"", L"format-indent-more.png"}},
    {L"Zoom.png", {"", L"drawn-zoom-original.png"}},
    {L"ZoomIn.png", {"", L"drawn-zoom-in.png"}},
    {L"ZoomOut.png", {"", L"drawn-zoom-out.png"}},
    {L"Columns.png", {"", L"drawn-columns.png"}},
    {L"ColumnsOn.png", {"", L"drawn-columns.png"}},
    {L"ColumnsOff.png", {"", L"format-justify-left.png"}},
    {L"One.png", {"", L"text-x-generic.png"}},
    {L"Notes.png", {"", L"accessories-text-editor.png"}},
    {L"DateTime.png", {"", L"office-calendar.png"}},
    {L"DocInfo.png", {"wxART_INFORMATION", L"dialog-information.png"}},
    {L"TerminologyReferencesOff.png", {"", L"text-x-generic.png"}},
    {L"TerminologyReferencesOn.png", {"", L"mail-forward.png"}},
    // Entries
    {L"NewEntry.png", {"wxART_PLUS", L"list-add.png"}},
    {L"Dustbin.png", {"wxART_DELETE", L"user-trash.png"}},
    {L"First.png", {"wxART_GOTO_FIRST", L"go-first.png"}},
    {L"Previous.png", {"wxART_GO_BACK", L"go-previous.png"}},
    {L"Next.png", {"wxART_GO_FORWARD", L"go-next.png"}},
    {L"Last.png", {"wxART_GOTO_LAST", L"go-last.png"}},
    {L"Google.png", {"", L"applications-internet.png"}},
    {L"Reverse.png", {"", L"drawn-reverse.png"}},
    {L"Camera.png", {"", L"camera-photo.png"}},
    {L"CheckedIn.png", {"", L"emblem-readonly.png"}},
    {L"CheckedOutSelf.png", {"", L"go-jump.png"}},
    // Dictionary, users and statistics
    {L"EditDtd.png", {"", L"document-properties.png"}},
    {L"DtdStructure.png", {"", L"document-properties.png"}},
    {L"Users.png", {"", L"system-users.png"}},
    {L"UserAdd.png", {"", L"contact-new.png"}},
    {L"edit_user.png", {"", L"contact-new.png"}},
    {L"UserEdit.png", {"", L"accessories-text-editor.png"}},
    {L"UserDelete.png", {"wxART_DELETE", L"edit-delete.png"}},
    {L"UserPurge.png", {"", L"user-trash.png"}},
    {L"UserPassword.png", {"", L"system-lock-screen.png"}},
    {L"password.png", {"", L"system-lock-screen.png"}},
    {L"Sort.png", {"", L"drawn-sort.png"}},
    {L"SortAscending.png", {"", L"drawn-sort.png"}},
    {L"Statistics.png", {"", L"x-office-spreadsheet.png"}},
    {L"UserStatistics.png", {"", L"utilities-system-monitor.png"}},
    {L"Ruler.png", {"", L"x-office-document-template.png"}},
    {L"ErrorCheck.png", {"", L"document-print-preview.png"}},
    // Settings and tools
    {L"Hamburger.png", {"", L"drawn-menu.png"}},
    {L"Options.png", {"", L"preferences-system.png"}},
    {L"OptionsGeneral.png", {"", L"preferences-system.png"}},
    {L"OptionsKeyboardShortcuts.png", {"", L"preferences-desktop-keyboard-shortcuts.png"}},
    {L"OptionsFonts.png", {"", L"preferences-desktop-font.png"}},
    {L"OptionsProperties.png", {"", L"document-properties.png"}},
    {L"ConfigureCorpus.png", {"", L"preferences-system.png"}},
    {L"F1Config.png", {"", L"preferences-desktop.png"}},
    {L"TreeConfig.png", {"", L"preferences-desktop.png"}},
    {L"PreviewConfig.png", {"", L"preferences-desktop.png"}},
    {L"MiniConfig.png", {"", L"emblem-system.png"}},
    {L"Character.png", {"", L"accessories-character-map.png"}},
    // Section-window tabs (F1 to F7)
    {L"F1.png", {"", L"document-properties.png"}},
    {L"F2.png", {"", L"text-x-generic-template.png"}},
    {L"F3.png", {"wxART_FIND", L"edit-find.png"}},
    {L"F4.png", {"", L"preferences-desktop-theme.png"}},
    {L"F5.png", {"", L"drawn-filter.png"}},
    {L"F6.png", {"", L"internet-news-reader.png"}},
    {L"F7.png", {"", L"text-html.png"}},
    // Corpus searches and word lists
    {L"SearchBusy.png", {"", L"media-playback-start.png"}},
    {L"SearchPaused.png", {"", L"media-playback-pause.png"}},
    {L"SearchDone.png", {"", L"media-playback-stop.png"}},
    {L"WordlistBusy.png", {"", L"media-playback-start.png"}},
    {L"WordlistDone.png", {"", L"media-playback-stop.png"}},
    {L"WebCrawler.png", {"", L"internet-web-browser.png"}},
    // Help, information and the web
    {L"Help.png", {"wxART_HELP", L"help-browser.png"}},
    {L"Help_32x32.png", {"wxART_HELP", L"help-browser.png"}},
    {L"Info.png", {"wxART_INFORMATION", L"dialog-information.png"}},
    {L"Info32.png", {"wxART_INFORMATION", L"dialog-information.png"}},
    {L"Videos.png", {"", L"video-x-generic.png"}},
    {L"video.png", {"", L"video-x-generic.png"}},
    {L"Website.png", {"", L"internet-web-browser.png"}},
    {L"WhatsNew.png", {"", L"software-update-available.png"}},
    {L"CheckForUpdates.png", {"", L"system-software-update.png"}},
    {L"agt_support.png", {"", L"internet-group-chat.png"}},
};

// Tells whether the path lies below the folder, by comparing text only: case counts, and neither
// links nor ".." are resolved. The folder itself does not count as lying below itself, and an
// empty folder contains nothing.
bool StartsWithFolder(std::wstring_view path, std::wstring_view folder)
{
    // Trailing slashes are dropped so that "/opt/app/" and "/opt/app" behave alike. Only the view
    // shrinks; the caller's string is unchanged. A folder made of slashes alone ends up empty and
    // matches nothing.
    while (!folder.empty() && folder.back() == L'/')
        folder.remove_suffix(1);
    // The character after the prefix must be a slash, or a sibling folder with a longer name would
    // match. With folder "/opt/app" (8 characters), "/opt/app/a.png" has a slash at index 8 and
    // passes, while "/opt/apple/a.png" has "l" there and fails. The size test comes first and
    // keeps that index inside the path.
    return !folder.empty() && path.size() > folder.size() &&
           path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == L'/';
}
}  // namespace

// Returns a reference to the one constant table, so callers may keep it, or pointers to its
// entries, until the program ends.
const std::map<std::wstring, zsImageSource>& zImageTable()
{
    return kImages;
}

// The returned pointer refers into the constant table: it stays valid for the rest of the run and
// must not be deleted.
const zsImageSource* zFindImageSource(std::wstring_view nameOrPath)
{
    // Only paths that start with a slash are tested against the data folder. A bare name or a
    // relative path such as "sub/Save.png" goes straight to the lookup and is found as "Save.png",
    // whereas "/home/me/Save.png" gives null unless the data folder is above it.
    if (!nameOrPath.empty() && nameOrPath.front() == L'/' &&
        !StartsWithFolder(nameOrPath, g_sDataPath))
        return nullptr;
    // The match is exact, including case and extension, which is why the table lists both
    // "Folder.png" and "folder.png". A name spelt any other way needs an entry of its own.
    const auto it = kImages.find(zFilenameGetNameWithoutPath(nameOrPath));
    return it == kImages.end() ? nullptr : &it->second;
}

// Rounds down to a shipped size, so an icon is at most enlarged afterwards, except below 16, where
// the smallest one must be shrunk. For example, 20 gives 16, 31 gives 24 and 48 gives 32; zero and
// negative values give 16.
int zShippedIconSize(int wanted)
{
    // The limits are tested from the largest down, so the first one reached is the right one. A
    // new size needs its test in this order and a folder of that name with every icon in it.
    if (wanted >= 32)
        return 32;
    return wanted >= 24 ? 24 : 16;
}

// Only builds the path and does not check that the file exists. For "Save.png" at a wanted size of
// 28, the folder is "Images/Icons/24" and the file "document-save.png", both below the data
// folder.
std::wstring zShippedImagePath(const zsImageSource& source, int wanted)
{
    const std::wstring folder =
        zPathCombine(L"Images/Icons", std::to_wstring(zShippedIconSize(wanted)));
    return zPathCombine(zPathCombine(g_sDataPath, folder), source.sFile);
}

std::wstring zFindMenuImagePath(const std::wstring& name)
{
    // A name with a slash already says where its file is, so neither images folder is searched for
    // it. The empty name is handed back too, because combining it with a folder would give a path
    // to the folder itself.
    if (name.empty() || name.find(L'/') != std::wstring::npos)
        return name;
    const std::wstring own = zPathCombine(zPathCombine(g_sAppDataPath, L"Images/Menu"), name);
    // The application-data folder comes first, so a file placed there replaces the one of the same
    // name in the data folder. The check is made on every call, so a file added later is picked up
    // by the next lookup.
    if (zFileExists(own))
        return own;
    // This last choice is returned unchecked, so the caller has to cope with a file that is not
    // there.
    return zPathCombine(zPathCombine(g_sDataPath, L"Images/Menu"), name);
}
