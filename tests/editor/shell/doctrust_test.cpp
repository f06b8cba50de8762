#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "editor/shell/doctrust.h"
#include "quendle/model/document.h"
#include "quendle/runtime/properties.h"

namespace {

const std::string kHashA(64, 'a');
const std::string kHashB(64, 'b');

struct DecideCase
{
    bool recorded;      // the document was trusted before
    bool unattended;
    bool trustUnattended;
    int answer;         // -1 nobody answers, 0 no, 1 yes
    bool trusted;
    int asked;
};

class TrustDecision : public ::testing::TestWithParam<DecideCase>
{
};

TEST_P(TrustDecision, Decided)
{
    const DecideCase& c = GetParam();
    zcDocumentTrust trust;
    if (c.recorded)
        trust.Trust(L"/d.zddict", kHashA);
    int asked = 0;
    const bool trusted = trust.Decide(L"/d.zddict", kHashA, c.unattended, c.trustUnattended, [&] {
        ++asked;
        return c.answer == 1;
    });
    EXPECT_EQ(trusted, c.trusted);
    EXPECT_EQ(asked, c.asked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrustDecision,
    ::testing::Values(DecideCase{true, false, false, -1, true, 0}, DecideCase{true, true, false, -1, true, 0},
                      // Unattended, nobody is asked: only the option trusts an unknown document.
                      DecideCase{false, true, false, 1, false, 0}, DecideCase{false, true, true, 1, true, 0},
                      DecideCase{false, false, false, 1, true, 1}, DecideCase{false, false, false, 0, false, 1}));

TEST(DocumentTrust, AskedOnceAndRememberedUntilTheScriptsChange)
{
    zcDocumentTrust trust;
    int asked = 0;
    auto yes = [&] {
        ++asked;
        return true;
    };
    EXPECT_TRUE(trust.Decide(L"/d.zddict", kHashA, false, false, yes));
    EXPECT_TRUE(trust.Decide(L"/d.zddict", kHashA, false, false, yes));
    EXPECT_EQ(asked, 1);
    // Changed scripts, or the same scripts in another file, are asked about again.
    EXPECT_TRUE(trust.Decide(L"/d.zddict", kHashB, false, false, yes));
    EXPECT_TRUE(trust.Decide(L"/other.zddict", kHashB, false, false, yes));
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(trust.IsTrusted(L"/d.zddict", kHashA));
}

TEST(DocumentTrust, ARefusalIsNotAskedAgainInTheSameRun)
{
    zcDocumentTrust trust;
    int asked = 0;
    auto no = [&] {
        ++asked;
        return false;
    };
    EXPECT_FALSE(trust.Decide(L"/d.zddict", kHashA, false, false, no));
    EXPECT_FALSE(trust.Decide(L"/d.zddict", kHashA, false, false, no));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(trust.GetRecords().empty());
}

TEST(DocumentTrust, RecordsSurviveTheConfigurationStoreWithoutPasswords)
{
    wxStringInputStream empty(wxString{});
    wxFileConfig config(empty);
    zcDocumentTrust trust;
    trust.Trust(L"anna:secret?/d.zddict", kHashA);
    trust.Save(&config);
    zcDocumentTrust loaded;
    loaded.Load(&config);
    ASSERT_EQ(loaded.GetRecords().size(), 1u);
    EXPECT_EQ(loaded.GetRecords()[0].first, L"anna?/d.zddict");
    EXPECT_TRUE(loaded.IsTrusted(L"anna:other?/d.zddict", kHashA));
    wxString stored;
    EXPECT_FALSE(config.Read("/TrustedDocuments/Entry0Path", &stored) && stored.Contains("secret"));
}

TEST(DocumentTrust, HashFollowsTheScriptsOnly)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    ASSERT_NE(doc.GetProperties(), nullptr);
    const std::string none = zDocumentScriptsHash(&doc);
    EXPECT_TRUE(zDocumentScriptsText(&doc).empty());
    doc.GetProperties()->SetString(L"Format", L"Whatever", L"1");
    EXPECT_EQ(zDocumentScriptsHash(&doc), none);
    doc.GetProperties()->SetString(L"Lua", L"OnDocumentOpen", L"function main() end");
    const std::string one = zDocumentScriptsHash(&doc);
    EXPECT_NE(one, none);
    EXPECT_EQ(one.size(), 64u);
    doc.GetProperties()->SetString(L"Lua", L"OnDocumentOpen", L"function main() return 1 end");
    EXPECT_NE(zDocumentScriptsHash(&doc), one);
}

TEST(DocumentTrust, Sha256OfKnownText)
{
    EXPECT_EQ(zSHA256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
