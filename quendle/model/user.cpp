/*
 * Keeps the user accounts of a manager, hashes and checks their passwords, and answers which
 * rights a user has. A log-on finds the account by name, checks the password against the stored
 * hash and makes the account current, then announces it through events. Acting users, kept on a
 * stack per thread, take precedence over the current one. Field rights are held as a set of
 * denials, so whatever is not listed is allowed. The accounts are saved as one block, and reading
 * it back replaces them only after the whole block has parsed.
 */
#include "quendle/model/user.h"

// The SHA-256 context API is deprecated in OpenSSL 3 but kept; it is what lets a context be copied
// as a plain value.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "quendle/model/privilege.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/serialise.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

namespace {

constexpr const char* kPrefix = "$pbkdf2-sha256$";
constexpr unsigned kSaltBytes = 16;
constexpr unsigned kHashBytes = 32;
// Upper bound for both making and parsing hashes, so that a stored count cannot keep a log-on busy
// without limit.
constexpr unsigned kMaxIterations = 10000000;

// High half of the byte first: 0x3f gives "3f".
std::string ToHex(const unsigned char* p, size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// Empty input succeeds with an empty result, so callers that need bytes must test for that. After
// a failure `out` may hold the bytes decoded so far.
bool FromHex(std::string_view hex, std::string& out)
{
    if (hex.size() % 2)
        return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int v = 0;
        auto r = std::from_chars(hex.data() + i, hex.data() + i + 2, v, 16);
        // The pointer test catches pairs such as "4g", where from_chars stops after one digit
        // without an error.
        if (r.ec != std::errc() || r.ptr != hex.data() + i + 2)
            return false;
        out += char(v);
    }
    return true;
}

// PBKDF2 with HMAC-SHA-256 (RFC 8018) for one block of output. The key's two padded blocks are
// hashed once; each round then continues copies of those two states, two compressions in all.
// The library's own PBKDF2 copies and clears whole HMAC contexts every round, which made a log-on
// at the default strength take twice as long.
bool Derive(const std::string& password, const std::string& salt, unsigned iterations, unsigned char* out)
{
    static_assert(kHashBytes == SHA256_DIGEST_LENGTH, "one block of output");
    unsigned char key[SHA256_CBLOCK] = {};
    // HMAC takes a key of one 64-byte block: a longer password is replaced by its 32-byte digest,
    // a shorter one is copied. The zero initialisation pads the rest in both cases.
    if (password.size() > sizeof key)
        SHA256(reinterpret_cast<const unsigned char*>(password.data()), password.size(), key);
    else
        std::copy(password.begin(), password.end(), key);
    unsigned char pad[SHA256_CBLOCK];
    SHA256_CTX inner, outer, c;
    for (size_t i = 0; i < sizeof pad; ++i)
        pad[i] = key[i] ^ 0x36;
    bool ok = SHA256_Init(&inner) && SHA256_Update(&inner, pad, sizeof pad);
    for (size_t i = 0; i < sizeof pad; ++i)
        pad[i] = key[i] ^ 0x5c;
    ok = ok && SHA256_Init(&outer) && SHA256_Update(&outer, pad, sizeof pad);
    unsigned char u[SHA256_DIGEST_LENGTH], t[SHA256_DIGEST_LENGTH];
    // The block number 1 in big-endian form, which PBKDF2 appends to the salt. One block gives the
    // 32 bytes needed, so there is no block 2.
    static const unsigned char kFirstBlock[4] = {0, 0, 0, 1};
    // A plain assignment resumes from the state after the padded key; inner and outer themselves
    // must stay unchanged for the later rounds.
    c = inner;
    ok = ok && SHA256_Update(&c, salt.data(), salt.size()) && SHA256_Update(&c, kFirstBlock, 4) && SHA256_Final(u, &c);
    c = outer;
    ok = ok && SHA256_Update(&c, u, sizeof u) && SHA256_Final(u, &c);
    std::copy(u, u + sizeof u, t);
    // Starts at 1 because the first HMAC is already in u and t; with iterations = 1 the loop does
    // not run.
    for (unsigned round = 1; ok && round < iterations; ++round) {
        c = inner;
        SHA256_Update(&c, u, sizeof u);
        SHA256_Final(u, &c);
        c = outer;
        SHA256_Update(&c, u, sizeof u);
        SHA256_Final(u, &c);
        // The result is the XOR of the outputs of all rounds, so each u must be folded in before
        // the next round overwrites it.
        for (size_t i = 0; i < sizeof t; ++i)
            t[i] ^= u[i];
    }
    if (ok)
        std::copy(t, t + sizeof t, out);
    // All of these depend on the password. OPENSSL_cleanse is used because a plain memset of
    // variables about to go out of scope may be optimised away.
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    OPENSSL_cleanse(&c, sizeof c);
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(t, sizeof t);
    return ok;
}

struct ParsedHash {
    unsigned iterations = 0;
    std::string salt, hash;
};

// Splits prefix, iteration count, salt and hash, the last two in hex, as in
// "$pbkdf2-sha256$1000$<salt>$<hash>". Exactly two more '$' must follow the prefix. On failure p
// may be partly filled.
bool ParseHash(const std::string& stored, ParsedHash& p)
{
    if (stored.rfind(kPrefix, 0) != 0)
        return false;
    std::string_view rest(stored);
    rest.remove_prefix(std::char_traits<char>::length(kPrefix));
    size_t d1 = rest.find('$');
    if (d1 == std::string_view::npos)
        return false;
    size_t d2 = rest.find('$', d1 + 1);
    if (d2 == std::string_view::npos || rest.find('$', d2 + 1) != std::string_view::npos)
        return false;
    auto r = std::from_chars(rest.data(), rest.data() + d1, p.iterations);
    // The end pointer must reach the '$', so "1000x" is refused. A count of 0 or one above
    // kMaxIterations is refused too.
    if (r.ec != std::errc() || r.ptr != rest.data() + d1 || p.iterations < 1 || p.iterations > kMaxIterations)
        return false;
    // The salt may have any length but zero, while the hash must be exactly 32 bytes, since
    // zVerifyPassword compares that many.
    return FromHex(rest.substr(d1 + 1, d2 - d1 - 1), p.salt) && !p.salt.empty() &&
           FromHex(rest.substr(d2 + 1), p.hash) && p.hash.size() == kHashBytes;
}

// Compares two texts in time that depends on neither content nor length.
bool SameSecret(const std::string& a, const std::string& b)
{
    // CRYPTO_memcmp needs two buffers of equal size; comparing the digests provides that for texts
    // of different length.
    unsigned char ha[32], hb[32];
    unsigned la = 0, lb = 0;
    if (!EVP_Digest(a.data(), a.size(), ha, &la, EVP_sha256(), nullptr) ||
        !EVP_Digest(b.data(), b.size(), hb, &lb, EVP_sha256(), nullptr))
        return false;
    return CRYPTO_memcmp(ha, hb, sizeof ha) == 0;
}

struct PrivilegeType {
    int id;
    const wchar_t* name;
};
// Also the list SetAllPrivileges grants from: a privilege type left out here is neither listed by
// GetPrivilegeType nor given to new accounts.
const PrivilegeType kPrivilegeTypes[] = {
    {PRIVILEGE_EDITDTD, L"Edit structure, styles and properties"},
    {PRIVILEGE_ADMIN, L"User administration and document lock"},
    {PRIVILEGE_ADDENTRIES, L"Add entries"},
    {PRIVILEGE_EDITENTRIES, L"Edit entries"},
    {PRIVILEGE_DELETEENTRIES, L"Delete entries"},
    {PRIVILEGE_EXPORT, L"Export"},
};

// The acting users of this thread: (manager, user) pairs, innermost last.
thread_local std::vector<std::pair<const zcUserManager*, zcUser*>> t_ActingUsers;

}  // namespace

