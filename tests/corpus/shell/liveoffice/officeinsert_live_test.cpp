// The corpus program's "word/inserttext" and "excel/inserttext", called through the interface
// registry as its text-command menu calls them, against a real headless LibreOffice of this
// program's own (read back by the Python UNO driver).
#include <gtest/gtest.h>

#include "Shared/options/options.h"
#include "corpus/shell/interfaces.h"
#include "liveoffice.h"
#include "platform/officebridge.h"
#include "quendle/base/log.h"
#include "quendle/runtime/interface.h"

namespace {

// Drives the two insert commands of the corpus program against one headless LibreOffice shared by
// the suite. Every test gets a new bridge and a new interface registered as "TmpWasFrm", and calls
// go by that name through the registry. The result is then read back from the office document, and
// failures are seen as visible warnings collected by the fixture.
class CorpusOfficeInserts : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pOffice = new zdtest::CLiveOffice;
        std::string error;
        // The outcome is stored here and asserted in SetUp, so that each test fails with the
        // office's own reason if it did not start.
        s_bStarted = s_pOffice->Start(error);
        s_sError = error;
    }
    static void TearDownTestSuite()
    {
        delete s_pOffice;
        s_pOffice = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_bStarted) << s_sError;
        zGetOptions()->AddProperty(zTYPE_STRING, ZD_OFFICE_CONNECTION_GROUP, ZD_OFFICE_CONNECTION_KEY,
                                   ZD_OFFICE_CONNECTION_DEFAULT, ZD_OFFICE_CONNECTION_HELP);
        // Set before the bridge is made, so that the connection option names the pipe of this
        // suite's office and not the default.
        zGetOptions()->SetString(ZD_OFFICE_CONNECTION_GROUP, ZD_OFFICE_CONNECTION_KEY, s_pOffice->Pipe());
        zcOfficeBridge::zsSettings s;
        s.sScript = std::string(ZD_SOURCE_DIR) + "/data/Scripts/officebridge.py";
        // The limits are in milliseconds; the one for a hang is twice that for a read or an
        // insert.
        s.nReadLimitMs = 5000;
        s.nInsertLimitMs = 5000;
        s.nHangMs = 10000;
        s.nRestartIntervalMs = 500;
        m_pBridge = std::make_unique<zcOfficeBridge>(s);
        // The interface gets a plain pointer to the bridge, so the bridge must outlive it. The
        // member order sees to that: m_pInterface is declared later and therefore destroyed first.
        m_pInterface = std::make_unique<zcCorpusInterfaceTmpWasFrm>(nullptr, m_pBridge.get());
        zcInterfaceRegistry::RegisterNamedInterface("TmpWasFrm", m_pInterface.get());
        zSetVisibleWarningHandler([this](const std::wstring& w) { warnings.push_back(w); });
    }
    void TearDown() override
    {
        zSetVisibleWarningHandler(nullptr);
        // GoogleTest runs TearDown even after a failed assertion in SetUp, when there may be no
        // interface yet. Where there is one, it is unregistered before its owner deletes it, as
        // the registry was given a plain pointer.
        if (m_pInterface)
            zcInterfaceRegistry::UnregisterInterface(m_pInterface.get());
    }
    static bool Call(const char* method, const std::wstring& text)
    {
        return zcInterfaceRegistry::ICallMethodInNamedInterface("TmpWasFrm", method, {text});
    }

    static zdtest::CLiveOffice* s_pOffice;
    static bool s_bStarted;
    static std::string s_sError;
    std::unique_ptr<zcOfficeBridge> m_pBridge;
    std::unique_ptr<zcCorpusInterfaceTmpWasFrm> m_pInterface;
    std::vector<std::wstring> warnings;
};

zdtest::CLiveOffice* CorpusOfficeInserts::s_pOffice = nullptr;
bool CorpusOfficeInserts::s_bStarted = false;
std::string CorpusOfficeInserts::s_sError;

TEST_F(CorpusOfficeInserts, WriterGetsTheTextAfterTheSelection)
{
    // The selection starts at character 4 and is 4 long, which is "Wort". The text is inserted
    // behind it, at character 8, and the selected word stays.
    ASSERT_TRUE(s_pOffice->Writer(L"Ein Wort hier.", 4, 4));
    EXPECT_TRUE(Call("word/inserttext", L"Haus"));
    EXPECT_EQ(s_pOffice->WriterText(), L"Ein WortHaus hier.");
    EXPECT_TRUE(warnings.empty());
}

TEST_F(CorpusOfficeInserts, CalcGetsTheTextInTheActiveCell)
{
    // B2 is the active cell and its old content is replaced; C3 is there to show that a neighbour
    // is left alone.
    ASSERT_TRUE(s_pOffice->Calc({{"B2", L"before"}, {"C3", L"other"}}, "B2"));
    EXPECT_TRUE(Call("excel/inserttext", L"Haus"));
    EXPECT_EQ(s_pOffice->Cell("B2"), L"Haus");
    EXPECT_EQ(s_pOffice->Cell("C3"), L"other");
    EXPECT_TRUE(warnings.empty());
}

TEST_F(CorpusOfficeInserts, WithoutLibreOfficeEachSaysWhyOnce)
{
    s_pOffice->KillOffice();
    // The call returns true although nothing could be inserted: the failure is told by the
    // warning, not by the return value.
    EXPECT_TRUE(Call("word/inserttext", L"Haus"));
    EXPECT_EQ(warnings, std::vector<std::wstring>{
                            L"Inserting into a word processor is not available: no running LibreOffice Writer was found"});
    // Cleared so that the next comparison sees just the warning of the spreadsheet call.
    warnings.clear();
    EXPECT_TRUE(Call("excel/inserttext", L"Haus"));
    EXPECT_EQ(warnings, std::vector<std::wstring>{
                            L"Inserting into a spreadsheet is not available: no running LibreOffice Calc was found"});
    // Nothing was written anywhere: a new office has no document to show for it.
    std::string error;
    // The office is shared by the suite, so this also brings back what the test has killed.
    ASSERT_TRUE(s_pOffice->Restart(error)) << error;
    ASSERT_TRUE(s_pOffice->Writer(L"Leer.", 0));
    EXPECT_EQ(s_pOffice->WriterText(), L"Leer.");
}

}  // namespace
