// Users and privileges: salted password hashes verify and reject, log-on rules, privilege
// checks on a document, field rights, the accounts block, and check-out controllers.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "quendle/base/log.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/model/privilege.h"
#include "quendle/model/user.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

namespace {

// PBKDF2 cost grows in step with the iteration count, so 1000 rounds cost 1/600 of the default
// 600000 that DefaultStrengthAndMalformedHashes pins.
constexpr unsigned kFast = 1000;  // iterations for tests; the default is far higher

TEST(PasswordHash, VerifiesTheRightPasswordOnly)
{
    // The explicit length 3 keeps the embedded NUL; built from the bare literal, the string would
    // stop at it and hold just "a". The third sample adds non-ASCII letters and a code point
    // outside the basic plane.
    const std::wstring passwords[] = {L"Vortu", L"", L"pässwörd \U0001F511", std::wstring(L"a\0b", 3), L"x"};
    for (const auto& pw : passwords) {
        const std::string h = zHashPassword(pw, kFast);
        ASSERT_TRUE(zIsPasswordHash(h));
        if (pw.size() >= 5)
            EXPECT_EQ(h.find("Vortu"), std::string::npos) << "clear text stored";
        EXPECT_TRUE(zVerifyPassword(pw, h));
        // One trailing space must make a different password, so neither hashing nor verifying may
        // trim its input.
        EXPECT_FALSE(zVerifyPassword(pw + L" ", h));
        EXPECT_FALSE(zVerifyPassword(L"vortu", zHashPassword(L"Vortu", kFast)));
    }
    // An embedded NUL is part of the password, not its end.
    EXPECT_FALSE(zVerifyPassword(L"a", zHashPassword(std::wstring(L"a\0b", 3), kFast)));
    // Salted: the same password never gives the same text twice.
    EXPECT_NE(zHashPassword(L"same", kFast), zHashPassword(L"same", kFast));
}

TEST(PasswordHash, DefaultStrengthAndMalformedHashes)
{
    const std::string strong = zHashPassword(L"pw");
    // With a start position of 0, rfind can match only at index 0, so this is a prefix test that
    // pins both the scheme name and the default work factor.
    EXPECT_EQ(strong.rfind("$pbkdf2-sha256$600000$", 0), 0u);
    EXPECT_TRUE(zVerifyPassword(L"pw", strong));

    const std::string good = zHashPassword(L"pw", kFast);
    std::string tampered = good;
    // Whatever the last hex digit was, it becomes a different one: '0' turns into '1', anything
    // else into '0'. The text stays well formed with the right length, so only the comparison of
    // hashes can reject it.
    tampered.back() = tampered.back() == '0' ? '1' : '0';
    // A stored hash reads $scheme$iterations$salt$hash, with salt and hash in hex. SHA-256 gives
    // 32 bytes, hence 64 digits; 62 digits are one byte short. The count 99999999999 does not fit
    // 32 bits (maximum 4294967295) and has to be refused without running that many rounds.
    const std::string cases[] = {
        "",
        "pw",                                                      // a clear value
        tampered,                                                  // hash changed
        "$pbkdf2-sha256$0$00$" + std::string(64, '0'),             // no iterations
        "$pbkdf2-sha256$99999999999$00$" + std::string(64, '0'),   // absurd work factor
        "$pbkdf2-sha256$1000$$" + std::string(64, '0'),            // no salt
        "$pbkdf2-sha256$1000$0g$" + std::string(64, '0'),          // bad hex
        "$pbkdf2-sha256$1000$00$" + std::string(62, '0'),          // short hash
        "$pbkdf2-sha1$1000$00$" + std::string(64, '0'),            // other scheme
        good + "$",                                                // extra field
    };
    for (const auto& c : cases)
        EXPECT_FALSE(zVerifyPassword(L"pw", c)) << c;
}

// The derivation is ours (faster than the library's); a stored hash written by the library's own
// PBKDF2, or taken from RFC 7914's vectors, must verify, across key lengths around the block size.
TEST(PasswordHash, DerivationMatchesTheStandard)
{
    // Writes two lowercase digits per byte, high half first, so the salt "NaCl" becomes
    // "4e61436c".
    const auto hex = [](const unsigned char* p, size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) {
            s += "0123456789abcdef"[p[i] >> 4];
            s += "0123456789abcdef"[p[i] & 15];
        }
        return s;
    };
    // RFC 7914, section 11: the first 32 bytes of the output.
    EXPECT_TRUE(zVerifyPassword(L"passwd", "$pbkdf2-sha256$1$" + hex(reinterpret_cast<const unsigned char*>("salt"), 4) +
                                              "$55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"));
    EXPECT_TRUE(zVerifyPassword(L"Password", "$pbkdf2-sha256$80000$" + hex(reinterpret_cast<const unsigned char*>("NaCl"), 4) +
                                                "$4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"));
    // HMAC-SHA256 works on 64-byte blocks and hashes a longer key first, so 63, 64 and 65 bytes
    // sit below, on and above that switch. The last password takes 40 * 2 + 4 = 84 bytes in UTF-8,
    // though it has only 41 code points: the key length must be counted in bytes after conversion.
    const std::wstring passwords[] = {L"", L"Vortu", std::wstring(63, L'k'), std::wstring(64, L'k'),
                                      std::wstring(65, L'k'), std::wstring(40, L'\u00e9') + L"\U0001F511"};
    // The salts are a single zero byte, which must not end the string, a 16-byte text, and 70
    // bytes, which spill over one 64-byte SHA-256 block.
    const std::string salts[] = {std::string(1, '\0'), std::string("0123456789abcdef"), std::string(70, 's')};
    for (const auto& pw : passwords)
        for (const auto& salt : salts)
            for (unsigned iterations : {1u, 2u, 999u}) {
                // The library call gets the password as UTF-8, so the match below also fixes UTF-8
                // as the encoding that is hashed. Another encoding would break the non-ASCII case.
                const std::string utf8 = zToUTF8(pw);
                unsigned char out[32];
                // A fatal assertion, because after a failed call `out` would hold uninitialised
                // bytes and the comparisons below would mean nothing.
                ASSERT_EQ(PKCS5_PBKDF2_HMAC(utf8.data(), int(utf8.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                                            int(salt.size()), int(iterations), EVP_sha256(), int(sizeof out), out),
                          1);
                // Rebuilds the stored text by hand from the library's output, so zHashPassword
                // plays no part and an error shared by hashing and verifying cannot hide.
                const std::string stored = "$pbkdf2-sha256$" + std::to_string(iterations) + "$" +
                                           hex(reinterpret_cast<const unsigned char*>(salt.data()), salt.size()) + "$" +
                                           hex(out, sizeof out);
                EXPECT_TRUE(zVerifyPassword(pw, stored)) << utf8.size() << " bytes, " << iterations << " rounds";
                EXPECT_FALSE(zVerifyPassword(pw + L"x", stored));
            }
}

// GoogleTest builds a fresh fixture for each TEST_F, so each test starts with an empty manager and
// no one logged on.
class Users : public ::testing::Test {
protected:
    // Must run before the first AddUser, since accounts are hashed as they are added.
    void SetUp() override { m_Users.SetHashIterations(kFast); }
    zcUserManager m_Users;
};

TEST_F(Users, LogonRules)
{
    zcUser* admin = m_Users.AddUser(L"Admin", L"Vortu", L"Admin", L"Admin");
    ASSERT_NE(admin, nullptr);
    EXPECT_EQ(m_Users.AddUser(L"Admin", L"other", L"", L""), nullptr);  // name taken
    EXPECT_EQ(m_Users.AddUser(L"", L"pw", L"", L""), nullptr);
    zcUser* bob = m_Users.AddUser(L"bob", L"secret", L"Bob", L"");
    EXPECT_NE(admin->GetID(), bob->GetID());
    EXPECT_TRUE(zIsPasswordHash(bob->GetPassword()));

    // `ok` is used twice: as the expected result of Logon and as whether a current user exists
    // afterwards.
    struct Case {
        const wchar_t* name;
        const wchar_t* password;
        bool ok;
    } cases[] = {
        {L"bob", L"secret", true}, {L"bob", L"Secret", false}, {L"bob", L"", false},
        {L"nobody", L"secret", false}, {L"Admin", L"Vortu", true},
    };
    for (const auto& c : cases) {
        // Clears the user left by the previous case, so that GetCurrentUser reflects this attempt
        // alone.
        m_Users.Logoff(false);
        EXPECT_EQ(m_Users.Logon(c.name, c.password), c.ok) << std::string(c.name, c.name + wcslen(c.name));
        EXPECT_EQ(m_Users.GetCurrentUser() != nullptr, c.ok);
    }
    // Marking an account deleted keeps the object, and `bob` stays usable, but the right password
    // no longer opens it through either Logon or Authenticate.
    bob->SetDeleted(true);
    EXPECT_FALSE(m_Users.Logon(L"bob", L"secret"));
    EXPECT_EQ(m_Users.Authenticate(L"bob", L"secret"), nullptr);
}

TEST_F(Users, LegacyClearPasswordIsReplacedByAHashAtLogon)
{
    // AddUserLoad takes an ID and the stored password text as it is, without hashing, as the
    // loading of an old account needs. AddUser, by contrast, hashes what it is given.
    zcUser* old = m_Users.AddUserLoad(7, L"old", "plain", L"", L"");
    ASSERT_NE(old, nullptr);
    EXPECT_FALSE(m_Users.Logon(L"old", L"Plain"));
    // A failed attempt must leave the stored value alone; replacing it here would hash the wrong
    // password and lock the owner out.
    EXPECT_EQ(old->GetPassword(), "plain");
    EXPECT_TRUE(m_Users.Logon(L"old", L"plain"));
    EXPECT_TRUE(zIsPasswordHash(old->GetPassword()));
    EXPECT_TRUE(old->CheckPassword(L"plain"));
    // Loading ID 7 pushes the next free ID to at least 8, so an account added later cannot collide
    // with a loaded one.
    EXPECT_GE(m_Users.GetNextUserID(), 8u);
    // The name is new but ID 7 is in use, and that alone makes the call return null.
    EXPECT_EQ(m_Users.AddUserLoad(7, L"dup", "", L"", L""), nullptr);
}

TEST_F(Users, HashedLogonAcceptsOnlyThisDocumentsHash)
{
    zcUser* u = m_Users.AddUser(L"ann", L"pw", L"", L"");
    zcUserManager other;
    other.SetHashIterations(kFast);
    // The twin's hash has its own random salt, so its text differs although name and password
    // agree. LogonHashed must therefore match the exact stored text, and it refuses the clear
    // password too.
    zcUser* twin = other.AddUser(L"ann", L"pw", L"", L"");  // same name and password
    EXPECT_FALSE(m_Users.LogonHashed(L"ann", twin->GetPassword()));
    EXPECT_FALSE(m_Users.LogonHashed(L"ann", "pw"));
    EXPECT_TRUE(m_Users.LogonHashed(L"ann", u->GetPassword()));
}

TEST_F(Users, ActingUserIsPerThread)
{
    zcUser* a = m_Users.AddUser(L"a", L"1", L"", L"");
    zcUser* b = m_Users.AddUser(L"b", L"2", L"", L"");
    // ForceLogon sets the manager's current user without a password. SetActingUser then lays
    // another user over it for the calling thread only.
    m_Users.ForceLogon(a);
    m_Users.SetActingUser(b);
    EXPECT_EQ(m_Users.GetActingUser(), b);
    zcUser* seenByOtherThread = nullptr;
    // The new thread has no acting user of its own and so falls back to the current user `a`. The
    // join makes its write to the local visible before the check below.
    std::thread([&] { seenByOtherThread = m_Users.GetActingUser(); }).join();
    EXPECT_EQ(seenByOtherThread, a);
    m_Users.PopActingUser();
    EXPECT_EQ(m_Users.GetActingUser(), a);
    m_Users.PopActingUser();  // nothing left: harmless
    EXPECT_EQ(m_Users.GetActingUser(), a);
}

TEST_F(Users, LogonAndLogoffAreAnnounced)
{
    struct Seen {
        int logon = 0, logoff = 0, privileges = 0;
        void* sender = nullptr;
    } seen;
    // One handler serves three events and tells them apart by the event's address. `owner` is the
    // pointer given to AddHandler, and the third argument is the sender.
    auto count = [](zcEvent* evt, void* owner, void* a, void*) {
        auto* s = static_cast<Seen*>(owner);
        s->sender = a;
        if (evt == &Evt_UserLogon) ++s->logon;
        if (evt == &Evt_UserLogoff) ++s->logoff;
        if (evt == &Evt_PrivilegesChanged) ++s->privileges;
    };
    // The unary plus turns the lambda into a plain function pointer, which works only while it
    // captures nothing; that is why the counters travel through `&seen`.
    for (zcEvent* e : {&Evt_UserLogon, &Evt_UserLogoff, &Evt_PrivilegesChanged})
        e->AddHandler(&seen, +count);
    m_Users.AddUser(L"a", L"1", L"", L"");
    EXPECT_FALSE(m_Users.Logon(L"a", L"2"));
    EXPECT_EQ(seen.logon, 0);
    EXPECT_TRUE(m_Users.Logon(L"a", L"1"));
    m_Users.Logoff(true);
    m_Users.Logoff(true);  // nobody left: no second announcement
    // The events outlive this test while `seen` is on its stack, so a handler left registered
    // would write to dead memory at the next logon. `&seen` is the key that finds the
    // registration.
    for (zcEvent* e : {&Evt_UserLogon, &Evt_UserLogoff, &Evt_PrivilegesChanged})
        e->RemoveHandler(&seen);
    EXPECT_EQ(seen.logon, 1);
    EXPECT_EQ(seen.logoff, 1);
    // Two in all, which fits one for the successful logon and one for the first logoff; the
    // refused logon and the repeated logoff add nothing.
    EXPECT_EQ(seen.privileges, 2);
    EXPECT_EQ(seen.sender, &m_Users);
}

TEST_F(Users, PurgingTheCurrentUserLogsOff)
{
    zcUser* a = m_Users.AddUser(L"a", L"1", L"", L"");
    m_Users.ForceLogon(a);
    // Purging takes the account out of the manager altogether, whereas SetDeleted only marks it.
    // The current user must be cleared with it, or the manager would point at an account it no
    // longer has.
    EXPECT_TRUE(m_Users.PurgeUser(a));
    EXPECT_EQ(m_Users.GetCurrentUser(), nullptr);
    EXPECT_EQ(m_Users.GetNumUsers(), 0u);
    EXPECT_FALSE(m_Users.PurgeUser(a));
}

TEST(Privileges, DocumentChecks)
{
    zcDocument doc;
    zcUserManager* um = doc.GetUserManager();
    ASSERT_NE(um, nullptr);
    um->SetHashIterations(kFast);
    // A new account starts with privileges and loses them one by one: only two are removed here,
    // and the table below still expects export and DTD editing to be allowed.
    zcUser* editor = um->AddUser(L"editor", L"pw", L"", L"");
    editor->RemovePrivilege(PRIVILEGE_ADMIN);
    editor->RemovePrivilege(PRIVILEGE_DELETEENTRIES);
    zcUser* reader = um->AddUser(L"reader", L"pw", L"", L"");
    // Walks the manager's own list of privilege types instead of naming them, so a type added
    // there is stripped from `reader` as well.
    for (unsigned i = 0; i < zcUserManager::GetNumPrivilegeTypes(); ++i) {
        int id;
        std::wstring name;
        ASSERT_TRUE(zcUserManager::GetPrivilegeType(i, id, name));
        reader->RemovePrivilege(id);
    }

    // Management off, or no active users: everything is allowed.
    EXPECT_TRUE(zCheckPrivilege(&doc, PRIVILEGE_ADMIN));
    um->SetEnabled(true);

    // PRIVILEGE_NONE asks only that someone is logged on: it succeeds for `reader`, who has no
    // rights at all, and fails for nobody.
    struct Case {
        zcUser* user;  // logged on (null: nobody)
        int privilege;
        bool expected;
    } cases[] = {
        {editor, PRIVILEGE_EDITENTRIES, true},   {editor, PRIVILEGE_ADDENTRIES, true},
        {editor, PRIVILEGE_DELETEENTRIES, false}, {editor, PRIVILEGE_ADMIN, false},
        {editor, PRIVILEGE_EXPORT, true},        {editor, PRIVILEGE_EDITDTD, true},
        {reader, PRIVILEGE_EDITENTRIES, false},  {reader, PRIVILEGE_EXPORT, false},
        {reader, PRIVILEGE_NONE, true},          {nullptr, PRIVILEGE_EXPORT, false},
        {nullptr, PRIVILEGE_NONE, false},
    };
    for (const auto& c : cases) {
        um->Logoff(false);
        if (c.user)
            um->ForceLogon(c.user);
        EXPECT_EQ(zCheckPrivilege(&doc, c.privilege), c.expected)
            << (c.user ? "logged on" : "nobody") << " privilege " << c.privilege;
    }

    // A server thread acting for another user is checked as that user.
    um->ForceLogon(reader);
    // The acting user takes precedence over the current one, so the check passes although `reader`
    // is logged on; after the pop it fails again.
    um->SetActingUser(editor);
    EXPECT_TRUE(zCheckPrivilege(&doc, PRIVILEGE_EDITENTRIES));
    um->PopActingUser();
    EXPECT_FALSE(zCheckPrivilege(&doc, PRIVILEGE_EDITENTRIES));

    // A deleted account has no rights, and every account deleted means no active users.
    um->ForceLogon(editor);
    // `reader` is still active at this point, so checks remain in force and the deleted editor is
    // refused. Once `reader` is deleted too, even PRIVILEGE_ADMIN is allowed, although management
    // is still enabled.
    editor->SetDeleted(true);
    EXPECT_FALSE(zCheckGivenUserPrivilege(&doc, editor, PRIVILEGE_EXPORT));
    reader->SetDeleted(true);
    EXPECT_TRUE(zCheckPrivilege(&doc, PRIVILEGE_ADMIN));
    // Without a document the answer is no, even for PRIVILEGE_NONE.
    EXPECT_FALSE(zCheckPrivilege(nullptr, PRIVILEGE_NONE));
}

TEST(Privileges, FieldRightsPackAndUnpack)
{
    zcUser u;
    u.SetAllPrivileges();
    EXPECT_TRUE(u.HasAttrPrivileges(4, 1, FIELDRIGHT_EDIT));
    // The arguments are element ID, attribute ID and right. ClearElemPrivileges works on the
    // element as a whole, and its loss carries over to the element's attributes, as the check on
    // 9,3 shows.
    u.ClearAttrPrivileges(4, 1, FIELDRIGHT_EDIT);
    u.ClearElemPrivileges(9, FIELDRIGHT_SHOW);
    EXPECT_FALSE(u.HasAttrPrivileges(4, 1, FIELDRIGHT_EDIT));
    EXPECT_TRUE(u.HasAttrPrivileges(4, 1, FIELDRIGHT_SHOW));
    EXPECT_FALSE(u.HasAttrPrivileges(9, 3, FIELDRIGHT_SHOW));  // the element's right is gone
    EXPECT_TRUE(u.HasAttrPrivileges(9, 3, FIELDRIGHT_EDIT));
    u.PackFieldPrivilegesString();
    // The string lists the rights taken away, as element,attribute,right. "4,1,1" removes editing
    // from attribute 1 of element 4; in "9,0,2" attribute 0 stands for the element itself and 2 is
    // the show right.
    EXPECT_EQ(u.GetFieldPrivileges(), L"4,1,1;9,0,2");

    zcUser v;
    // Setting the string and applying it are separate steps; the rights are checked only after
    // UnpackFieldPrivilegesString has run.
    v.SetFieldPrivileges(u.GetFieldPrivileges());
    EXPECT_TRUE(v.UnpackFieldPrivilegesString());
    EXPECT_FALSE(v.HasAttrPrivileges(4, 1, FIELDRIGHT_EDIT));
    EXPECT_FALSE(v.HasElemPrivileges(9, FIELDRIGHT_SHOW));

    // Of these parts only "4,1,1" and "8,8,1" are valid triples. Unpacking reports false yet still
    // applies both. "6,0,2,7" is dropped whole, not cut to "6,0,2", so element 6 can still be
    // shown.
    v.SetFieldPrivileges(L"4,1,1;junk;5,2;6,0,2,7;;8,8,1");
    EXPECT_FALSE(v.UnpackFieldPrivilegesString());  // malformed triples skipped
    EXPECT_FALSE(v.HasAttrPrivileges(4, 1, FIELDRIGHT_EDIT));
    EXPECT_FALSE(v.HasAttrPrivileges(8, 8, FIELDRIGHT_EDIT));
    EXPECT_TRUE(v.HasElemPrivileges(6, FIELDRIGHT_SHOW));

    // Also lifts the field restrictions, including the one on 8,8 that was just unpacked.
    v.SetAllPrivileges();
    EXPECT_TRUE(v.HasAttrPrivileges(8, 8, FIELDRIGHT_EDIT));
}

TEST_F(Users, AccountsBlockRoundTripsAndRejectsDamage)
{
    zcUser* a = m_Users.AddUser(L"Admin", L"Vortu", L"The Admin", L"d\u00E9sc");
    a->ClearAttrPrivileges(4, 1, FIELDRIGHT_EDIT);
    zcUser* b = m_Users.AddUser(L"b", L"pw", L"", L"");
    b->RemovePrivilege(PRIVILEGE_EXPORT);
    b->SetDeleted(true);
    m_Users.SetEnabled(true);
    m_Users.SetAllowOpenWithoutLogon(true);

    zcMemoryOutStream out;
    ASSERT_TRUE(m_Users.SaveBlock_Users(out));
    const std::string bytes = out.GetString();
    EXPECT_EQ(bytes.find("Vortu"), std::string::npos);

    zcUserManager back;
    zcMemoryInStream in(bytes);
    // `back` never had its iteration count set. The logon below still works, because a stored hash
    // carries its own count.
    ASSERT_TRUE(back.ReadBlock_Users(in, unsigned(bytes.size())));
    ASSERT_EQ(back.GetNumUsers(), 2u);
    EXPECT_TRUE(back.IsEnabled());
    EXPECT_TRUE(back.GetAllowOpenWithoutLogon());
    // Both accounts are stored, but `b` comes back marked deleted and so does not count as active.
    EXPECT_EQ(back.GetNumActiveUsers(), 1u);
    EXPECT_TRUE(back.Logon(L"Admin", L"Vortu"));
    EXPECT_EQ(back.GetCurrentUser()->GetFullname(), L"The Admin");
    EXPECT_FALSE(back.GetCurrentUser()->HasAttrPrivileges(4, 1, FIELDRIGHT_EDIT));
    EXPECT_FALSE(back.FindUserByName(L"b")->HasPrivilege(PRIVILEGE_EXPORT));
    // The next free ID must not fall behind after a reload, or a new account could receive an ID
    // already given out.
    EXPECT_GE(back.GetNextUserID(), m_Users.GetNextUserID());

    // Damaged blocks fail and leave the manager as it was.
    for (size_t cut : {size_t(0), size_t(3), bytes.size() / 2, bytes.size() - 1}) {
        // The length passed in agrees with the shortened data, so the reader has to notice the
        // missing content itself. The cuts leave nothing, a few leading bytes, half the block, and
        // all but the last byte.
        zcMemoryInStream s(bytes.substr(0, cut));
        EXPECT_FALSE(back.ReadBlock_Users(s, unsigned(cut))) << cut;
        EXPECT_EQ(back.GetNumUsers(), 2u);
    }
    std::string lying = bytes;
    // The count starts at offset 10, after fields of 4, 1, 1 and 4 bytes; a change to the block
    // layout must be followed here. The new byte claims at least 127 accounts where two are
    // stored.
    lying[4 + 1 + 1 + 4] = '\x7F';  // the account count
    zcMemoryInStream s(lying);
    EXPECT_FALSE(back.ReadBlock_Users(s, unsigned(lying.size())));
    zcMemoryInStream shortStream(bytes.substr(0, 10));
    EXPECT_FALSE(back.ReadBlock_Users(shortStream, unsigned(bytes.size())));  // length beyond the data
    EXPECT_EQ(back.GetNumUsers(), 2u);
}

// --- check-out ---------------------------------------------------------------------------

class RecordingIO : public zcCheckoutSource {
public:
    // Fills in a status even when it refuses, so the test can see that the controller hands it
    // back to the caller. The pointer may be null.
    bool RequestCheckout(zcNode* node, zcCheckout* checkout, zeChangedStatus* status) override
    {
        m_pAsked = node;
        if (status)
            *status = CHANGEDSTATUS_CHANGEDELSEWHERE;
        return m_bGrant;
    }
    zcNode* m_pAsked = nullptr;
    bool m_bGrant = false;
};

TEST(Checkout, ControllerAsksTheDriverForTheEntry)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    zcNode* entry = doc.AllocateElementByID(ELEMID_ENTRY);
    zcNode* sense = doc.AllocateElementByID(ELEMID_SENSE);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(sense, nullptr);
    // Makes `sense` part of the entry's tree, so the controller can find the entry above it, and
    // the single DeleteTreeFromMem at the end covers both nodes.
    entry->AddChildLast(sense);

