#include "Shared/sorts/localesortconfig_ui.h"

#include <wx/window.h>

#include "Shared/dialogs/textinput_ui.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/sort/sortwindows.h"
#include "quendle/text/utf.h"

namespace {

bool ConfigureLocaleSort(zcSortWindows& sort, void* parentWindow)
{
    if (zApp()->GetNoUserInteraction())
        return false;
    std::wstring tag;
    if (!moGetTextFromUser(tag, "Language tag whose alphabetical order this method uses (for example sv, de-AT):",
                           "Locale sort", zFromUTF8(sort.GetLanguageTag()), static_cast<wxWindow*>(parentWindow)))
        return false;
    if (!sort.SetLanguageTag(zToUTF8(tag))) {
        moLogVisibleWarning(L"No collation could be made for \"%ls\"; the sort method is unchanged.", tag.c_str());
        return false;
    }
    return true;
}

}  // namespace

void zInstallLocaleSortConfigurer()
{
    zcSortWindows::SetConfigureHook(&ConfigureLocaleSort);
}
