#pragma once
// User accounts of a document: zcUser (name, password hash, privileges, field rights) and
// zcUserManager (the accounts, log-on state, acting user per thread).

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

class zcInStream;
class zcOutStream;

// Password hashing: PBKDF2-HMAC-SHA256 with a random 16-byte salt, stored as
// "$pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
constexpr unsigned zPASSWORD_ITERATIONS_DEFAULT = 600000;
// Returns "" only when the random source or the KDF fails.
std::string zHashPassword(const std::wstring& password, unsigned iterations = zPASSWORD_ITERATIONS_DEFAULT);
// True when `password` matches `stored` (compared in constant time). A malformed stored
// text, or one asking for fewer than 1 or more than 10,000,000 iterations, never matches.
bool zVerifyPassword(const std::wstring& password, const std::string& stored);
// True when `stored` has the hashed form above (otherwise it is a legacy clear value).
bool zIsPasswordHash(const std::string& stored);

class zcUser {
public:
    zcUser() = default;

    uint32_t GetID() const { return m_nID; }
    void SetID(uint32_t id) { m_nID = id; }
    const std::wstring& GetName() const { return m_sName; }
    void SetName(const std::wstring& s) { m_sName = s; }
    const std::wstring& GetFullname() const { return m_sFullname; }
    void SetFullname(const std::wstring& s) { m_sFullname = s; }
    const std::wstring& GetDescription() const { return m_sDescription; }
    void SetDescription(const std::wstring& s) { m_sDescription = s; }

    // The stored hash (or a legacy clear value loaded from an old file).
    const std::string& GetPassword() const { return m_sPassword; }
    // Hashes `clear` with the given iteration count; false when hashing failed (the old
    // password stays).
    bool SetPassword(const std::wstring& clear, unsigned iterations = zPASSWORD_ITERATIONS_DEFAULT);
    void SetPasswordHashed(const std::string& hash) { m_sPassword = hash; }
    // Checks a clear password; a legacy clear value is compared in constant time too.
    bool CheckPassword(const std::wstring& clear) const;

    bool IsDeleted() const { return m_bDeleted; }
    void SetDeleted(bool b) { m_bDeleted = b; }
    void ToggleDeleted() { m_bDeleted = !m_bDeleted; }

    // General privileges (PRIVILEGE_*). Privilege 0 is always held.
    bool HasPrivilege(int privilege) const;
    void SetPrivilege(int privilege);
    void RemovePrivilege(int privilege);
    // Every general privilege of the manager's list, and every field right.
    void SetAllPrivileges();
    const std::set<int>& GetPrivileges() const { return m_setPrivileges; }

    // Field rights: every field has every right until a right is cleared. Element rights
    // use attribute ID 0; an attribute right also needs the element's right.
    bool HasElemPrivileges(unsigned elemID, unsigned right) const;
    void SetElemPrivileges(unsigned elemID, unsigned right);
    void ClearElemPrivileges(unsigned elemID, unsigned right);
    bool HasAttrPrivileges(unsigned elemID, unsigned attrID, unsigned right) const;
    void SetAttrPrivileges(unsigned elemID, unsigned attrID, unsigned right);
    void ClearAttrPrivileges(unsigned elemID, unsigned attrID, unsigned right);

    // The packed text of the field rights: "elem,attr,right" triples of the cleared rights,
    // separated by ";", in ascending order ("" when nothing is cleared).
    const std::wstring& GetFieldPrivileges() const { return m_sFieldPrivileges; }
    void SetFieldPrivileges(const std::wstring& text) { m_sFieldPrivileges = text; }
    // Writes the rights into the packed text.
    void PackFieldPrivilegesString();
    // Reads the packed text into the rights; malformed triples are skipped. Returns false
    // when any was skipped.
    bool UnpackFieldPrivilegesString();

private:
    uint32_t m_nID = 0;
    std::wstring m_sName, m_sFullname, m_sDescription;
    std::string m_sPassword;
    bool m_bDeleted = false;
    std::set<int> m_setPrivileges;
    std::set<std::tuple<unsigned, unsigned, unsigned>> m_setDenied;
    std::wstring m_sFieldPrivileges;
};