// Returns an empty string when no random salt can be had or the derivation fails. Each call draws
// a new salt, so hashing the same password twice gives different texts.
std::string zHashPassword(const std::wstring& password, unsigned iterations)
{
    // Zero becomes 1, and the upper limit is the one ParseHash enforces, so the text produced here
    // can be parsed again.
    iterations = std::clamp(iterations, 1u, kMaxIterations);
    unsigned char salt[kSaltBytes];
    if (RAND_bytes(salt, int(sizeof salt)) != 1)
        return std::string();
    unsigned char out[kHashBytes];
    const std::string saltText(reinterpret_cast<const char*>(salt), sizeof salt);
    if (!Derive(zToUTF8(password), saltText, iterations, out))
        return std::string();
    return std::string(kPrefix) + std::to_string(iterations) + "$" + ToHex(salt, sizeof salt) + "$" +
           ToHex(out, sizeof out);
}

// Judges the form only; it says nothing about which password the hash belongs to.
bool zIsPasswordHash(const std::string& stored)
{
    ParsedHash p;
    return ParseHash(stored, p);
}

// Salt and iteration count come from the stored text, so hashes made at another strength still
// verify after the manager's setting changes.
bool zVerifyPassword(const std::wstring& password, const std::string& stored)
{
    ParsedHash p;
    if (!ParseHash(stored, p))
        return false;
    unsigned char out[kHashBytes];
    if (!Derive(zToUTF8(password), p.salt, p.iterations, out))
        return false;
    return CRYPTO_memcmp(out, p.hash.data(), kHashBytes) == 0;
}

