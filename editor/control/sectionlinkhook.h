#pragma once
// How the per-document controller hands a "zedra://" link it wrote itself to a section window's
// link dispatcher without reaching into windows. The section windows register a receiver; the
// receiver runs the link through the window's dispatcher as a program-made link (a privileged
// command needs no page token there, since no page wrote it). Pages never reach this path: only
// code of the program calls zSendProgramLink. A program without section windows registers none.
// GUI thread.
#include <string>

class CSectionWindow;
class zcDocument;

/// Runs program-made links in section windows.
class zcSectionLinkReceiver
{
public:
    virtual ~zcSectionLinkReceiver() = default;
    /// The document `window` shows; null when it is not a section window of this receiver.
    virtual zcDocument* GetWindowDocument(CSectionWindow* window) const = 0;
    /// Runs `link` in the window's link dispatcher as written by the program; true when handled.
    virtual bool RunProgramLink(CSectionWindow* window, const std::wstring& link) = 0;
    /// Runs the window's own command `id` (as its menu would); false when it is not one of this
    /// receiver's windows.
    virtual bool RunSectionCommand(CSectionWindow* window, unsigned id) = 0;
};

/// Registers the receiver (null removes it); the caller keeps it alive while registered.
void zSetSectionLinkReceiver(zcSectionLinkReceiver* receiver);
zcSectionLinkReceiver* zGetSectionLinkReceiver();

enum zeProgramLinkResult
{
    PROGRAMLINK_RUN,             ///< the window's dispatcher handled the link
    PROGRAMLINK_NOT_HANDLED,     ///< the dispatcher ran but did not handle it
    PROGRAMLINK_NOTHING_TO_SEND, ///< no window or an empty link
    PROGRAMLINK_NO_RECEIVER,     ///< no section windows in this program
    PROGRAMLINK_WRONG_DOCUMENT,  ///< the window shows another document (or none)
};

/// Hands `link` to `window` when the window shows `doc`; logs every outcome but the first with
/// `method` as the caller's name.
zeProgramLinkResult zSendProgramLink(const char* method, CSectionWindow* window, zcDocument* doc,
                                     const std::wstring& link);
