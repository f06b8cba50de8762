// The file selector's settings group and the paths of its field.
#include <gtest/gtest.h>

#include "Shared/controls/fileselector.h"

namespace {

TEST(FileSelector, SettingsGroupMakesSlashesUnderscores)
{
    // Both kinds of slash are replaced, so a selector's name stays one level below FileSelectors.
    // An empty name gives an empty group, not the bare prefix.
    EXPECT_EQ(zFileSelectorSettingsGroup(L"Corpus/Import\\Files"), L"/UserInterface/FileSelectors/Corpus_Import_Files");
    EXPECT_EQ(zFileSelectorSettingsGroup(L"SourceText"), L"/UserInterface/FileSelectors/SourceText");
    EXPECT_EQ(zFileSelectorSettingsGroup(L""), L"");
}

TEST(FileSelector, FieldPathsAreSplitAtSemicolons)
{
    struct Case
    {
        const wchar_t* field;
        size_t count;
        size_t index;
        // No value means the index is past the last path; an empty string is a path that exists
        // but is empty. Thus "a;" has two paths with index 1 empty, and an empty field still
        // counts as one.
        std::optional<std::wstring> path;
    } cases[] = {
        {L"a.txt;b.txt", 2, 1, L"b.txt"},
        {L"a.txt;b.txt", 2, 0, L"a.txt"},
        {L"a.txt;b.txt", 2, 2, std::nullopt},
        {L"", 1, 0, L""},
        {L"", 1, 1, std::nullopt},
        {L"/home/u/one file.txt", 1, 0, L"/home/u/one file.txt"},
        {L"a;;c", 3, 1, L""},
        {L"a;;c", 3, 2, L"c"},
        {L"a;", 2, 1, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zFileSelectorNumFiles(c.field), c.count) << c.field;
        EXPECT_EQ(zFileSelectorFileName(c.field, c.index), c.path) << c.field << " " << c.index;
    }
}

} // namespace