// --- zcUser ----------------------------------------------------------------------------------

bool zcUser::SetPassword(const std::wstring& clear, unsigned iterations)
{
    std::string h = zHashPassword(clear, iterations);
    // When hashing fails the previous password stays in force.
    if (h.empty())
        return false;
    m_sPassword = std::move(h);
    return true;
}

bool zcUser::CheckPassword(const std::wstring& clear) const
{
    if (zIsPasswordHash(m_sPassword))
        return zVerifyPassword(clear, m_sPassword);
    return SameSecret(zToUTF8(clear), m_sPassword);  // a legacy clear value
}

bool zcUser::HasPrivilege(int privilege) const
{
    return privilege == PRIVILEGE_NONE || m_setPrivileges.count(privilege) != 0;
}

void zcUser::SetPrivilege(int privilege)
{
    // PRIVILEGE_NONE is held by everyone in HasPrivilege, so it is never stored.
    if (privilege != PRIVILEGE_NONE)
        m_setPrivileges.insert(privilege);
}

void zcUser::RemovePrivilege(int privilege)
{
    m_setPrivileges.erase(privilege);
}

void zcUser::SetAllPrivileges()
{
    for (const auto& t : kPrivilegeTypes)
        m_setPrivileges.insert(t.id);
    // Lifts the element and attribute denials as well, so no field restriction survives.
    m_setDenied.clear();
}

// A denial is a triple of element, attribute and right, with attribute 0 standing for the element
// as a whole. Rights are compared as whole values: a denial of right 1 says nothing about right 3.
bool zcUser::HasElemPrivileges(unsigned elemID, unsigned right) const
{
    return m_setDenied.count({elemID, 0u, right}) == 0;
}

void zcUser::SetElemPrivileges(unsigned elemID, unsigned right)
{
    // Granting only removes the element's own denial; denials of single attributes remain.
    m_setDenied.erase({elemID, 0u, right});
}

void zcUser::ClearElemPrivileges(unsigned elemID, unsigned right)
{
    m_setDenied.insert({elemID, 0u, right});
}