    RecordingIO io;
    zcCheckoutControllerIO ctrl(&doc, &io);
    int notified = 0;
    // The listener captures locals by reference. The token is what RemoveListener needs to drop it
    // again.
    int token = ctrl.AddListener([&](int kind, zcNode* e) {
        if (kind == zcCheckoutController::NOTIFY_ABOUTTOMODIFY && e == entry)
            ++notified;
    });
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    // The request names the sense, but the source is asked about the entry that contains it. The
    // listener is told even though the request is then refused, so `notified` is already 1.
    EXPECT_FALSE(ctrl.RequestModify(sense, status, false, nullptr, nullptr));
    EXPECT_EQ(io.m_pAsked, entry);
    EXPECT_EQ(status, CHANGEDSTATUS_CHANGEDELSEWHERE);
    EXPECT_EQ(notified, 1);
    io.m_bGrant = true;
    EXPECT_TRUE(ctrl.RequestModify(entry, status, true, nullptr, nullptr));
    ctrl.RemoveListener(token);
    // Still granted, but no longer announced: the count stays at 2, one for the refused and one
    // for the first granted request.
    EXPECT_TRUE(ctrl.RequestModify(entry, status, true, nullptr, nullptr));
    EXPECT_EQ(notified, 2);

    EXPECT_FALSE(ctrl.RequestModify(nullptr, status, true, nullptr, nullptr));
    zcCheckoutControllerIO noDriver(&doc, nullptr);
    // With no source there is nobody to ask, and the change is allowed.
    EXPECT_TRUE(noDriver.RequestModify(sense, status, false, nullptr, nullptr));

