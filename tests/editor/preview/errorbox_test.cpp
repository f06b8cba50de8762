// The preview's error box: one escaped line per error, linked to its node or attribute, and the
// hide link on the page's allow-list.
#include "editor/preview/calllinks.h"
#include "editor/preview/previewpage.h"

#include "quendle/export/exportformatted.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A small dictionary with one entry for errors to point at. The entry pointer leads into the
// document held by doc, so it must not be used after this object is gone.
struct zsBoxDoc
{
    std::unique_ptr<zcDocument> doc{new zcDocument};
    zcEntry* entry = nullptr;
    zsBoxDoc()
    {
        doc->CreateDoc(L"Zedra");
        doc->CreateDefaultZedraDTD();
        auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
        doc->SetDictionary(dict);
        dict->Create(L"Box", L"English", 0, L"French", 0, L"", L"tests");
        entry = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        entry->SetLemmaSign(L"e");
        dict->GetLanguage(0)->InsertEntry(entry);
    }
};

// Node and attribute may both be left out, which makes an error without a place to link to.
zcError Error(const std::wstring& text, zcNode* node = nullptr, zcAttribute* attr = nullptr)
{
    zcError e;
    e.SetError(text);
    e.SetNode(node);
    e.SetAttribute(attr);
    return e;
}
} // namespace

TEST(PreviewErrorBox, NothingWithoutErrors)
{
    zsPreviewPageState state;
    zcPageCallLinks links;
    std::string out;
    // An empty list appends nothing at all, not even an empty table row.
    zAppendErrorBoxRow(out, state, links, {});
    EXPECT_TRUE(out.empty());
}

TEST(PreviewErrorBox, LinesLinkTheirNodesAndEscapeTheText)
{
    zsBoxDoc d;
    zcNode* sense = d.doc->AllocateElementByID(ELEMID_SENSE);
    d.entry->AddChildLast(sense);
    zcAttribute* lemma = d.entry->GetElement()->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
    zsPreviewPageState state;
    zcPageCallLinks links;
    std::string out;
    // One error for each form of line: without a node, with a node, and with a node and an
    // attribute. The first text contains markup, to show that it is escaped.
    zAppendErrorBoxRow(out, state, links,
                       {Error(L"CHILD RELATION: Sense-><b>x</b>"), Error(L"on a node", sense), Error(L"on a value", d.entry, lemma)});
    EXPECT_NE(out.find("CHILD RELATION: Sense-&gt;&lt;b&gt;x&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(out.find("<b>x</b>"), std::string::npos);
    EXPECT_NE(out.find("<a href=\"zedra://ELEMENT:" + std::to_string(sense->GetID()) + "/\" style=\"color:#B01010\">on a node</a>"),
              std::string::npos);
    EXPECT_NE(out.find("<a href=\"zedra://ATTR/" + std::to_string(d.entry->GetID()) + "." + std::to_string(d.entry->GetID()) +
                       "," + std::to_string(ATTRID_ENTRY_LEMMASIGN) + "/\" style=\"color:#B01010\">on a value</a>"),
              std::string::npos);
    // Position 4 is right after the four characters of the opening row tag, so the margin is the
    // row's first cell.
    EXPECT_EQ(out.find("<td width=8>"), 4u);  // left to right: the margin cells first
    // Appending the row is also what enters the calls of the hide link in links, so the allow-list
    // handed in must be the one the page uses.
    EXPECT_TRUE(links.IsAllowed("controller", "ToggleUserSetting"));
    EXPECT_TRUE(links.IsAllowed("section", "RefreshPreview"));
    EXPECT_NE(out.find("Hide real-time error checks</a>"), std::string::npos);
    state.bRTL = true;
    std::string rtl;
    zAppendErrorBoxRow(rtl, state, links, {Error(L"x")});
    // The last match begins exactly its own length before the end, so the output ends with the
    // margin cell: right to left puts it last.
    EXPECT_EQ(rtl.rfind("<td width=8>&nbsp;</td></tr>"), rtl.size() - std::string("<td width=8>&nbsp;</td></tr>").size());
}
