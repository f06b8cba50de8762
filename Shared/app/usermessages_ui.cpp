/*
 * Brings up the message boxes and warning boxes at start, and takes the warning boxes down at the
 * end.
 */
#include "Shared/app/usermessages_ui.h"

#include "Shared/messages/messagebox_ui.h"
#include "Shared/messages/visiblewarnings.h"
#include "quendle/runtime/appcontext.h"

void zStartUserMessages(bool noUserInteraction)
{
    // False leaves the core's present setting alone rather than switching interaction back on.
    if (noUserInteraction)
        zApp()->SetNoUserInteraction(true);
    zInstallMessageBoxWindows();
    zInstallVisibleWarningBoxes();
}

void zStopUserMessages()
{
    zRemoveVisibleWarningBoxes();
}
