// The accounts page's logic: which rows the privilege list has, what ticks do to an account, and
// which typed names and passwords are refused.
#include <gtest/gtest.h>

#include <algorithm>

#include "Shared/editing/nodesetup.h"
#include "Shared/editing/structure.h"
#include "editor/server/useraccounts.h"
#include "quendle/model/privilege.h"
#include "quendle/model/user.h"
#include "tests/editor/structure/structurefixture.h"

namespace {

// Each test gets its own document with two accounts, and admin is logged on because the rules on
// user administration depend on who is active. The items list is a snapshot taken at the end of
// SetUp, so a test that changes the DTD must build a new list. The plain pointers are reached
// through doc and are used only while it lives.
struct Accounts : ::testing::Test
{
    void SetUp() override
    {
        doc = structuretest::NewDictionary();
        users = doc->GetUserManager();
        users->SetHashIterations(1000);
        users->SetEnabled(true);
        admin = users->AddUser(L"admin", L"pw", L"", L"");
        other = users->AddUser(L"ann", L"pw", L"Ann", L"");
        // A fatal failure here makes GoogleTest skip the test body, so the tests can dereference
        // admin and other without checking them again.
        ASSERT_TRUE(admin && other);
        users->ForceLogon(admin);
        items = zBuildPrivilegeItems(doc.get());
    }
    // The result points into items and is valid only while that vector stays unchanged. An unknown
    // label gives null, so tests assert on the pointer before they use it.
    const zsPrivilegeItem* Item(const std::wstring& label) const
    {
        auto it = std::find_if(items.begin(), items.end(), [&](const zsPrivilegeItem& i) { return i.sLabel == label; });
        return it == items.end() ? nullptr : &*it;
    }
    // The bGeneral check comes first in the condition so that a field row is not picked through
    // whatever number its nPrivilegeID holds.
    const zsPrivilegeItem* General(int id) const
    {
        auto it = std::find_if(items.begin(), items.end(),
                               [&](const zsPrivilegeItem& i) { return i.bGeneral && i.nPrivilegeID == id; });
        return it == items.end() ? nullptr : &*it;
    }
    std::unique_ptr<zcDocument> doc;
    zcUserManager* users = nullptr;
    zcUser* admin = nullptr;
    zcUser* other = nullptr;
    std::vector<zsPrivilegeItem> items;
};

TEST_F(Accounts, RowsAreTheGeneralPrivilegesThenTheEditableFields)
{
    // Guards the loop below, which indexes items with the positions of GetPrivilegeType: general
    // row i must be privilege type i.
    ASSERT_GE(items.size(), zcUserManager::GetNumPrivilegeTypes());
    for (unsigned i = 0; i < zcUserManager::GetNumPrivilegeTypes(); ++i) {
        int id = 0;
        std::wstring name;
        zcUserManager::GetPrivilegeType(i, id, name);
        EXPECT_TRUE(items[i].bGeneral);
        EXPECT_EQ(items[i].nPrivilegeID, id);
        EXPECT_EQ(items[i].sLabel, name);
    }
    // The headword is a field; the dictionary and section elements are not listed.
    const zsPrivilegeItem* lemma = Item(L"  (Edit) Lemma: LemmaSign");
    // A field label is built from the indented "(Edit)" mark, the element's name, a colon and the
    // attribute's name.
    ASSERT_NE(lemma, nullptr) << "the lemma sign is an editable field";
    EXPECT_EQ(lemma->elemID, ELEMID_ENTRY);
    EXPECT_EQ(lemma->nLevel, 1u);
    for (const zsPrivilegeItem& i : items)
        if (!i.bGeneral) {
            EXPECT_FALSE(zIsSpecialElement(i.elemID)) << i.sLabel;
            // Searching backwards from position 0 can match only at the start of the label, so a
            // result of 0 means that the label begins with the mark.
            EXPECT_EQ(i.sLabel.rfind(L"  (Edit) ", 0), 0u);
        }
}

TEST_F(Accounts, AutomaticAttributesHaveNoRow)
{
    // The old list serves as the baseline. Three steps then add attributes: the user tracking
    // ones, a change date and a plain one. Only the last may add a row, because the program fills
    // in the others itself.
    const size_t before = items.size();
    ASSERT_TRUE(zCreateUserTrackingAttributesIfNotExist(doc.get()));
    zcElement* entry = doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
    ASSERT_TRUE(zAddAttribute(doc.get(), entry, L"Modified", ATTR_CDATA, ATTRDEF_DATECHANGED, nullptr));
    ASSERT_TRUE(zAddAttribute(doc.get(), entry, L"Register", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr));
    const auto now = zBuildPrivilegeItems(doc.get());
    EXPECT_EQ(now.size(), before + 1) << "only the plain attribute is a new row";
    EXPECT_TRUE(std::any_of(now.begin(), now.end(),
                            [](const zsPrivilegeItem& i) { return i.sLabel == L"  (Edit) Lemma: Register"; }));
}

TEST_F(Accounts, TicksFollowTheAccountAndFieldRightsArePacked)
{
    const zsPrivilegeItem* lemma = Item(L"  (Edit) Lemma: LemmaSign");
    const zsPrivilegeItem* exportRight = General(PRIVILEGE_EXPORT);
    ASSERT_TRUE(lemma && exportRight);
    // A new account starts with the field right, so the first tick call below really takes
    // something away.
    EXPECT_TRUE(zIsPrivilegeItemTicked(*lemma, other));
    EXPECT_TRUE(zTickPrivilegeItem(*users, *other, *lemma, false));
    EXPECT_FALSE(zIsPrivilegeItemTicked(*lemma, other));
    // The field text is empty while no field right is withheld. Clearing one makes it non-empty,
    // and granting everything empties it again further down.
    EXPECT_FALSE(other->GetFieldPrivileges().empty()) << "the cleared right is in the stored text";
    EXPECT_TRUE(zTickPrivilegeItem(*users, *other, *exportRight, false));
    EXPECT_FALSE(other->HasPrivilege(PRIVILEGE_EXPORT));
    EXPECT_FALSE(zIsPrivilegeItemTicked(*exportRight, nullptr)) << "no selection, no tick";
    zGrantAllPrivileges(*other);
    EXPECT_TRUE(zIsPrivilegeItemTicked(*lemma, other));
    EXPECT_TRUE(other->HasPrivilege(PRIVILEGE_EXPORT));
    EXPECT_TRUE(other->GetFieldPrivileges().empty());
}

TEST_F(Accounts, NobodyTakesUserAdministrationFromThemselves)
{
    const zsPrivilegeItem* adminRow = General(PRIVILEGE_ADMIN);
    ASSERT_TRUE(adminRow);
    // The refusal shows twice: the call returns false and the right is still held. The same row
    // works on the other account because that one is not logged on.
    EXPECT_FALSE(zTickPrivilegeItem(*users, *admin, *adminRow, false)) << "unticking one's own 200 is refused";
    EXPECT_TRUE(admin->HasPrivilege(PRIVILEGE_ADMIN));
    EXPECT_TRUE(zTickPrivilegeItem(*users, *other, *adminRow, false)) << "another account's 200 may go";
    EXPECT_FALSE(other->HasPrivilege(PRIVILEGE_ADMIN));

    // None: the current administrator keeps 200, loses the rest; another account loses all.
    zRevokeListedPrivileges(*users, *admin, items);
    EXPECT_TRUE(admin->HasPrivilege(PRIVILEGE_ADMIN));
    EXPECT_FALSE(admin->HasPrivilege(PRIVILEGE_EDITENTRIES));
    EXPECT_FALSE(zIsPrivilegeItemTicked(*Item(L"  (Edit) Lemma: LemmaSign"), admin));
    // The lines above already took a right from this account. Granting everything first means the
    // loop proves that the revoke itself cleared each listed row.
    zGrantAllPrivileges(*other);
    zRevokeListedPrivileges(*users, *other, items);
    for (const zsPrivilegeItem& i : items)
        EXPECT_FALSE(zIsPrivilegeItemTicked(i, other)) << i.sLabel;
}

TEST_F(Accounts, NoneKeepsRightsOnFieldsTheListDoesNotShow)
{
    // A right on the section element (special, not listed) stays as it was.
    other->ClearAttrPrivileges(ELEMID_SECTION, 1, 1);
    // Clearing and then setting leaves the right held whatever the account had before, so the
    // final check can fail only through the revoke, which knows no rows but those it is passed.
    other->SetAttrPrivileges(ELEMID_SECTION, 1, 1);
    zRevokeListedPrivileges(*users, *other, items);
    EXPECT_TRUE(other->HasAttrPrivileges(ELEMID_SECTION, 1, 1));
}

// The result is a set of bits, so faults in the name and in the password are reported together:
// "ann" with "secret" and "Secret" gives both flags. Two empty passwords count as empty and not as
// a mismatch, while "a" against an empty confirmation is only a mismatch.
TEST_F(Accounts, TypedValuesAreChecked)
{
    struct Case
    {
        std::wstring name, password, confirmation;
        unsigned expected;
    } cases[] = {
        {L"bob", L"secret", L"secret", ACCOUNT_OK},
        {L"", L"secret", L"secret", ACCOUNT_NAME_EMPTY},
        {L"ann", L"secret", L"secret", ACCOUNT_NAME_TAKEN},
        {L"ann", L"secret", L"Secret", ACCOUNT_NAME_TAKEN | ACCOUNT_PASS_MISMATCH},
        {L"bob", L"", L"", ACCOUNT_PASS_EMPTY},
        {L"bob", L"a", L"", ACCOUNT_PASS_MISMATCH},
        {L"Ann", L"x", L"x", ACCOUNT_OK},  // names are told apart by case, as log-on does
    };
    for (const Case& c : cases)
        EXPECT_EQ(zCheckNewAccount(*users, c.name, c.password, c.confirmation), c.expected) << c.name;
    // The second argument is the account being renamed. Its present name is not a duplicate of
    // itself, but a name held by another account is still refused.
    EXPECT_EQ(zCheckAccountName(*users, other, L"ann"), unsigned(ACCOUNT_OK)) << "keeping one's own name";
    EXPECT_EQ(zCheckAccountName(*users, other, L"admin"), unsigned(ACCOUNT_NAME_TAKEN));
    EXPECT_EQ(zCheckAccountName(*users, other, L""), unsigned(ACCOUNT_NAME_EMPTY));
}

TEST_F(Accounts, OnlyAnAdministratorManagesAccounts)
{
    EXPECT_TRUE(zMayManageUsers(doc.get()));
    EXPECT_TRUE(zMayChangeUserSwitches(doc.get(), false));
    EXPECT_FALSE(zMayChangeUserSwitches(doc.get(), true)) << "a database or server document fixes the switches";
    // This must come before the log-on of the other account. The revoke leaves user administration
    // with whoever is logged on, so in the reverse order the account would keep the right and the
    // assertion below would fail.
    zRevokeListedPrivileges(*users, *other, items);
    users->ForceLogon(other);
    ASSERT_FALSE(other->HasPrivilege(PRIVILEGE_ADMIN));
    EXPECT_FALSE(zMayManageUsers(doc.get()));
    users->SetEnabled(false);
    EXPECT_TRUE(zMayManageUsers(doc.get())) << "nobody active: anybody may set up accounts";
    // Without a document the answer is no, even though the switch above has just opened the page
    // to everybody.
    EXPECT_FALSE(zMayManageUsers(nullptr));
}

}  // namespace
