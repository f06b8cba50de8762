/*
 * Decides what the accounts dialog may show and change, without touching a window or taking a lock
 * itself. A list of privilege rows drives most of it: the rows are built from the general
 * privilege types and the document's structure, and each is then read from or written to a user
 * object. The name and password checks return bit flags that can be combined. The dialog code
 * holds the document's write lock around the calls that change a user.
 */
#include "editor/server/useraccounts.h"

#include "Shared/editing/editgate.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/privilege.h"
#include "quendle/model/user.h"

namespace
{
bool IsAutomatic(zeDefaultType t)
{
    return t == ATTRDEF_AUTONUMBER || t == ATTRDEF_USERCREATED || t == ATTRDEF_USERCHANGED ||
           t == ATTRDEF_DATECREATED || t == ATTRDEF_DATECHANGED;
}
}  // namespace

std::vector<zsPrivilegeItem> zBuildPrivilegeItems(const zcDocument* doc)
{
    std::vector<zsPrivilegeItem> items;
    if (!doc)
        return items;
    // These rows rely on bGeneral being true by default; only the field rows below clear it.
    for (unsigned i = 0; i < zcUserManager::GetNumPrivilegeTypes(); ++i) {
        zsPrivilegeItem item;
        if (zcUserManager::GetPrivilegeType(i, item.nPrivilegeID, item.sLabel))
            items.push_back(std::move(item));
    }
    zcDTD* dtd = doc->GetDTD();
    // A document without a structure still gets its general rows, because the loop tests dtd
    // before using it.
    for (unsigned e = 0; dtd && e < dtd->GetNumElements(); ++e) {
        const zcElement* elem = dtd->GetElement(e);
        if (!elem || zIsSpecialElement(elem->GetID()))
            continue;
        for (unsigned a = 0; a < elem->GetNumAttributes(); ++a) {
            const zcAttribute* attr = elem->GetAttribute(a);
            if (!attr || IsAutomatic(attr->GetDefaultType()))
                continue;
            zsPrivilegeItem item;
            item.bGeneral = false;
            item.elemID = elem->GetID();
            item.attrID = attr->GetID();
            item.sLabel = std::wstring(L"  (Edit) ") + elem->GetName() + L": " + attr->GetName();
            items.push_back(std::move(item));
        }
    }
    return items;
}

bool zIsPrivilegeItemTicked(const zsPrivilegeItem& item, const zcUser* user)
{
    if (!user)
        return false;
    if (item.bGeneral)
        return user->HasPrivilege(item.nPrivilegeID);
    if (!item.elemID)
        return false;
    // An attribute ID of 0 turns the row into one about the whole element.
    return item.attrID ? user->HasAttrPrivileges(item.elemID, item.attrID, item.nLevel)
                       : user->HasElemPrivileges(item.elemID, item.nLevel);
}

bool zTickPrivilegeItem(const zcUserManager& users, zcUser& user, const zsPrivilegeItem& item, bool on)
{
    if (item.bGeneral) {
        if (on) {
            user.SetPrivilege(item.nPrivilegeID);
        } else {
            // The refusal comes before any change and covers just this case: other privileges, and
            // administration on other accounts, can still be unticked.
            if (item.nPrivilegeID == PRIVILEGE_ADMIN && users.GetCurrentUser() == &user)
                return false;
            user.RemovePrivilege(item.nPrivilegeID);
        }
        return true;
    }
    // A field row without an element changes nothing yet counts as done, so the caller does not
    // put the tick back.
    if (!item.elemID)
        return true;
    if (item.attrID) {
        if (on)
            user.SetAttrPrivileges(item.elemID, item.attrID, item.nLevel);
        else
            user.ClearAttrPrivileges(item.elemID, item.attrID, item.nLevel);
    } else {
        if (on)
            user.SetElemPrivileges(item.elemID, item.nLevel);
        else
            user.ClearElemPrivileges(item.elemID, item.nLevel);
    }
    user.PackFieldPrivilegesString();
    return true;
}

void zGrantAllPrivileges(zcUser& user)
{
    user.SetAllPrivileges();
    user.PackFieldPrivilegesString();
}

void zRevokeListedPrivileges(const zcUserManager& users, zcUser& user, const std::vector<zsPrivilegeItem>& items)
{
    // Has to be read before SetAllPrivileges, which would make the test true even for a current
    // user who did not hold administration.
    const bool keepAdmin = users.GetCurrentUser() == &user && user.HasPrivilege(PRIVILEGE_ADMIN);
    user.SetAllPrivileges();
    for (unsigned i = 0; i < zcUserManager::GetNumPrivilegeTypes(); ++i) {
        int id = 0;
        std::wstring name;
        if (zcUserManager::GetPrivilegeType(i, id, name))
            user.RemovePrivilege(id);
    }
    if (keepAdmin)
        user.SetPrivilege(PRIVILEGE_ADMIN);
    for (const zsPrivilegeItem& item : items) {
        if (item.bGeneral || !item.elemID)
            continue;
        if (item.attrID)
            user.ClearAttrPrivileges(item.elemID, item.attrID, item.nLevel);
        else
            user.ClearElemPrivileges(item.elemID, item.nLevel);
    }
    user.PackFieldPrivilegesString();
}

unsigned zCheckNewAccount(const zcUserManager& users, const std::wstring& name, const std::wstring& password,
                          const std::wstring& confirmation)
{
    // An empty name with the passwords "a" and "b" gives 1 | 4 = 5, so the caller can report both
    // problems.
    return zCheckAccountName(users, nullptr, name) | zCheckNewPassword(password, confirmation);
}

unsigned zCheckAccountName(const zcUserManager& users, const zcUser* self, const std::wstring& name)
{
    if (name.empty())
        return ACCOUNT_NAME_EMPTY;
    const zcUser* other = users.FindUserByName(name);
    // With a null self, any match counts as taken. On a rename the account may find itself, which
    // lets it keep its name.
    return other && other != self ? ACCOUNT_NAME_TAKEN : ACCOUNT_OK;
}

unsigned zCheckNewPassword(const std::wstring& password, const std::wstring& confirmation)
{
    // A mismatch is tested first, so at most one flag comes back: "" with "x" gives 4, two empty
    // strings give 8.
    if (password != confirmation)
        return ACCOUNT_PASS_MISMATCH;
    return password.empty() ? ACCOUNT_PASS_EMPTY : ACCOUNT_OK;
}

bool zMayManageUsers(zcDocument* doc)
{
    return doc && zUserHasPrivilege(PRIVILEGE_ADMIN, doc);
}

bool zMayChangeUserSwitches(zcDocument* doc, bool networkDocument)
{
    return zMayManageUsers(doc) && !networkDocument;
}
