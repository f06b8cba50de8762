// Checking a document's style sets against its structure: missing styles are added with their
// defaults, styles of vanished types removed, invalid colours cleared.
#include <gtest/gtest.h>

#include <memory>

#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/styles.h"

namespace {

TEST(StyleCheck, FindsAndRepairsProblems)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    auto* set = new zcStyles(L"Fresh");
    doc.AddStyleSet(set);
    doc.SetCurrentStyleSet(doc.GetStyleSetIndex(set));

    EXPECT_TRUE(zCheckStyles(&doc, false));   // a set without styles
    EXPECT_EQ(set->GetNumStyles(), 0u);       // not repaired without asking
    EXPECT_TRUE(zCheckStyles(&doc, true));
    EXPECT_FALSE(zCheckStyles(&doc, false));  // repaired

    zcDTD* dtd = doc.GetDTD();
    zcElement* entry = dtd->GetElementByID(ELEMID_ENTRY);
    ASSERT_NE(entry, nullptr);
    zcAttribute* lemmaSign = entry->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
    ASSERT_NE(lemmaSign, nullptr);
    // Defaults of a new set: the lemma sign stands out, everything else inherits.
    const zcStyleAttribute* sign = set->FindAttributeStyle(entry, lemmaSign);
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->GetBold(), STYLE_ON);
    EXPECT_EQ(sign->GetColourF(), L"000080");
    EXPECT_EQ(set->FindElementStyle(entry)->GetBold(), STYLE_INHERIT);
    EXPECT_NE(set->GetOrder()->GetOrderElement(entry), nullptr);

    // A colour set behind the setters' back, and a style of a type the structure lacks.
    set->FindElementStyle(entry)->sColourF = L"blue";
    zcElement stray(nullptr);
    set->AddStyle(new zcStyleElement(&stray));
    EXPECT_TRUE(zCheckStyles(&doc, true));
    EXPECT_EQ(set->FindElementStyle(entry)->GetColourF(), L"");
    EXPECT_EQ(set->FindElementStyle(&stray), nullptr);
    EXPECT_FALSE(zCheckStyles(&doc, false));

    EXPECT_EQ(zGetColourF(set), "000000");
    EXPECT_EQ(zGetColourB(set), "FFFFFF");
    EXPECT_FALSE(zCheckStyles(nullptr, true));
}

}  // namespace