// A denial on the element covers its attributes: with {7, 0, 2} stored, right 2 is refused for
// every attribute of element 7, and SetAttrPrivileges cannot lift that.
bool zcUser::HasAttrPrivileges(unsigned elemID, unsigned attrID, unsigned right) const
{
    return HasElemPrivileges(elemID, right) && m_setDenied.count({elemID, attrID, right}) == 0;
}

void zcUser::SetAttrPrivileges(unsigned elemID, unsigned attrID, unsigned right)
{
    m_setDenied.erase({elemID, attrID, right});
}

void zcUser::ClearAttrPrivileges(unsigned elemID, unsigned attrID, unsigned right)
{
    m_setDenied.insert({elemID, attrID, right});
}

// Writes the denials as "element,attribute,right" joined by ';', in the order of the set: {7,3,2}
// and {5,0,1} give "5,0,1;7,3,2". No denials give an empty string.
void zcUser::PackFieldPrivilegesString()
{
    std::wstring out;
    for (const auto& [e, a, r] : m_setDenied) {
        if (!out.empty())
            out += L';';
        out += std::to_wstring(e) + L',' + std::to_wstring(a) + L',' + std::to_wstring(r);
    }
    m_sFieldPrivileges = out;
}

// Replaces all denials by those in the string. Items that do not parse are left out and make the
// result false, but the others still take effect: "5,0,1;7,x,2" yields {5,0,1} and false.
bool zcUser::UnpackFieldPrivilegesString()
{
    std::set<std::tuple<unsigned, unsigned, unsigned>> denied;
    bool allGood = true;
    const std::string text = zToUTF8(m_sFieldPrivileges);
    size_t start = 0;
    // With <= an empty text or a trailing ';' gives one last empty item, which is skipped; start
    // then passes the size and ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view item(text.data() + start, end - start);
        if (!item.empty()) {
            unsigned v[3];
            const char* p = item.data();
            const char* stop = item.data() + item.size();
            bool ok = true;
            for (int k = 0; k < 3 && ok; ++k) {
                auto r = std::from_chars(p, stop, v[k]);
                // The first two numbers must be followed by a comma and the third must end the
                // item, so both "5,0" and "5,0,1,9" are refused.
                ok = r.ec == std::errc() && (k < 2 ? (r.ptr < stop && *r.ptr == ',') : r.ptr == stop);
                p = r.ptr + 1;
            }
            if (ok)
                denied.insert({v[0], v[1], v[2]});
            else
                allGood = false;
        }
        start = end + 1;
    }
    m_setDenied.swap(denied);
    return allGood;
}

// --- zcUserManager -----------------------------------------------------------------------

zcUserManager::zcUserManager() = default;

zcUserManager::~zcUserManager()
{
    // A manager created later at the same address would otherwise take this thread's leftover
    // pairs for its own.
    std::erase_if(t_ActingUsers, [this](const auto& p) { return p.first == this; });
}

void zcUserManager::SetEnabled(bool b)
{
    // Setting the same state again raises no event.
    if (m_bEnabled == b)
        return;
    m_bEnabled = b;
    Evt_UserManagementStatusChanged.Trigger(this, nullptr);
}

unsigned zcUserManager::GetNumActiveUsers() const
{
    if (!m_bEnabled)
        return 0;
    return unsigned(std::count_if(m_apUsers.begin(), m_apUsers.end(),
                                  [](const auto& u) { return !u->IsDeleted(); }));
}

// Accounts marked deleted are found too, so their names stay taken and callers must test IsDeleted
// themselves.
zcUser* zcUserManager::FindUserByName(const std::wstring& name) const
{
    for (const auto& u : m_apUsers)
        if (u->GetName() == name)
            return u.get();
    return nullptr;
}

zcUser* zcUserManager::FindUserByID(uint32_t id) const
{
    for (const auto& u : m_apUsers)
        if (u->GetID() == id)
            return u.get();
    return nullptr;
}

bool zcUserManager::UserExists(const zcUser* user) const
{
    // Only addresses are compared; the user passed in is not dereferenced.
    return user && std::any_of(m_apUsers.begin(), m_apUsers.end(), [user](const auto& u) { return u.get() == user; });
}

