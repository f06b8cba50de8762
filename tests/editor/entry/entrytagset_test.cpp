// The section window's tag set of entry IDs: sorted by unsigned value, each once, with the
// one-pass tag-all and toggle.
#include "editor/entry/tagset.h"

#include <gtest/gtest.h>

TEST(EntryTagSet, TagsOnceUntagsOnlyWhatIsTaggedAndSortsUnsigned)
{
    zcEntryTagSet tags;
    EXPECT_TRUE(tags.Tag(0x80000005u));  // above 2^31
    EXPECT_TRUE(tags.Tag(7));
    EXPECT_FALSE(tags.Tag(7));
    EXPECT_FALSE(tags.Tag(0));
    EXPECT_TRUE(tags.Tag(0xFFFFFFFFu));
    EXPECT_EQ(tags.GetIDs(), (std::vector<uint32_t>{7, 0x80000005u, 0xFFFFFFFFu}));
    EXPECT_FALSE(tags.Untag(8));
    EXPECT_TRUE(tags.Untag(0x80000005u));
    EXPECT_FALSE(tags.IsTagged(0x80000005u));
    EXPECT_TRUE(tags.IsTagged(0xFFFFFFFFu));
    EXPECT_EQ(tags.GetCount(), 2u);
}

TEST(EntryTagSet, ToggleTwiceRestoresAndLeavesOtherIDsAlone)
{
    zcEntryTagSet tags;
    for (uint32_t id : {2u, 5u, 900u})  // 900: an entry no longer in the section
        tags.Tag(id);
    const std::vector<uint32_t> section = {5, 3, 2, 4, 3};
    tags.Toggle(section);
    EXPECT_EQ(tags.GetIDs(), (std::vector<uint32_t>{3, 4, 900}));
    tags.Toggle(section);
    EXPECT_EQ(tags.GetIDs(), (std::vector<uint32_t>{2, 5, 900}));
}

TEST(EntryTagSet, TagAllMergesInOnePass)
{
    zcEntryTagSet tags;
    tags.Tag(10);
    tags.TagAll({30, 10, 20, 30, 0});
    EXPECT_EQ(tags.GetIDs(), (std::vector<uint32_t>{10, 20, 30}));
    // Half a million entries: the one-pass forms keep it linear.
    std::vector<uint32_t> many(500000);
    for (uint32_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<uint32_t>(many.size()) - i;
    tags.Toggle(many);
    EXPECT_EQ(tags.GetCount(), 500000u - 3u + 0u);
    tags.Clear();
    EXPECT_EQ(tags.GetCount(), 0u);
}
