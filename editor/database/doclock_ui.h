#pragma once
// CDlgDocLock: the small window that lists the users still logged on while the maintenance lock
// waits for them, with Force logoff; and the re-logon after one's own password changed.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class zcODBC;
class zcDocument;

/// The lock wait of zcODBC (installed with zSetODBCDocLockWait): shows or refreshes the window,
/// lets events run for about a second, and answers false once the window was closed or Escape
/// was pressed. Null `waiting` closes the window.
bool zShowDocLockWait(zcODBC* driver, const std::vector<std::pair<uint32_t, std::wstring>>* waiting);

/// The log-on dialog after the account's password was changed by another editor (installed with
/// zSetODBCRelogon); true when the user logged on again.
bool zAskODBCRelogon(zcDocument* doc, const std::wstring& name);