zcUser* zcUserManager::AddUser(const std::wstring& name, const std::wstring& password,
                               const std::wstring& fullname, const std::wstring& description,
                               const zcUser* /*creator*/)
{
    if (name.empty() || FindUserByName(name))
        return nullptr;
    auto u = std::make_unique<zcUser>();
    // Done before an ID is drawn, so a failed hash uses none up.
    if (!u->SetPassword(password, m_nIterations))
        return nullptr;
    // Skips IDs in use, and 0, which AddUserLoad refuses and which the counter reaches after the
    // largest 32-bit value.
    while (FindUserByID(m_nNextID) || m_nNextID == 0)
        ++m_nNextID;
    u->SetID(m_nNextID++);
    u->SetName(name);
    u->SetFullname(fullname);
    u->SetDescription(description);
    u->SetAllPrivileges();
    m_apUsers.push_back(std::move(u));
    return m_apUsers.back().get();
}

// Takes the ID and password text as saved, without hashing. Unlike AddUser it grants no
// privileges; the reader sets those afterwards.
zcUser* zcUserManager::AddUserLoad(uint32_t id, const std::wstring& name, const std::string& passHash,
                                   const std::wstring& fullname, const std::wstring& description)
{
    if (id == 0 || FindUserByID(id) || name.empty() || FindUserByName(name))
        return nullptr;
    auto u = std::make_unique<zcUser>();
    u->SetID(id);
    u->SetName(name);
    u->SetPasswordHashed(passHash);
    u->SetFullname(fullname);
    u->SetDescription(description);
    // Keeps the counter above the loaded IDs: loading ID 9 moves it to 10. The largest ID wraps it
    // to 0, which AddUser steps over.
    if (m_nNextID <= id)
        m_nNextID = id + 1;
    m_apUsers.push_back(std::move(u));
    return m_apUsers.back().get();
}

bool zcUserManager::PurgeUser(zcUser* user)
{
    auto it = std::find_if(m_apUsers.begin(), m_apUsers.end(), [user](const auto& u) { return u.get() == user; });
    if (it == m_apUsers.end())
        return false;
    // Logs off while the account still exists, so that m_pCurrent does not point to a destroyed
    // user.
    if (m_pCurrent == user)
        Logoff(true);
    std::erase_if(t_ActingUsers, [user](const auto& p) { return p.second == user; });
    // Holds the account until the function returns: handlers of Evt_UserPurged can still read it,
    // though the manager no longer finds it.
    std::unique_ptr<zcUser> gone = std::move(*it);
    m_apUsers.erase(it);
    Evt_UserPurged.Trigger(this, gone.get());
    return true;
}

bool zcUserManager::Logon(const std::wstring& name, const std::wstring& password)
{
    zcUser* u = Authenticate(name, password);
    if (!u)
        return false;
    // Possible only here, where the clear password is at hand and has just been checked. If
    // hashing fails, the old value stays and the log-on goes ahead.
    if (!zIsPasswordHash(u->GetPassword()))
        u->SetPassword(password, m_nIterations);  // replace the legacy clear value
    ForceLogon(u);
    return true;
}

bool zcUserManager::LogonHashed(const std::wstring& name, const std::string& hash)
{
    zcUser* u = FindUserByName(name);
    if (!u || u->IsDeleted() || !zIsPasswordHash(u->GetPassword()) || !zIsPasswordHash(hash))
        return false;
    // The whole text must match, salt and count included, so a fresh hash of the same password
    // does not pass.
    if (!SameSecret(hash, u->GetPassword()))
        return false;
    ForceLogon(u);
    return true;
}

void zcUserManager::Logoff(bool notify)
{
    if (!m_pCurrent)
        return;
    // Cleared before the events, so handlers asking for the current user already get none.
    m_pCurrent = nullptr;
    if (notify) {
        Evt_UserLogoff.Trigger(this, nullptr);
        Evt_PrivilegesChanged.Trigger(this, nullptr);  // the rights in force changed
    }
}