    doc.DeleteTreeFromMem(entry);
}

/// Refuses every request: another user (ID `holder`) holds the entry.
class HeldElsewhereIO : public zcCheckoutSource {
public:
    // Leaves the state and the holder's ID in `checkout`, which is all the controller has for
    // wording its message.
    bool RequestCheckout(zcNode*, zcCheckout* checkout, zeChangedStatus*) override
    {
        checkout->state = m_nState;
        checkout->userID = m_nHolder;
        return false;
    }
    int m_nState = CHECKOUT_CHECKEDOUT;
    uint32_t m_nHolder = 0;
};

TEST(Checkout, ARefusalNamesTheHolderOnce)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    zcUser* bob = doc.GetUserManager()->AddUser(L"Bob", L"pw", L"Bob", L"");
    ASSERT_NE(bob, nullptr);
    auto* entry = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
    entry->SetLemmaSign(L"pear");
    std::vector<std::wstring> warnings;
    // The handler stays installed beyond this call and refers to the local `warnings`, so it must
    // be reset to null before the test returns.
    zSetVisibleWarningHandler([&](const std::wstring& w) { warnings.push_back(w); });
    HeldElsewhereIO io;
    // The source knows only an ID; the name "Bob" in the warning has to come from the document's
    // user manager.
    io.m_nHolder = bob->GetID();
    zcCheckoutControllerIO ctrl(&doc, &io);
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    EXPECT_FALSE(ctrl.RequestModify(entry, status, false, nullptr, nullptr));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(L"\"pear\" is checked out by Bob"), std::wstring::npos) << zToUTF8(warnings[0]);
    // Other refusals are the caller's to report.
    io.m_nState = CHECKOUT_NONE;
    EXPECT_FALSE(ctrl.RequestModify(entry, status, false, nullptr, nullptr));
    EXPECT_EQ(warnings.size(), 1u);
    zSetVisibleWarningHandler(nullptr);
    doc.DeleteTreeFromMem(entry);
}

