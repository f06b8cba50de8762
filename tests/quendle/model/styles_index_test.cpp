// The style set's index: styles added one by one, replaced in place, appended as new, and found
// again whichever way they came in, also after a style was pointed at another type.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "quendle/model/dtd.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"

namespace {

struct zsTypes
{
    zcDTD dtd;
    std::vector<zcElement*> elems;
    std::vector<zcAttribute*> attrs;
    explicit zsTypes(int n)
    {
        for (int i = 0; i < n; ++i) {
            auto* e = new zcElement(&dtd);
            e->SetID(moID(100 + i));
            e->SetName((L"E" + std::to_wstring(i)).c_str());
            EXPECT_TRUE(dtd.AddElementLoad(e));
            auto* a = new zcAttribute(e);
            a->SetName(L"a");
            a->SetID(1);
            e->AddAttribute(a);
            elems.push_back(e);
            attrs.push_back(a);
        }
    }
};

}  // namespace

TEST(StylesIndex, EveryWayOfAddingLeavesEachStyleFoundAndReplacesInPlace)
{
    zsTypes t(40);
    zcStyles set(L"S");
    for (int i = 0; i < 40; ++i) {
        zcElement* e = t.elems[i];
        if (i % 2)
            set.AddStyle(new zcStyleElement(e));
        else
            set.AddNewStyle(new zcStyleElement(e));
        set.AddStyle(new zcStyleAttribute(e, t.attrs[i]));
    }
    ASSERT_EQ(set.GetNumStyles(), 80u);
    for (int i = 0; i < 40; ++i) {
        ASSERT_NE(set.FindElementStyle(t.elems[i]), nullptr) << i;
        EXPECT_EQ(set.FindElementStyle(t.elems[i])->pElement, t.elems[i]);
        ASSERT_NE(set.FindAttributeStyle(t.elems[i], t.attrs[i]), nullptr) << i;
    }
    // A second style for a type replaces the first where it stood.
    auto* again = new zcStyleElement(t.elems[7]);
    again->sFont = L"Serif";
    const unsigned at = [&] {
        for (unsigned k = 0; k < set.GetNumStyles(); ++k)
            if (set.GetStyle(k) == set.FindElementStyle(t.elems[7]))
                return k;
        return 0u;
    }();
    set.AddStyle(again);
    EXPECT_EQ(set.GetNumStyles(), 80u);
    EXPECT_EQ(set.GetStyle(at), again);
    EXPECT_EQ(set.FindElementStyle(t.elems[7]), again);
    // A style pointed at another type (as a script may) is found under its new type.
    zcStyleElement* moved = set.FindElementStyle(t.elems[3]);
    zsTypes extra(1);
    moved->pElement = extra.elems[0];
    EXPECT_EQ(set.FindElementStyle(extra.elems[0]), moved);
    EXPECT_EQ(set.FindElementStyle(t.elems[3]), nullptr);
    set.AddStyle(new zcStyleElement(t.elems[3]));
    EXPECT_NE(set.FindElementStyle(t.elems[3]), nullptr);
    EXPECT_EQ(set.FindElementStyle(extra.elems[0]), moved);
    moved->pElement = t.elems[3];  // back, before the types go
}