// Checks only that the account belongs to this manager; password and deleted state are the
// caller's concern. A user logged on before is replaced without a logoff event.
void zcUserManager::ForceLogon(zcUser* user)
{
    if (!UserExists(user))
        return;
    m_pCurrent = user;
    Evt_UserLogon.Trigger(this, user);
    Evt_PrivilegesChanged.Trigger(this, user);
}

// Changes neither the current user nor the stored password, in contrast to Logon. Unknown name,
// deleted account and wrong password all give null.
zcUser* zcUserManager::Authenticate(const std::wstring& name, const std::wstring& password) const
{
    zcUser* u = FindUserByName(name);
    if (!u) {
        // Spend the same effort for an unknown name, so timing does not reveal accounts.
        static const std::string dummy = zHashPassword(L"", m_nIterations);
        zVerifyPassword(password, dummy);
        return nullptr;
    }
    if (u->IsDeleted() || !u->CheckPassword(password))
        return nullptr;
    return u;
}

// Each call needs a PopActingUser on the same thread. A null user is stacked as well and makes
// GetActingUser return null instead of the current user.
void zcUserManager::SetActingUser(zcUser* user)
{
    t_ActingUsers.emplace_back(this, user);
}

void zcUserManager::PopActingUser()
{
    for (auto it = t_ActingUsers.rbegin(); it != t_ActingUsers.rend(); ++it)
        if (it->first == this) {
            // base() of a reverse iterator points one element further on, hence the step: for the
            // last of three pairs it.base() is end(), while std::next(it).base() is index 2. Pairs
            // of other managers stay where they are.
            t_ActingUsers.erase(std::next(it).base());
            return;
        }
}

zcUser* zcUserManager::GetActingUser() const
{
    for (auto it = t_ActingUsers.rbegin(); it != t_ActingUsers.rend(); ++it)
        if (it->first == this)
            return it->second;
    return m_pCurrent;
}

unsigned zcUserManager::GetNumPrivilegeTypes()
{
    return unsigned(std::size(kPrivilegeTypes));
}

bool zcUserManager::GetPrivilegeType(unsigned i, int& id, std::wstring& name)
{
    if (i >= std::size(kPrivilegeTypes))
        return false;
    id = kPrivilegeTypes[i].id;
    name = kPrivilegeTypes[i].name;
    return true;
}

void zcUserManager::SetHashIterations(unsigned n)
{
    // The lower limit of 1000 holds for the manager only; zHashPassword itself accepts 1. Existing
    // hashes keep the count they were made with.
    m_nIterations = std::clamp(n, 1000u, kMaxIterations);
}

void zcUserManager::Clear()
{
    std::erase_if(t_ActingUsers, [this](const auto& p) { return p.first == this; });
    // The pointer goes before the accounts it refers to. No events are raised, and the enabled
    // state and hash strength are kept.
    m_pCurrent = nullptr;
    m_apUsers.clear();
    m_nNextID = 1;
}

// --- the accounts block ----------------------------------------------------------------------

namespace {
// ReadBlock_Users accepts this value alone, so a change of the layout needs a new number and a
// reader for the old one.
constexpr int32_t kBlockVersion = 1;
// These limits are tested before anything is allocated or looped over, so a damaged count or
// length is refused early.
constexpr int32_t kMaxUsers = 100000;
constexpr int32_t kMaxPrivileges = 1000;
constexpr unsigned kMaxBlock = 64u * 1024u * 1024u;
}  // namespace