// A batch run collects the entries other users hold and names them once; outside it, and on
// other threads meanwhile, each refusal is still told at once.
TEST(Checkout, ABatchRunCollectsTheHeldEntriesInsteadOfABoxEach)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    zcUser* bob = doc.GetUserManager()->AddUser(L"Bob", L"pw", L"Bob", L"");
    ASSERT_NE(bob, nullptr);
    auto* pear = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
    auto* noon = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
    pear->SetLemmaSign(L"pear");
    noon->SetLemmaSign(L"正午");
    // The handler is called both from this thread and from the second one below, so access to
    // `warnings` is locked.
    std::mutex mx;
    std::vector<std::wstring> warnings;
    zSetVisibleWarningHandler([&](const std::wstring& w) {
        std::lock_guard<std::mutex> lock(mx);
        warnings.push_back(w);
    });
    HeldElsewhereIO io;
    io.m_nHolder = bob->GetID();
    zcCheckoutControllerIO ctrl(&doc, &io);
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    EXPECT_EQ(zcCheckoutRefusals::Current(), nullptr);
    {
        // A run registers itself for the current thread when constructed and steps down at the end
        // of its scope, so the braces mark exactly what is collected.
        zcCheckoutRefusals run;
        EXPECT_EQ(zcCheckoutRefusals::Current(), &run);
        EXPECT_FALSE(ctrl.RequestModify(pear, status, true, nullptr, nullptr));
        EXPECT_FALSE(ctrl.RequestModify(noon, status, true, nullptr, nullptr));
        EXPECT_FALSE(ctrl.RequestModify(pear, status, true, nullptr, nullptr));  // a second node of the same entry
        // Another thread (a server client) is not part of this run: it is told at once.
        std::thread other([&] { EXPECT_FALSE(ctrl.RequestModify(noon, status, true, nullptr, nullptr)); });
        // Waiting here matters: the lines below change fields of `io` that the other thread reads
        // during its request.
        other.join();
        {
            // A nested run takes over collecting until it ends, then the outer one is current
            // again. The refusal of `pear` in here goes to `inner` alone.
            zcCheckoutRefusals inner;
            io.m_nHolder = 77;  // nobody the document knows
            EXPECT_FALSE(ctrl.RequestModify(pear, status, true, nullptr, nullptr));
            ASSERT_EQ(inner.Get().size(), 1u);
            // An ID that the user manager cannot resolve is shown as "user " and the number.
            EXPECT_EQ(inner.Get()[0].holder, L"user 77");
            io.m_nHolder = bob->GetID();
        }
        EXPECT_EQ(zcCheckoutRefusals::Current(), &run);
        // A refusal that is not another user's hold stays the caller's to report.
        io.m_nState = CHECKOUT_NONE;
        EXPECT_FALSE(ctrl.RequestModify(noon, status, true, nullptr, nullptr));
        io.m_nState = CHECKOUT_CHECKEDOUT;

        // Two records from three refusals collected by this run: the second one for `pear` is
        // merged with the first, and order follows the first refusal.
        ASSERT_EQ(run.Get().size(), 2u);
        EXPECT_EQ(run.Get()[0].entryID, pear->GetID());
        EXPECT_EQ(run.Get()[0].lemma, L"pear");
        EXPECT_EQ(run.Get()[1].lemma, L"正午");
        EXPECT_EQ(run.Get()[1].holder, L"Bob");
        EXPECT_EQ(run.Summary(), L"Entries checked out by other users, left unchanged: \"pear\" (Bob), \"正午\" (Bob).");
        // The argument limits how many entries are named; the rest are only counted, here 2 - 1 =
        // 1 more.
        EXPECT_EQ(run.Summary(1),
                  L"Entries checked out by other users, left unchanged: \"pear\" (Bob) and 1 more (see the log).");
        EXPECT_EQ(run.AppendTo(L"Linked: 3."), L"Linked: 3.\n\n" + run.Summary());
        // Held to the end of this block. No request may be added after it in this scope, because
        // the handler would wait for the same non-recursive mutex on the same thread.
        std::lock_guard<std::mutex> lock(mx);
        ASSERT_EQ(warnings.size(), 1u) << "only the other thread's refusal is shown";
        EXPECT_NE(warnings[0].find(L"\"正午\" is checked out by Bob"), std::wstring::npos) << zToUTF8(warnings[0]);
    }
    EXPECT_EQ(zcCheckoutRefusals::Current(), nullptr);
    EXPECT_FALSE(ctrl.RequestModify(pear, status, false, nullptr, nullptr));
    EXPECT_EQ(warnings.size(), 2u) << "after the run an edit is told at once again";
    // A run that collected nothing has an empty summary and leaves the text unchanged, without the
    // blank line that normally separates the two.
    zcCheckoutRefusals none;
    EXPECT_EQ(none.AppendTo(L"Linked: 3."), L"Linked: 3.");
    EXPECT_EQ(none.Summary(), L"");
    zSetVisibleWarningHandler(nullptr);
    doc.DeleteTreeFromMem(pear);
    doc.DeleteTreeFromMem(noon);
}

