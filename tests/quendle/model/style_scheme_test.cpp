// Output orders kept in step with the structure, and colour-scheme files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/styles.h"

namespace {

class SchemeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The attribute and both child relations must be in place before the default styles are
        // made, because the order items of Head are built from them.
        doc.CreateDoc(L"Zedra");
        doc.CreateEmptyZedraDTD();
        zcDTD* dtd = doc.GetDTD();
        head = AddElement(dtd, 310, L"Head");
        a = AddElement(dtd, 311, L"A");
        b = AddElement(dtd, 312, L"B");
        label = new zcAttribute(head);
        label->SetID(1);
        label->SetName(L"Label");
        head->AddAttribute(label);
        head->AddChildElement(a, CHILD_ZEROORMORE, 0);
        head->AddChildElement(b, CHILD_ZEROORMORE, 0);
        set = new zcStyles(L"S");
        doc.AddStyleSet(set);
        zCreateDefaultStyles(&doc, set);
        // The process ID and the test name keep runs that happen at the same time out of each
        // other's files.
        dir = std::filesystem::temp_directory_path() /
              ("zd_scheme_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    static zcElement* AddElement(zcDTD* dtd, moID id, const wchar_t* name)
    {
        auto* e = new zcElement(nullptr);
        e->SetID(id);
        e->SetName(name);
        // An ASSERT cannot be used here, as it needs a function that returns void.
        EXPECT_TRUE(dtd->AddElementLoad(e));
        return e;
    }
    // Flattens the order of Head into numbers that can be compared at once: a child item gives its
    // type ID, any other item its kind negated, so the two cannot be confused. The cast is valid
    // only after the type check.
    std::vector<int> Kinds()
    {
        std::vector<int> k;
        zcElementOrderItems* items = set->GetOrder()->GetOrderElement(head);
        for (unsigned i = 0; i < items->GetNumOrderItems(); ++i) {
            const zcOrderItem* it = items->GetOrderItem(i);
            k.push_back(it->GetType() == ORDER_ELEMENT
                            ? int(static_cast<const zcOrderElement*>(it)->pElement->GetID())
                            : -it->GetType());
        }
        return k;
    }

    zcDocument doc;
    zcElement *head = nullptr, *a = nullptr, *b = nullptr;
    zcAttribute* label = nullptr;
    zcStyles* set = nullptr;
    std::filesystem::path dir;
};

TEST_F(SchemeFixture, OrderFollowsChildRelations)
{
    // Attribute (-1), then A (311), B (312).
    EXPECT_EQ(Kinds(), (std::vector<int>{-ORDER_ATTRIBUTE, 311, 312}));
    // This pointer is used again after the sync and the reset, so both must rearrange the items in
    // place and not replace the object.
    zcElementOrderItems* items = set->GetOrder()->GetOrderElement(head);
    items->SwopItems(0, 2);                   // B, A, Label
    items->GetOrderItem(0)->SetVisible(false);  // B hidden

    head->SwopChildElements(0, 1);  // the structure now says B, A
    // A type that is already a child is accepted again here, so Head now has three relations: B,
    // A, A.
    head->AddChildElement(a, CHILD_ZEROORONE, 0);  // and A again
    EXPECT_TRUE(zSyncStyleOrderWithElementChildOrder(&doc, head, nullptr));
    // Child slots refilled in structure order, the attribute stays put, the new A is appended.
    EXPECT_EQ(Kinds(), (std::vector<int>{312, 311, -ORDER_ATTRIBUTE, 311}));
    EXPECT_FALSE(items->GetOrderItem(0)->IsVisible());  // B keeps its visibility
    // A second run finds nothing to do, so the result tells whether the order changed.
    EXPECT_FALSE(zSyncStyleOrderWithElementChildOrder(&doc, head, set->GetOrder()));

    // Unlike the sync, this also moves the attribute, back to the front. B goes from index 0 to 1
    // and is still hidden there.
    EXPECT_TRUE(zSetStyleOrderToDTDOrder(&doc, head, nullptr));
    EXPECT_EQ(Kinds(), (std::vector<int>{-ORDER_ATTRIBUTE, 312, 311, 311}));
    EXPECT_FALSE(items->GetOrderItem(1)->IsVisible());
    EXPECT_FALSE(zSetStyleOrderToDTDOrder(&doc, nullptr, nullptr));
}

TEST_F(SchemeFixture, ColourSchemeRoundTripAndBadLines)
{
    set->FindElementStyle(head)->SetColourF(L"112233");
    set->FindAttributeStyle(head, label)->SetColourB(L"AABBCC");
    const std::wstring path = (dir / "scheme.txt").wstring();
    ASSERT_TRUE(zSaveColours(&doc, path));

    // Each value now differs from the saved one, A included, so a load that skipped a line would
    // show.
    set->FindElementStyle(head)->SetColourF(L"");
    set->FindAttributeStyle(head, label)->SetColourB(L"000000");
    set->FindElementStyle(a)->SetColourF(L"FF0000");
    // Starts at -1 so that a 0 afterwards proves that the load wrote it.
    int skipped = -1;
    ASSERT_TRUE(zLoadColours(&doc, path, &skipped));
    EXPECT_EQ(skipped, 0);
    EXPECT_EQ(set->FindElementStyle(head)->GetColourF(), L"112233");
    EXPECT_EQ(set->FindAttributeStyle(head, label)->GetColourB(), L"AABBCC");
    EXPECT_EQ(set->FindElementStyle(a)->GetColourF(), L"");  // "-" in the file: unset

    {
        std::ofstream f(dir / "bad.txt");
        f << "# comment\n"
             "Head\t445566\t-\r\n"
             "Nowhere\t000000\t000000\n"
             "Head.Nothing\t000000\t000000\n"
             "A\tred\t-\n"
             "B\t000000\n";
    }
    ASSERT_TRUE(zLoadColours(&doc, (dir / "bad.txt").wstring(), &skipped));
    // The comment line does not count, and Head is accepted despite its carriage return. The four
    // skipped lines have an unknown element, an unknown attribute, a colour that is not
    // hexadecimal and a missing third field.
    EXPECT_EQ(skipped, 4);
    // Bad lines do not undo the good one: the load succeeds and keeps what it could apply.
    EXPECT_EQ(set->FindElementStyle(head)->GetColourF(), L"445566");
    EXPECT_EQ(set->FindElementStyle(a)->GetColourF(), L"");

    EXPECT_FALSE(zLoadColours(&doc, (dir / "missing.txt").wstring()));
    // The document has a single set, so with this index there is no current set to save from.
    doc.SetCurrentStyleSet(5);  // no such set
    EXPECT_FALSE(zSaveColours(&doc, path));
}

}  // namespace
