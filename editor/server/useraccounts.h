#pragma once
// The logic of the user accounts dialog, apart from its window: the rows of the privilege check
// list, what a tick does to an account, and the checks of typed names and passwords.
#include <string>
#include <vector>

#include "quendle/model/modeldefs.h"

class zcDocument;
class zcUser;
class zcUserManager;

/// One row of the privilege check list: a general privilege (its ID), or the edit right of one
/// field (element ID, attribute ID, level 1).
struct zsPrivilegeItem
{
    bool bGeneral = true;
    int nPrivilegeID = 0;
    moID elemID = 0;
    moID attrID = 0;
    unsigned nLevel = 1;
    std::wstring sLabel;
};

/// The check list's rows: every general privilege type of the user manager in its order, then
/// "  (Edit) <element>: <attribute>" for every attribute of every element of the document's
/// structure that is not a special element, except the automatic ones (number, user and date
/// stamps). Empty without a document.
std::vector<zsPrivilegeItem> zBuildPrivilegeItems(const zcDocument* doc);

/// Whether a row is ticked for `user` (never without a user).
bool zIsPrivilegeItemTicked(const zsPrivilegeItem& item, const zcUser* user);

/// Ticks or unticks a row for `user`. Refused (false, nothing changed) when `user` is the
/// manager's current user and the row would take user administration (200) away from them.
/// Field rows repack the user's field-rights text.
bool zTickPrivilegeItem(const zcUserManager& users, zcUser& user, const zsPrivilegeItem& item, bool on);

/// "All": every general privilege and every field right.
void zGrantAllPrivileges(zcUser& user);
/// "None": no general privilege and no right on the listed fields; fields the list does not show
/// keep their rights, and the current user keeps user administration when they held it.
void zRevokeListedPrivileges(const zcUserManager& users, zcUser& user, const std::vector<zsPrivilegeItem>& items);

/// What is wrong with typed account values; several may hold at once.
enum : unsigned
{
    ACCOUNT_OK = 0,
    ACCOUNT_NAME_EMPTY = 1,
    ACCOUNT_NAME_TAKEN = 2,       ///< another account has the name (compared as the manager finds names)
    ACCOUNT_PASS_MISMATCH = 4,    ///< password and confirmation differ (case-sensitive)
    ACCOUNT_PASS_EMPTY = 8,
};
/// A new account: name non-empty and free, password non-empty and confirmed.
unsigned zCheckNewAccount(const zcUserManager& users, const std::wstring& name, const std::wstring& password,
                          const std::wstring& confirmation);
/// An account renamed to `name`: non-empty, and no other account has it.
unsigned zCheckAccountName(const zcUserManager& users, const zcUser* self, const std::wstring& name);
/// A new password: non-empty and confirmed.
unsigned zCheckNewPassword(const std::wstring& password, const std::wstring& confirmation);

/// Whether the logged-on user may change the accounts of `doc`: privilege 200, or nobody active.
bool zMayManageUsers(zcDocument* doc);
/// Whether the two switches (user management on, open without logging on) may be changed: as
/// above, and the document is not held by a multi-user source (database or server).
bool zMayChangeUserSwitches(zcDocument* doc, bool networkDocument);