TEST(Checkout, ControllerMapIsSafeFromSeveralThreads)
{
    zcDocument d1, d2;
    zcCheckoutControllerIO c1(&d1, nullptr), c2(&d2, nullptr);
    g_CheckoutControllers.Set(&d1, &c1);
    // Adds and removes the second document's entry while the main thread looks up the first, so
    // each change to the map overlaps with reads of an entry that must stay findable.
    std::thread writer([&] {
        for (int i = 0; i < 1000; ++i) {
            g_CheckoutControllers.Set(&d2, &c2);
            g_CheckoutControllers.Remove(&d2);
        }
    });
    int found = 0;
    // The comparison adds 1 per hit, so a total of 1000 means no lookup missed while the map was
    // changing.
    for (int i = 0; i < 1000; ++i)
        found += g_CheckoutControllers.Find(&d1) == &c1;
    // The writer's last step is a Remove, so only after the join is it certain that `d2` has no
    // entry.
    writer.join();
    EXPECT_EQ(found, 1000);
    EXPECT_EQ(g_CheckoutControllers.Find(&d2), nullptr);
    // Remove hands back the registered pointer without destroying it; `c1` lives on the stack
    // here. Taking it out also keeps the global map from pointing at objects that end with this
    // test.
    EXPECT_EQ(g_CheckoutControllers.Remove(&d1), &c1);
    EXPECT_EQ(g_CheckoutControllers.Find(&d1), nullptr);
}

}  // namespace
