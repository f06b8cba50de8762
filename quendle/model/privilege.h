#pragma once
// Privilege numbers of user accounts and the document-level privilege test.

class zcDocument;
class zcUser;

enum zePrivilege {
    PRIVILEGE_NONE = 0,             // commands that need no privilege
    PRIVILEGE_EDITDTD = 100,        // structure definition, styles, document properties
    PRIVILEGE_ADMIN = 200,          // user administration and the document lock
    PRIVILEGE_ADDENTRIES = 300,
    PRIVILEGE_EDITENTRIES = 301,
    PRIVILEGE_DELETEENTRIES = 302,
    PRIVILEGE_EXPORT = 400
};

// Field rights of HasAttrPrivileges and kin.
enum { FIELDRIGHT_EDIT = 1, FIELDRIGHT_SHOW = 2 };

// True when the document's user management is off or has no active users; otherwise the
// acting user's (else the logged-on user's) HasPrivilege(n); false with no user or no
// document. Privilege 0 always passes for a user.
bool zCheckPrivilege(zcDocument* doc, int privilege);
// The same test for an explicit user (false when none, unless user management is off).
bool zCheckGivenUserPrivilege(zcDocument* doc, const zcUser* user, int privilege);
