// The controller's command numbers, the character tool's size and the export lists.
#include "corpus/shell/controllerrules.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Both lookup functions take a bare number, and the file variant also hands back the N of the
// N-gram through its second argument.
TEST(CorpusCommands, NumbersMapToTheirCommands)
{
    struct Case
    {
        unsigned number;
        zeCorpusCommand command;
        int n;
    };
    // Numbers 16 to 19 give word N-grams with n = number - 14, so 17 gives 3. Rows 13 and 20 sit
    // just outside the range, and 4294967295 is the largest 32-bit unsigned value.
    const Case cases[] = {
        {13, zeCorpusCommand::None, 0},         {14, zeCorpusCommand::SaveCharList, 0},
        {15, zeCorpusCommand::ExportCharBigrams, 2}, {16, zeCorpusCommand::ExportWordNGrams, 2},
        {17, zeCorpusCommand::ExportWordNGrams, 3},  {18, zeCorpusCommand::ExportWordNGrams, 4},
        {19, zeCorpusCommand::ExportWordNGrams, 5},  {20, zeCorpusCommand::None, 0},
        {0, zeCorpusCommand::None, 0},          {4294967295u, zeCorpusCommand::None, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 proves that the function writes n even when it finds no command, because
        // the None rows expect 0.
        int n = -1;
        EXPECT_EQ(zCorpusFileCommand(c.number, n), c.command) << c.number;
        EXPECT_EQ(n, c.n) << c.number;
    }
    // 20 is a command here but None in the table above, so the two functions must not share one
    // number range.
    EXPECT_EQ(zCorpusTextsCommand(20), zeCorpusCommand::CharsOfTexts);
    EXPECT_EQ(zCorpusTextsCommand(19), zeCorpusCommand::None);
    EXPECT_EQ(zCorpusTextsCommand(14), zeCorpusCommand::None);
}

TEST(CorpusCommands, CharacterToolSizeFollowsTheFrameWidth)
{
    // The expected width is the limited W plus 60 and the height the limited H plus 20: frame 1000
    // gives 700 + 60 = 760 and 525 + 20 = 545.
    const std::pair<int, std::pair<int, int>> cases[] = {
        {1000, {760, 545}},  // W 700, H 525
        {150, {260, 220}},   // both raised to 200
        {0, {260, 220}},
        {2000, {1260, 920}},  // W 1400 cut to 1200, H 1050 cut to 900
        {400, {340, 230}},     // W 280, H 210
    };
    for (const auto& [frame, size] : cases)
        EXPECT_EQ(zCharacterToolSize(frame), size) << frame;
}

TEST(CountLists, HighestCountFirstThenUTF16Order)
{
    // "a" and "b" tie at 7, so the text decides between them, after the count has put "z" first.
    const std::map<std::wstring, int64_t> counts = {{L"b", 7}, {L"z", 9}, {L"a", 7}, {L"c", 1}};
    EXPECT_EQ(zFormatCountList(counts), "z,9\na,7\nb,7\nc,1\n");

    // A character beyond the basic plane sorts by its UTF-16 surrogates (0xD8xx), before U+E000.
    const std::map<std::wstring, int64_t> planes = {{L"\U0000E000", 3}, {L"\U0001F600", 3}, {L"x,y", 3}};
    // Plain code point order would put U+E000 before U+1F600. The comma inside "x,y" is written
    // without quoting, so a reader has to split at the last comma.
    EXPECT_EQ(zFormatCountList(planes), "x,y,3\n\xF0\x9F\x98\x80,3\n\xEE\x80\x80,3\n");
    EXPECT_EQ(zFormatCountList({}), "");
}

TEST(CountLists, SavedWholeOrNotAtAll)
{
    const fs::path dir = fs::temp_directory_path() / ("zd_countlist_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "zdCorpus Character List.txt";
    ASSERT_TRUE(zSaveCountList(file.wstring(), {{L"a", 2}, {L"b", 5}}));
    std::stringstream got;
    got << std::ifstream(file).rdbuf();
    EXPECT_EQ(got.str(), "b,5\na,2\n");
    // Into a folder that does not exist: refused, nothing left behind.
    EXPECT_FALSE(zSaveCountList((dir / "missing" / "x.txt").wstring(), {{L"a", 1}}));
    // One entry, the list saved above, means that the refused save left no partial file in this
    // folder either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

}  // namespace