// The order and types of the fields must match ReadBlock_Users exactly, as the block carries no
// field marks.
bool zcUserManager::SaveBlock_Users(zcOutStream& out, bool withPasswords) const
{
    Str_WriteInt32(out, kBlockVersion);
    Str_WriteBool(out, m_bEnabled);
    Str_WriteBool(out, m_bAllowWithoutLogon);
    Str_WriteInt32(out, int32_t(m_nNextID));
    Str_WriteInt32(out, int32_t(m_apUsers.size()));
    for (const auto& u : m_apUsers) {
        Str_WriteInt32(out, int32_t(u->GetID()));
        Str_WriteString(out, u->GetName());
        Str_WriteString(out, u->GetFullname());
        Str_WriteString(out, u->GetDescription());
        // Without passwords an empty string still takes the field's place, which keeps the layout
        // the same.
        Str_WriteString(out, withPasswords ? zFromUTF8(u->GetPassword()) : std::wstring());
        Str_WriteBool(out, u->IsDeleted());
        Str_WriteInt32(out, int32_t(u->GetPrivileges().size()));
        for (int p : u->GetPrivileges())
            Str_WriteInt32(out, p);
        // Packing overwrites the user's field string, so it is done on a copy and saving leaves
        // the account as it was.
        zcUser copy(*u);
        copy.PackFieldPrivilegesString();
        Str_WriteString(out, copy.GetFieldPrivileges());
    }
    return out.IsOk();
}

// Parses into a separate manager, so a false return leaves the accounts of this one untouched,
// although the stream may have advanced.
bool zcUserManager::ReadBlock_Users(zcInStream& in, unsigned length)
{
    // A negative Remaining() skips the comparison with what is left in the stream.
    if (length > kMaxBlock || (in.Remaining() >= 0 && int64_t(length) > in.Remaining()))
        return false;
    std::string bytes(length, '\0');
    if (length && in.Read(bytes.data(), length) != length)
        return false;
    // Parsing from memory confines damaged data to this block; it cannot read on into what follows
    // in the stream.
    zcMemoryInStream s(std::move(bytes));

    if (Str_ReadInt32(s) != kBlockVersion || s.Fail())
        return false;
    const bool enabled = Str_ReadBool(s);
    const bool allow = Str_ReadBool(s);
    const uint32_t nextID = uint32_t(Str_ReadInt32(s));
    const int32_t count = Str_ReadInt32(s);
    if (s.Fail() || count < 0 || count > kMaxUsers)
        return false;
    zcUserManager fresh;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t id = uint32_t(Str_ReadInt32(s));
        std::wstring name, fullname, desc, pass;
        Str_ReadString(s, name);
        Str_ReadString(s, fullname);
        Str_ReadString(s, desc);
        Str_ReadString(s, pass);
        const bool deleted = Str_ReadBool(s);
        const int32_t nPriv = Str_ReadInt32(s);
        if (s.Fail() || nPriv < 0 || nPriv > kMaxPrivileges)
            return false;
        zcUser* u = fresh.AddUserLoad(id, name, zToUTF8(pass), fullname, desc);
        if (!u)
            return false;  // duplicate or empty name or ID
        u->SetDeleted(deleted);
        for (int32_t k = 0; k < nPriv; ++k)
            u->SetPrivilege(Str_ReadInt32(s));
        std::wstring fields;
        Str_ReadString(s, fields);
        // Checked after the privilege loop, so it also catches a block that ended among the
        // privileges.
        if (s.Fail())
            return false;
        u->SetFieldPrivileges(fields);
        u->UnpackFieldPrivilegesString();
    }
    // Success: take the accounts over; nobody is logged on afterwards.
    Clear();
    // Moves the account objects without copying them; fresh is left with the emptied list and
    // destroys no loaded user.
    m_apUsers.swap(fresh.m_apUsers);
    m_bEnabled = enabled;
    m_bAllowWithoutLogon = allow;
    // A saved counter of 12 with 9 as the highest loaded ID stays 12, so IDs 10 and 11, perhaps
    // used by purged accounts, are not given out again. A saved value that is too low yields to
    // the loaded IDs.
    m_nNextID = std::max(nextID, fresh.m_nNextID);
    return true;
}