// The accounts of one document. Not copyable. Account changes are guarded by the
// document's lock; the acting-user stack is per thread.
class zcUserManager {
public:
    zcUserManager();
    ~zcUserManager();
    zcUserManager(const zcUserManager&) = delete;
    zcUserManager& operator=(const zcUserManager&) = delete;

    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool b);
    // May the document be opened without logging on (cleared by a database open and by
    // Save As).
    bool GetAllowOpenWithoutLogon() const { return m_bAllowWithoutLogon; }
    void SetAllowOpenWithoutLogon(bool b) { m_bAllowWithoutLogon = b; }
    // Accounts without the deleted mark while user management is on; 0 when it is off.
    unsigned GetNumActiveUsers() const;

    unsigned GetNumUsers() const { return unsigned(m_apUsers.size()); }
    zcUser* GetUser(unsigned i) const { return i < m_apUsers.size() ? m_apUsers[i].get() : nullptr; }
    zcUser* FindUserByName(const std::wstring& name) const;
    zcUser* FindUserByID(uint32_t id) const;
    bool UserExists(const zcUser* user) const;

    // Appends a new account with all privileges and a hashed password. Null when the name
    // is empty or taken, or hashing failed. The caller announces it (Evt_UserAdded).
    zcUser* AddUser(const std::wstring& name, const std::wstring& password,
                    const std::wstring& fullname, const std::wstring& description,
                    const zcUser* creator = nullptr);
    // Appends an account as stored (hash or legacy clear value). Null for a duplicate ID or
    // name. Raises the next free ID above `id`.
    zcUser* AddUserLoad(uint32_t id, const std::wstring& name, const std::string& passHash,
                        const std::wstring& fullname, const std::wstring& description);
    // Removes and deletes the account (logs it off first when it is the current user).
    bool PurgeUser(zcUser* user);
    uint32_t GetNextUserID() const { return m_nNextID; }
    void SetNextUserID(uint32_t id) { m_nNextID = id; }

    // Log-on with a clear password: the account must exist, not be deleted, and match. A
    // legacy clear value is replaced by a hash on success.
    bool Logon(const std::wstring& name, const std::wstring& password);
    // Log-on with the stored hash itself (reopening the same document in this process).
    bool LogonHashed(const std::wstring& name, const std::string& hash);
    void Logoff(bool notify = true);
    void ForceLogon(zcUser* user);
    // Checks a name and password without changing the log-on state (server sessions).
    zcUser* Authenticate(const std::wstring& name, const std::wstring& password) const;
    zcUser* GetCurrentUser() const { return m_pCurrent; }

    // The user on whose behalf this thread acts (server requests); falls back to the
    // logged-on user when the thread has none.
    void SetActingUser(zcUser* user);
    void PopActingUser();
    zcUser* GetActingUser() const;

    // The general privilege types, in display order: (ID, English name).
    static unsigned GetNumPrivilegeTypes();
    static bool GetPrivilegeType(unsigned i, int& id, std::wstring& name);

    // Iteration count for new hashes (tests lower it; never below 1000).
    void SetHashIterations(unsigned n);
    unsigned GetHashIterations() const { return m_nIterations; }

    // The accounts block: a versioned record of the switches, the next ID and every
    // account (hashes, never clear passwords). Read fails cleanly on truncated or lying
    // input and then leaves the manager unchanged.
    // Without passwords the password fields are written empty (blocks sent to other programs).
    bool SaveBlock_Users(zcOutStream& out, bool withPasswords = true) const;
    bool ReadBlock_Users(zcInStream& in, unsigned length);

    void Clear();

private:
    std::vector<std::unique_ptr<zcUser>> m_apUsers;
    zcUser* m_pCurrent = nullptr;
    bool m_bEnabled = false;
    bool m_bAllowWithoutLogon = false;
    uint32_t m_nNextID = 1;
    unsigned m_nIterations = zPASSWORD_ITERATIONS_DEFAULT;
};
