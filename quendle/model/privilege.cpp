/*
 * Decides whether a user may act in a document: without active user management anyone may,
 * otherwise the user must exist there, not be deleted and hold the privilege.
 */
#include "quendle/model/privilege.h"

#include "quendle/model/document.h"
#include "quendle/model/user.h"

bool zCheckGivenUserPrivilege(zcDocument* doc, const zcUser* user, int privilege)
{
    if (!doc)
        return false;
    zcUserManager* um = doc->GetUserManager();
    // Tested before the user, so a null user passes here.
    if (!um || !um->IsEnabled() || um->GetNumActiveUsers() == 0)
        return true;
    if (!user || user->IsDeleted() || !um->UserExists(user))
        return false;
    return user->HasPrivilege(privilege);
}

bool zCheckPrivilege(zcDocument* doc, int privilege)
{
    if (!doc)
        return false;
    zcUserManager* um = doc->GetUserManager();
    const zcUser* user = um ? um->GetActingUser() : nullptr;
    return zCheckGivenUserPrivilege(doc, user, privilege);
}
