#pragma once
// What the command controller and the per-document controllers need of the main frame. The frame
// implements it and hands itself to the controller once it exists (CController::SetFrame); until
// then the controllers have no frame and every frame-bound command does nothing. As a source of
// section windows it also names the windows that apply changed settings.
#include "quendle/base/log.h"
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "editor/control/settingsdialogs.h"
#include "quendle/runtime/progress.h"

class CSectionWindow;
class wxWindow;
class zcDocument;
class zcElementDetailsTarget;
class zcTaggedEntriesSource;
class zcNode;
struct zsCommandNode;

class zcControllerFrame : public zcSectionWindowSource
{
public:
    virtual ~zcControllerFrame() = default;

    /// The frame as a parent window for dialogs.
    virtual wxWindow* GetControllerParent() = 0;
    /// The frame's client size in pixels.
    virtual void GetControllerFrameSize(int& width, int& height) const = 0;
    /// Opens the help window on a page or topic.
    virtual void ShowHelp(const std::wstring& topic) = 0;
    /// The windows of the frame's window list whose window kind is 0 (section windows), in order.
    virtual std::vector<CSectionWindow*> GetSectionWindowList() const = 0;
    /// Number of windows in the frame's window list, of any kind.
    virtual unsigned GetWindowListCount() const = 0;
    /// Whether the frame shows the section tab bar.
    virtual bool HasTabs() const = 0;
    /// The section window of the application's selected section, or null.
    virtual CSectionWindow* GetSelectedSectionWindow() const = 0;
    /// The section window whose section contains the node, or null.
    virtual CSectionWindow* FindSectionWindowForNode(zcNode* node) const = 0;
    /// The window's tagged entries (subentries.h); null when the window keeps no tags.
    virtual const zcTaggedEntriesSource* GetTaggedEntriesSource(CSectionWindow* window) const
    {
        (void)window;
        return nullptr;
    }
    /// The window as the target of the element details page (subentries.h); null when it shows
    /// none (the reader).
    virtual zcElementDetailsTarget* GetElementDetailsTarget(CSectionWindow* window) const
    {
        (void)window;
        return nullptr;
    }
    /// Posts a menu command to the frame (it runs later, from the event loop).
    virtual void PostMenuCommand(int id) = 0;
    /// Rebuilds the toolbars after an icon-size setting changed: the main toolbar alone when
    /// `mainToolbar` (the section windows and what they show stay as they are), else the section
    /// windows with their preview toolbars.
    virtual void ApplyToolbarIconSizes(bool mainToolbar) = 0;
    /// Opens a browser window on a checked http or https address; an earlier window of the same
    /// address is closed first, so each address has at most one.
    virtual void OpenBrowserWindow(const std::wstring& url) = 0;
    /// Shows the multi-document search window (`focus`: gives it the keyboard focus); a frame
    /// without one says that it is not available.
    virtual void OpenMultiDocumentManager(bool focus)
    {
        (void)focus;
        moLogVisibleWarning("The multi-document manager is not available in this version");
    }
    /// Runs a named command of the multi-document search window (see zsMultiDocHooks); false
    /// when the window is not open or does not know the command.
    virtual bool MultiDocumentCommand(const std::wstring& command, const std::vector<std::wstring>& args)
    {
        (void)command;
        (void)args;
        return false;
    }
    /// Runs a "word/<sub>" command on the Word integration window (see zsWordWindowHooks); false
    /// for a command the window does not know. Without the window open it tells the user that
    /// inserting needs it (true: the call was answered).
    virtual bool WordCommand(const std::string& sub, const std::vector<std::wstring>& args)
    {
        (void)sub;
        (void)args;
        moLogVisibleWarning("Inserting into a word processor needs Tools > Word integration");
        return true;
    }
    /// The F3 search for `text` in the selected section window (its search tab comes to the
    /// front); false without a section window.
    virtual bool SearchInSelectedSection(const std::wstring& text)
    {
        (void)text;
        return false;
    }
    /// The F6 corpus search for `text` in the selected section window (its corpus tab comes to the
    /// front); false without a section window or without a corpus panel there.
    virtual bool CorpusSearchInSelectedSection(const std::wstring& text)
    {
        (void)text;
        return false;
    }
    /// Entry > New in the selected section window with `text` offered as the new entry's text;
    /// false without a section window.
    virtual bool NewEntryInSelectedSection(const std::wstring& text)
    {
        (void)text;
        return false;
    }
    /// Opens the character tool on `text` with the size given; the frame keeps one (an earlier one
    /// goes). A frame without one says that it is not available.
    virtual void OpenCharacterTool(const std::wstring& text, int width, int height)
    {
        (void)text, (void)width, (void)height;
        SayNotAvailable("The character tool");
    }
    /// Tells the user plainly that `what` is not available in this version; a frame without its
    /// own message says it as a visible warning.
    virtual void SayNotAvailable(const wxString& what)
    {
        moLogVisibleWarning(L"%ls: not available in this version.", what.wc_str());
    }
    /// Pops up the text-command menu of `term` over the frame at the mouse position and runs the
    /// chosen command; a frame without windows does nothing.
    virtual void ShowTextCommandsMenu(const std::wstring& term) { (void)term; }
    /// A command of the selected section window's preview view: "print", "copy" (the view's
    /// selection) or "source" (the page's source); false when there is no such window or its view
    /// cannot (the caller then says so).
    virtual bool PreviewViewCommand(const std::string& command)
    {
        (void)command;
        return false;
    }
    /// Appends the selected section window's tree-view and attributes settings submenus.
    virtual void AddSectionSettingsSubmenus(std::vector<zsCommandNode>& menu) { (void)menu; }
    /// Opens the settings dialog of a group (settingsdialogs.h); false when the frame has none.
    virtual bool OpenSettingsDialog(zeSettingsGroup group)
    {
        (void)group;
        return false;
    }
    /// A progress dialog over the frame for a long command (it closes when the object goes);
    /// null in a frame without windows, where the command runs without one.
    virtual std::unique_ptr<zcProgress> NewProgressDisplay() { return nullptr; }
    virtual bool IsLowPowerMode() const = 0;
    virtual void ToggleLowPowerMode() = 0;
};
