/*
 * Keeps one process-wide receiver pointer and passes links written by the program through it.
 * zSendProgramLink tests its input, then the receiver, then the document the window shows, and
 * runs the link once all three hold.
 */
#include "editor/control/sectionlinkhook.h"

#include "quendle/base/log.h"

namespace
{
zcSectionLinkReceiver* s_pReceiver = nullptr;
}

void zSetSectionLinkReceiver(zcSectionLinkReceiver* receiver)
{
    s_pReceiver = receiver;
}

zcSectionLinkReceiver* zGetSectionLinkReceiver()
{
    return s_pReceiver;
}

zeProgramLinkResult zSendProgramLink(const char* method, CSectionWindow* window, zcDocument* doc,
                                     const std::wstring& link)
{
    if (!window || link.empty())
        return PROGRAMLINK_NOTHING_TO_SEND;
    if (!s_pReceiver) {
        moLog(L"%hs: no section window runs links in this program (%ls)", method, link.c_str());
        return PROGRAMLINK_NO_RECEIVER;
    }
    zcDocument* shown = s_pReceiver->GetWindowDocument(window);
    // A null `doc` is refused before the comparison, so a window without a document never matches
    // it.
    if (!doc || shown != doc) {
        moLog(L"%hs: the section window does not show this document; link not sent (%ls)", method, link.c_str());
        return PROGRAMLINK_WRONG_DOCUMENT;
    }
    if (!s_pReceiver->RunProgramLink(window, link)) {
        moLog(L"%hs: the section window did not handle the link (%ls)", method, link.c_str());
        return PROGRAMLINK_NOT_HANDLED;
    }
    return PROGRAMLINK_RUN;
}
