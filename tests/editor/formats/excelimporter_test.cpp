// The workbook import's own part: the temporary CSV file it hands to the CSV import, and the
// refusal of a workbook that cannot be read in full.
#include <gtest/gtest.h>

#include <string>

#include "Shared/localisation/translate.h"
#include "editor/formats/excelimporter.h"
#include "platform/spreadsheet.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace {

// The result is a wide path because OpenDatasource and ConvertToCSV take one.
std::wstring Workbook(const char* name)
{
    return zFromUTF8(std::string(ZD_SOURCE_DIR) + "/tests/platform/data/" + name);
}

// Counts by the zdExcl part of the name. The tests compare this count with one taken beforehand,
// so files already lying in the folder do not disturb them.
size_t TemporaryFiles()
{
    return zFindAllFiles(zGetPrivateTempFolder(), L"*zdExcl*", false).size();
}

TEST(ExcelImporter, AReadableWorkbookBecomesAMarkedUTF8FileThatGoesWithTheDriver)
{
    const size_t before = TemporaryFiles();
    std::string expected;
    std::wstring error;
    ASSERT_TRUE(zcControlExcel::ConvertToCSV(Workbook("words.xlsx"), expected, error)) << zToUTF8(error);
    // Declared outside the block so that the path is still known once the importer has been
    // destroyed.
    std::wstring temporary;
    {
        CImporterExcel io;
        ASSERT_EQ(io.OpenDatasource(Workbook("words.xlsx")), 1);
        temporary = io.GetImportFilePath();
        ASSERT_FALSE(temporary.empty());
        EXPECT_EQ(TemporaryFiles(), before + 1);
        std::string bytes;
        ASSERT_TRUE(zReadFileBytes(temporary, bytes));
        // EF BB BF is the UTF-8 byte order mark. ConvertToCSV returns the text without it, so the
        // importer must have put it in front.
        EXPECT_EQ(bytes, "\xEF\xBB\xBF" + expected);
        EXPECT_EQ(io.GetNumLoadErrors(), 0);
    }
    EXPECT_FALSE(zFileExists(temporary));
    EXPECT_EQ(TemporaryFiles(), before);
}

TEST(ExcelImporter, AnUnreadableWorkbookIsRefusedWithItsReasonAndLeavesNothingBehind)
{
    struct Bad
    {
        const char* name;
        const char* reason;
    };
    const std::wstring message = zTranslate("IMPORTEXCEL_UNREADABLE") + L": ";
    for (const Bad& b : {Bad{"damaged_bomb.xlsx", "larger than the limit"}, Bad{"damaged_truncated.xlsx", "zip container"},
                         Bad{"damaged_text.xlsx", "not a workbook"}, Bad{"damaged_freexl_crash.xls", "workbook"}}) {
        SCOPED_TRACE(b.name);
        const size_t before = TemporaryFiles();
        {
            CImporterExcel io;
            EXPECT_EQ(io.OpenDatasource(Workbook(b.name)), -1);
            EXPECT_TRUE(io.GetImportFilePath().empty());
            ASSERT_EQ(io.GetNumLoadErrors(), 1);
            const std::wstring error = io.GetLoadError(0);
            // Searching backwards from position 0 can match only at the very start, so a result of
            // 0 means the error begins with the translated message. The reason may stand anywhere
            // in the text.
            EXPECT_EQ(error.rfind(message, 0), 0u) << zToUTF8(error);
            EXPECT_NE(zToUTF8(error).find(b.reason), std::string::npos) << zToUTF8(error);
            // Checked here and again after the block, so neither the failed open nor the
            // importer's end may leave a file.
            EXPECT_EQ(TemporaryFiles(), before);
        }
        EXPECT_EQ(TemporaryFiles(), before);
    }
}

}  // namespace
