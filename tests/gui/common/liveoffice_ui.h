#pragma once
// A window check's own headless LibreOffice (tests/platform/liveoffice) as the editor's office.
#include <string>

#include "Shared/options/options.h"
#include "platform/officebridge.h"
#include "tests/gui/common/check.h"
#include "tests/platform/liveoffice/liveoffice.h"

namespace zdgui
{
/// Starts `office` and makes its pipe the office connection the editor reads (the Word window
/// reads it when it is made); false, with a failed check saying why, when it did not start.
/// Needs zd_test_liveoffice in the program's link.
inline bool StartOfficeForEditor(zdtest::CLiveOffice& office)
{
    std::string error;
    if (!Check(office.Start(error), "a headless LibreOffice runs with its own pipe and profile " + error))
        return false;
    zGetOptions()->SetString(ZD_OFFICE_CONNECTION_GROUP, ZD_OFFICE_CONNECTION_KEY, office.Pipe());
    return true;
}
}  // namespace zdgui
