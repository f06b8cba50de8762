// The corpus data source: the native file driver under the corpus program's own tag and flags.
#include <gtest/gtest.h>

#include <memory>

#include "corpus/shell/corpusfile.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/storage/zedrafile.h"

namespace {

TEST(CorpusFile, RegistersTheNativeFileUnderTheCorpusTag)
{
    zcIORegistry registry;
    ASSERT_TRUE(zRegisterCorpusFile(&registry, L"Zedra database file"));
    EXPECT_FALSE(zRegisterCorpusFile(&registry, L"Zedra database file"));
    zGUID g;
    ASSERT_TRUE(registry.GetIOTypeFromTag(L"zdcorpus", g));
    EXPECT_EQ(g, zZedraFileGUID());
    EXPECT_FALSE(registry.GetIOTypeFromTag(L"zddict", g));
    // Open, save, save a copy and save as; neither import nor export nor the recent list.
    EXPECT_EQ(registry.GetIOFlags(g), 23);
    EXPECT_EQ(registry.GetIOName(g), L"Zedra database file");
    std::unique_ptr<zcIO> io(registry.AllocateIO(g));
    EXPECT_TRUE(dynamic_cast<zcZedraFile*>(io.get()));
}

}  // namespace
