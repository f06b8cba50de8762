/*
 * Runs the editing functions for a dictionary's attribute lists and checks what they leave behind
 * in the document. Most tests build a fresh ListDoc, call one or more z functions on its document,
 * then read the result back through the list, its label sets and the entries, with an EventCount
 * registered wherever the number of announcements matters. The second half takes items and labels
 * through CSV and plain text files in a shared temporary folder, partly against Python's csv
 * module. The edit gate is process-wide state, so a test that closes it has to open it again
 * before it ends.
 */
#include "editor/structure/lists.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "Shared/editing/editgate.h"
#include "Shared/editing/structure.h"
#include "quendle/model/mask.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/sort/sortplugin.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"
#include "structurefixture.h"

using namespace structuretest;

namespace {

/// Counts the triggers of an event while alive.
struct EventCount
{
    // The counter's own address is the handler's key, so several counters can watch events side by
    // side and the destructor removes just its own handler. The handler also captures that
    // address, so a counter has to stay where it was built: a copy would count nothing and would
    // remove the original's handler when destroyed.
    explicit EventCount(zcEvent& e) : event(e)
    {
        event.AddHandler(this, [this](zcEvent*, void*, void*) { ++n; });
    }
    ~EventCount() { event.RemoveHandler(this); }
    zcEvent& event;
    int n = 0;
};

/// A dictionary of three entries whose entry element has three attributes on one list "pos" of
/// the items noun, verb, adj: single choice, multiple choice and sorted multiple choice; one label
/// set "fr" (nom, verbe, adj).
struct ListDoc
{
    // Declared first because the constructor body and the pointers below depend on it. The list,
    // attributes and entries are borrowed from this document and are not released here.
    std::unique_ptr<zcDocument> doc = NewDictionary({L"a", L"b", L"c"});
    zcAttrList* list = nullptr;
    zcAttribute* single = nullptr;
    zcAttribute* multi = nullptr;
    zcAttribute* sorted = nullptr;
    std::vector<zcEntry*> entries;
    // The label set is added after the items, so it starts with one label per item holding the
    // item's text. Only labels 0 and 1 are renamed; the third stays "adj", and that is why the
    // tests expect nom, verbe, adj.
    ListDoc()
    {
        list = zDTDAddList(doc.get(), L"pos");
        zListAddItems(doc.get(), list, 0, L"noun%nverb%nadj");
        zcLabelSet* fr = zListAddLabelSet(doc.get(), list, L"fr");
        zListRenameLabel(doc.get(), fr, 0, L"nom");
        zListRenameLabel(doc.get(), fr, 1, L"verbe");
        zcElement* entry = doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
        single = zAddAttribute(doc.get(), entry, L"pos", ATTR_LIST, ATTRDEF_IMPLIED, L"");
        multi = zAddAttribute(doc.get(), entry, L"uses", ATTR_LISTN, ATTRDEF_IMPLIED, L"");
        sorted = zAddAttribute(doc.get(), entry, L"regs", ATTR_LISTNS, ATTRDEF_IMPLIED, L"");
        // All three attributes share the one list, so a single change to an item can reach single,
        // multiple and sorted values together.
        for (zcAttribute* a : {single, multi, sorted})
            a->SetList(list);
        for (int i = 0; i < 3; ++i)
            entries.push_back(doc->GetSection(0)->GetEntry(i));
        // The set-up itself edits the document, so the dirty flag is cleared last; a test that
        // finds it set knows that its own calls did it.
        doc->ClearDirty();
    }
    // Looks the ID up by the item's present position. A test that moves or removes items has to
    // save the IDs it needs beforehand, since the same index may name another item afterwards.
    int Id(int index) const { return list->GetItemID(static_cast<unsigned>(index)); }
    std::vector<std::wstring> Items() const
    {
        std::vector<std::wstring> out;
        for (unsigned i = 0; i < list->GetNumItems(); ++i)
            out.push_back(list->GetItemText(i));
        return out;
    }
    // Reads by position, like Items(), so the two results can be compared place by place.
    std::vector<std::wstring> Labels(unsigned set) const
    {
        std::vector<std::wstring> out;
        for (unsigned i = 0; i < list->GetLabelSet(set)->GetNumLabels(); ++i)
            out.push_back(list->GetLabelSet(set)->GetLabelByIndex(static_cast<int>(i)));
        return out;
    }
    /// Every label set holds one label per item, with the item's ID, in item order.
    bool Consistent() const
    {
        for (unsigned s = 0; s < list->GetNumLabelSets(); ++s) {
            const zcLabelSet* set = list->GetLabelSet(s);
            // Comparing the counts first keeps the index loop below within both sequences. Only
            // IDs are compared, because label texts may differ from item texts.
            if (set->GetNumLabels() != list->GetNumItems())
                return false;
            for (unsigned i = 0; i < list->GetNumItems(); ++i)
                if (set->GetLabelIDFromIndex(static_cast<int>(i)) != list->GetItemID(i))
                    return false;
        }
        return true;
    }
};

// Creates the folder but not the file, so a name that was never written stands for a missing file.
// The folder is shared by the tests and not emptied between them, so each test uses names of its
// own.
std::filesystem::path TempFile(const std::string& name)
{
    auto dir = std::filesystem::path(testing::TempDir()) / "zd_lists";
    std::filesystem::create_directories(dir);
    return dir / name;
}

// Binary mode keeps line ends as they are on disk, which the byte-for-byte comparisons need. A
// file that cannot be opened gives an empty string.
std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Opening truncates an earlier file of that name, and the stream closes on return, so the bytes
// are on file before the caller loads them.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

/// Runs a command and returns its standard output.
std::string RunCommand(const std::string& command)
{
    std::string out;
    // If the command cannot be started the result is empty. The exit status is not passed on, so
    // callers judge a command by its output alone.
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        // Only the bytes actually read are appended, so output longer than the buffer is gathered
        // in pieces and a short last piece adds no stale bytes.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

}  // namespace

TEST(StructureLists, ItemsAndListsShareOneCounterAndNewItemsGetTheirTextAsLabels)
{
    ListDoc d;
    EXPECT_EQ(d.Items(), (std::vector<std::wstring>{L"noun", L"verb", L"adj"}));
    // If the list has ID n, the first three items have n+1, n+2 and n+3.
    EXPECT_EQ(d.Id(1), d.Id(0) + 1);
    EXPECT_EQ(d.Id(2), d.Id(0) + 2);
    EXPECT_EQ(static_cast<int>(d.list->GetID()) + 1, d.Id(0)) << "the list's ID comes first";
    // Two lines (overlay marks and a real line break mixed, an empty line dropped) after item 0.
    const int first = zListAddItems(d.doc.get(), d.list, 1, L"alpha%n%nbeta\ngamma");
    // The result is the index of the first new item. The text splits into alpha, an empty piece,
    // beta and gamma; the empty piece is dropped, so three items take places 1 to 3 and verb moves
    // from 1 to 4.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(d.Items(), (std::vector<std::wstring>{L"noun", L"alpha", L"beta", L"gamma", L"verb", L"adj"}));
    EXPECT_EQ(d.Labels(0), (std::vector<std::wstring>{L"nom", L"alpha", L"beta", L"gamma", L"verbe", L"adj"}));
    // IDs follow the order of creation, not of position: with list ID n the new items get n+4 to
    // n+6, while verb behind them keeps n+2.
    EXPECT_EQ(d.Id(2), d.Id(1) + 1);
    EXPECT_EQ(d.Id(3), d.Id(2) + 1);
    EXPECT_TRUE(d.Consistent());
    // Continues the same count: the last new item has n+6, so this list gets n+7.
    zcAttrList* next = zDTDAddList(d.doc.get(), L"next");
    EXPECT_EQ(static_cast<int>(next->GetID()), d.Id(3) + 1) << "a list made after items takes the next ID";
    // A lone line mark yields only empty pieces, so the call reports -1 instead of an index.
    EXPECT_EQ(zListAddItems(d.doc.get(), d.list, -1, L"%n"), -1) << "no text, nothing added";
    EXPECT_TRUE(d.doc->IsDirty());
}

TEST(StructureLists, RemovingAnItemDropsItsValuesFromEveryEntryWithoutEntryEvents)
{
    ListDoc d;
    // Saved before the removal, because afterwards index 1 is adj and the ID of verb can no longer
    // be looked up.
    const unsigned verb = static_cast<unsigned>(d.Id(1)), noun = static_cast<unsigned>(d.Id(0));
    d.entries[0]->SetAttributeListID(d.single, verb);
    d.entries[1]->SetAttributeListID(d.single, noun);
    d.entries[1]->AddAttributeListID(d.multi, noun);
    d.entries[1]->AddAttributeListID(d.multi, verb);
    d.entries[2]->AddAttributeListID(d.sorted, verb);
    // Each entry uses verb through a different attribute, so the search has to look at single,
    // multiple and sorted values to find all three.
    EXPECT_EQ(zEntriesUsingListItem(d.doc.get(), d.list, static_cast<int>(verb)).size(), 3u);
    // Registered only now, so that events raised while the values were being set are not counted.
    EventCount changed(Evt_EntryChanged), removed(Evt_ListItemRemoved), labels(Evt_LabelRemoved);
    const zsListChange r = zListRemoveItem(d.doc.get(), d.list, 1);
    ASSERT_TRUE(r.Done());
    EXPECT_EQ(r.aChanged.size(), 3u);
    // A single-choice attribute whose value is gone reads as ID 0.
    EXPECT_EQ(d.entries[0]->GetAttributeListID(d.single), 0u);
    EXPECT_EQ(d.entries[1]->GetAttributeListID(d.single), noun) << "other values stay";
    EXPECT_EQ(d.entries[1]->GetAttributeListN(d.multi), (std::vector<int>{static_cast<int>(noun)}));
    EXPECT_TRUE(d.entries[2]->GetAttributeListN(d.sorted).empty());
    for (zcEntry* e : d.entries)
        EXPECT_TRUE(e->HasChanged());
    // The affected entries are handed back in the result's aChanged instead of being announced one
    // by one, so a caller that wants to react to them has to read that list.
    EXPECT_EQ(changed.n, 0);
    EXPECT_EQ(removed.n, 1);
    // One label goes per label set, and this list has one set.
    EXPECT_EQ(labels.n, 1);
    EXPECT_EQ(d.Labels(0), (std::vector<std::wstring>{L"nom", L"adj"}));
    EXPECT_TRUE(d.Consistent());
    // Two items are left, so index 5 is out of range and the call is refused.
    EXPECT_FALSE(zListRemoveItem(d.doc.get(), d.list, 5).Done());
}

TEST(StructureLists, RemovingAListNamesItsUsersResetsThemAndMakesThemTextAttributes)
{
    ListDoc d;
    d.entries[0]->SetAttributeListID(d.single, static_cast<unsigned>(d.Id(2)));
    zcStyles* styles = d.doc->GetStyleSet(0);
    styles->GetMasks()->AddMask(new zcMask(d.list));
    // Names all three attributes in the order they were added, though only the first has a value
    // in an entry: an attribute uses the list by being tied to it.
    EXPECT_EQ(zListUsers(d.doc.get(), d.list),
              (std::vector<std::wstring>{d.single->GetDescriptorName(), d.multi->GetDescriptorName(),
                                         d.sorted->GetDescriptorName()}));
    EventCount masks(Evt_MasksChanged), gone(Evt_ListRemoved);
    // Taken beforehand so that the check depends on the difference and not on how many lists a new
    // dictionary starts with.
    const unsigned lists = d.doc->GetDTD()->GetNumLists();
    const zsListChange r = zDTDRemoveList(d.doc.get(), d.list);
    ASSERT_TRUE(r.Done());
    EXPECT_EQ(d.doc->GetDTD()->GetNumLists(), lists - 1);
    EXPECT_EQ(d.doc->GetDTD()->GetListIndex(d.list), -1);
    EXPECT_EQ(gone.n, 1);
    for (zcAttribute* a : {d.single, d.multi, d.sorted}) {
        EXPECT_EQ(a->GetList(), nullptr);
        // The type has to change along with the list pointer, since the three list types need a
        // list to look their values up in.
        EXPECT_EQ(a->GetType(), ATTR_CDATA) << "no list-typed attribute is left without a list";
    }
    EXPECT_EQ(d.entries[0]->GetAttributeS(d.single), std::wstring());
    EXPECT_TRUE(d.entries[0]->HasChanged());
    EXPECT_EQ(styles->GetMasks()->GetNumMasks(), 0u) << "no mask is left pointing at the freed list";
    EXPECT_EQ(masks.n, 1);
}

TEST(StructureLists, SortingReordersItemsAndLabelsOnceAndSortedValuesFollow)
{
    ListDoc d;
    const int noun = d.Id(0), verb = d.Id(1), adj = d.Id(2);
    d.entries[0]->AddAttributeListID(d.sorted, static_cast<unsigned>(verb));
    d.entries[0]->AddAttributeListID(d.sorted, static_cast<unsigned>(adj));
    // Sorted values are kept in the order of the list's items: verb stands at 1 and adj at 2, so
    // verb comes first.
    ASSERT_EQ(d.entries[0]->GetAttributeListN(d.sorted), (std::vector<int>{verb, adj}));
    // A single value has no order to change, so this entry uses the list without being touched by
    // the sort. It shows that aChanged leaves out such users.
    d.entries[1]->AddAttributeListID(d.sorted, static_cast<unsigned>(noun));
    EventCount listChanged(Evt_ListChanged), entryChanged(Evt_EntryChanged);
    const zsListChange r = zListSortItems(d.doc.get(), d.list, nullptr, nullptr);
    ASSERT_TRUE(r.Done());
    EXPECT_EQ(d.Items(), (std::vector<std::wstring>{L"adj", L"noun", L"verb"}));
    // Labels move with their item and are not sorted by their own text. Consistent() confirms this
    // by comparing IDs place by place.
    EXPECT_EQ(d.Labels(0), (std::vector<std::wstring>{L"adj", L"nom", L"verbe"}));
    EXPECT_TRUE(d.Consistent());
    EXPECT_EQ(listChanged.n, 1) << "one list event for the whole sort";
    // The sort puts adj at 0 and verb at 2, so the same two IDs are now stored the other way
    // round.
    EXPECT_EQ(d.entries[0]->GetAttributeListN(d.sorted), (std::vector<int>{adj, verb}));
    ASSERT_EQ(r.aChanged.size(), 1u) << "only the entry whose order changed";
    EXPECT_EQ(r.aChanged[0], d.entries[0]);
    // Here the changed entry is announced by an event as well as returned, unlike after the
    // removal of an item.
    EXPECT_EQ(entryChanged.n, 1);
    // Sorted already: nothing moves, nothing is announced.
    d.doc->ClearDirty();
    // Done() means that the request was accepted, not that something moved, so it holds for a list
    // that is already in order too.
    EXPECT_TRUE(zListSortItems(d.doc.get(), d.list, nullptr, nullptr).Done());
    EXPECT_EQ(listChanged.n, 1);
    EXPECT_FALSE(d.doc->IsDirty());
}

TEST(StructureLists, SortOrderKeepsEqualTextsInTheirOrder)
{
    ListDoc d;
    // Position -1 appends, so the equal texts stand at 2, 3 and 5 with b between them at 4. The
    // order returned below lists old indexes by new place: its first value, 2, is the item that
    // comes first.
    zListAddItems(d.doc.get(), d.list, -1, L"adj%nb%nadj");
    // noun verb adj adj(2) b adj(3) by text: adj adj adj b noun verb, the adjs in their order.
    EXPECT_EQ(zListSortOrder(d.list, nullptr), (std::vector<unsigned>{2, 3, 5, 4, 0, 1}));
}

TEST(StructureLists, MovingAnItemDownAndUpRestoresOrderAndValues)
{
    ListDoc d;
    const int noun = d.Id(0), verb = d.Id(1);
    d.entries[0]->AddAttributeListID(d.sorted, static_cast<unsigned>(noun));
    d.entries[0]->AddAttributeListID(d.sorted, static_cast<unsigned>(verb));
    // The flag is the direction: false is down, true is up. Moving item 0 down exchanges it with
    // item 1, and the entry's sorted value is rearranged to match.
    EXPECT_TRUE(zListMoveItem(d.doc.get(), d.list, 0, false, nullptr).Done());
    EXPECT_EQ(d.Items(), (std::vector<std::wstring>{L"verb", L"noun", L"adj"}));
    EXPECT_EQ(d.entries[0]->GetAttributeListN(d.sorted), (std::vector<int>{verb, noun}));
    // The item just moved now stands at 1, so moving index 1 up undoes the first step.
    EXPECT_TRUE(zListMoveItem(d.doc.get(), d.list, 1, true, nullptr).Done());
    EXPECT_EQ(d.Items(), (std::vector<std::wstring>{L"noun", L"verb", L"adj"}));
    EXPECT_EQ(d.entries[0]->GetAttributeListN(d.sorted), (std::vector<int>{noun, verb}));
    EXPECT_EQ(d.Labels(0), (std::vector<std::wstring>{L"nom", L"verbe", L"adj"}));
    // A move past either end is refused and does not wrap round.
    EXPECT_FALSE(zListMoveItem(d.doc.get(), d.list, 0, true, nullptr).Done()) << "the first item does not go up";
    EXPECT_FALSE(zListMoveItem(d.doc.get(), d.list, 2, false, nullptr).Done()) << "the last does not go down";
}

TEST(StructureLists, ListsMoveWithTheirOrderEvent)
{
    ListDoc d;
    zcAttrList* second = zDTDAddList(d.doc.get(), L"second");
    zcDTD* dtd = d.doc->GetDTD();
    // New lists go to the end, so this index is that of "second", with the fixture's list directly
    // before it.
    const int last = static_cast<int>(dtd->GetNumLists()) - 1;
    ASSERT_EQ(dtd->GetListIndex(second), last);
    EventCount order(Evt_ListOrderChanged);
    // The result is the list's new index, so a caller can keep it selected; a refused move gives
    // -1.
    EXPECT_EQ(zDTDMoveList(d.doc.get(), last, true, nullptr), last - 1);
    EXPECT_EQ(dtd->GetAttrList(static_cast<unsigned>(last - 1)), second);
    EXPECT_EQ(dtd->GetAttrList(static_cast<unsigned>(last)), d.list);
    EXPECT_EQ(order.n, 1);
    EXPECT_EQ(zDTDMoveList(d.doc.get(), 0, true, nullptr), -1) << "the first list does not go up";
    EXPECT_EQ(zDTDMoveList(d.doc.get(), last, false, nullptr), -1) << "the last does not go down";
    // The two refused moves raised no event, so the count is still that of the one real move.
    EXPECT_EQ(order.n, 1);
}

TEST(StructureLists, NothingChangesWithTheGateClosed)
{
    ListDoc d;
    d.entries[0]->SetAttributeListID(d.single, static_cast<unsigned>(d.Id(0)));
    // The gate stays closed for the whole process until it is opened again. The checks up to that
    // point are EXPECTs, which carry on after a failure; an ASSERT would leave the test early and
    // keep the gate closed for the tests that follow.
    zSetEditGateClosed(true);
    // Each function refuses in terms of its own result: a null pointer, false, -1 or the refusal
    // NotAllowed.
    EXPECT_EQ(zDTDAddList(d.doc.get(), L"x"), nullptr);
    EXPECT_FALSE(zDTDRenameList(d.doc.get(), d.list, L"x"));
    EXPECT_EQ(zDTDRemoveList(d.doc.get(), d.list).eRefusal, zeListRefusal::NotAllowed);
    EXPECT_EQ(zListAddItems(d.doc.get(), d.list, 0, L"x"), -1);
    EXPECT_FALSE(zListRenameItem(d.doc.get(), d.list, 0, L"x"));
    EXPECT_EQ(zListRemoveItem(d.doc.get(), d.list, 0).eRefusal, zeListRefusal::NotAllowed);
    EXPECT_EQ(zListSortItems(d.doc.get(), d.list, nullptr, nullptr).eRefusal, zeListRefusal::NotAllowed);
    EXPECT_EQ(zListAddLabelSet(d.doc.get(), d.list, L"x"), nullptr);
    EXPECT_FALSE(zListRemoveLabelSet(d.doc.get(), d.list, 0));
    EXPECT_FALSE(zListRenameLabel(d.doc.get(), d.list->GetLabelSet(0), 0, L"x"));
    const auto items = TempFile("refused.csv");
    // The file really exists, so the two loads below are turned down by the gate and not because
    // there was nothing to open.
    WriteBytes(items, "new,nouveau\n");
    EXPECT_EQ(zLoadItemsFile(d.doc.get(), d.list, items.wstring()).eRefusal, zeListRefusal::NotAllowed);
    EXPECT_EQ(zLoadLabelsFile(d.doc.get(), d.list->GetLabelSet(0), items.wstring()).eRefusal,
              zeListRefusal::NotAllowed);
    zSetEditGateClosed(false);
    // Read back after the gate is open again, in case a call reported a refusal but had already
    // changed something.
    EXPECT_EQ(d.Items(), (std::vector<std::wstring>{L"noun", L"verb", L"adj"}));
    EXPECT_EQ(d.Labels(0), (std::vector<std::wstring>{L"nom", L"verbe", L"adj"}));
    EXPECT_EQ(d.entries[0]->GetAttributeListID(d.single), static_cast<unsigned>(d.Id(0)));
    EXPECT_FALSE(d.doc->IsDirty());
}

TEST(StructureLists, CopyTextsEndEachLineWithCRLF)
{
    ListDoc d;
    // The flag adds a tab and the item's ID to each line. The last line is ended like the others,
    // so the text can be pasted in front of more lines.
    const std::wstring ids = zListItemsText(d.list, true);
    EXPECT_EQ(ids, L"noun\t" + std::to_wstring(d.Id(0)) + L"\r\nverb\t" + std::to_wstring(d.Id(1)) + L"\r\nadj\t" +
                       std::to_wstring(d.Id(2)) + L"\r\n");
    EXPECT_EQ(zListItemsText(d.list, false), L"noun\r\nverb\r\nadj\r\n");
    EXPECT_EQ(zLabelSetText(d.list->GetLabelSet(0)), L"nom\r\nverbe\r\nadj\r\n");
    zcAttrList empty(L"e");
    EXPECT_EQ(zListItemsText(&empty, true), L"");
}

// ---- CSV and files ---------------------------------------------------------------------------

TEST(StructureListFiles, EscapeSplitAndUnescapeGiveTheTextsBack)
{
    // The hard cases are separators and quotes inside a text, texts made of nothing else, and
    // blanks at the edges, which must not be trimmed.
    const std::vector<std::wstring> texts = {
        L"plain",      L"a,b",          L"say \"hi\"", L"\"quoted\"", L"  leading",   L"trailing  ",
        L" both ",     L"",             L",",          L"\"",         L"ñandú, ÿ",    L"имя, \"фамилия\"",
        L"日本語,中文", L"x,\"\",y",     L"a\"b,c\"d",  L"ελληνικά",   L"' single '",  L"tab\there",
    };
    // Each text is followed once by a plain field and once by one made of blanks, a comma and a
    // quote, so an error in finding the end of the first field shows up in the second. Joined
    // without escaping, "," and "second" would read as three fields.
    for (const std::wstring& a : texts)
        for (const std::wstring& b : {std::wstring(L"second"), std::wstring(L" , \" ")}) {
            const std::wstring line = zEscapeCSVString(a) + L"," + zEscapeCSVString(b);
            const std::vector<std::wstring> fields = zSplitItemsLine(line);
            // Has to stop the test on failure, because the next lines index both fields.
            ASSERT_EQ(fields.size(), 2u) << zToUTF8(line);
            EXPECT_EQ(fields[0], a) << zToUTF8(line);
            EXPECT_EQ(fields[1], b) << zToUTF8(line);
        }
    EXPECT_TRUE(zSplitItemsLine(L"").empty()) << "an empty line gives no field";
}

TEST(StructureListFiles, LabelsFilesAreCSVOnlyWithTheLowerCaseExtension)
{
    struct Case
    {
        const wchar_t* path;
        bool csv;
    } cases[] = {{L"/tmp/l.csv", true},  {L"/tmp/l.CSV", false}, {L"/tmp/l.txt", false},
                 {L"/tmp/l.Csv", false}, {L"/tmp/csv", false},   {L"/tmp/a.b.csv", true}};
    for (const Case& c : cases)
        EXPECT_EQ(zIsCSVLabelsFile(c.path), c.csv) << zToUTF8(c.path);
    // A label with a comma and quotes survives a ".csv" file; a ".CSV" file keeps lines as they stand.
    ListDoc d;
    zcLabelSet* fr = d.list->GetLabelSet(0);
    zListRenameLabel(d.doc.get(), fr, 0, L"nom, \"propre\"");
    // The same label goes through both formats. Each pass writes its file before reading it, so
    // the result holds even where the two names denote one file.
    for (const char* name : {"labels.csv", "labels.CSV"}) {
        const auto path = TempFile(name);
        ASSERT_TRUE(zSaveLabelsFile(fr, path.wstring()).bOpened);
        const std::string bytes = ReadBytes(path);
        if (std::string(name) == "labels.csv")
            EXPECT_EQ(bytes, "\"nom, \"\"propre\"\"\"\nverbe\nadj\n");
        else
            EXPECT_EQ(bytes, "nom, \"propre\"\nverbe\nadj\n");
        // Overwrites the label in the document so that only the load can bring the old text back.
        // The other two lines equal their labels already, so of three rows just one counts as
        // changed.
        zListRenameLabel(d.doc.get(), fr, 0, L"changed");
        const zsListFileResult r = zLoadLabelsFile(d.doc.get(), fr, path.wstring());
        EXPECT_EQ(r.nChanged, 1) << name;
        EXPECT_EQ(d.Labels(0)[0], L"nom, \"propre\"") << name;
    }
    // Fewer lines change only the first labels; an empty line empties its label; extras are ignored.
    const auto shorter = TempFile("short.txt");
    WriteBytes(shorter, "\n");
    zLoadLabelsFile(d.doc.get(), fr, shorter.wstring());
    EXPECT_EQ(d.Labels(0), (std::vector<std::wstring>{L"", L"verbe", L"adj"}));
    // Five lines meet three labels: rows beyond the last label are not counted, so nRows is 3.
    WriteBytes(shorter, "1\n2\n3\n4\n5\n");
    EXPECT_EQ(zLoadLabelsFile(d.doc.get(), fr, shorter.wstring()).nRows, 3);
    EXPECT_EQ(d.Labels(0), (std::vector<std::wstring>{L"1", L"2", L"3"}));
    EXPECT_FALSE(zLoadLabelsFile(d.doc.get(), fr, TempFile("missing.txt").wstring()).bOpened);
}

TEST(StructureListFiles, ItemRowsUpdateExistingItemsAndAppendNewOnes)
{
    // In a row the first column is the item's text and each further column the label for the next
    // set, so column 2 goes to set 0 and column 3 to set 1.
    struct Case
    {
        const char* name;
        std::vector<std::vector<std::wstring>> rows;
        std::vector<std::wstring> items;
        std::vector<std::wstring> fr;  // the first label set afterwards
        size_t sets;
    } cases[] = {
        {"one column, existing: labels kept", {{L"verb"}}, {L"noun", L"verb", L"adj"}, {L"nom", L"verbe", L"adj"}, 1},
        {"one column, new: its text as label",
         {{L"adv"}},
         {L"noun", L"verb", L"adj", L"adv"},
         {L"nom", L"verbe", L"adj", L"adv"},
         1},
        {"two columns", {{L"adj", L"adjectif"}, {L"adv", L"adverbe"}}, {L"noun", L"verb", L"adj", L"adv"},
         {L"nom", L"verbe", L"adjectif", L"adverbe"}, 1},
        {"three columns: a set '-' is added",
         {{L"noun", L"nom", L"Nomen"}, {L"adv", L"adverbe", L"Adverb"}},
         {L"noun", L"verb", L"adj", L"adv"},
         {L"nom", L"verbe", L"adj", L"adverbe"},
         2},
        {"a repeated text is one item, the last row wins",
         {{L"adv", L"a1"}, {L"adv", L"a2"}},
         {L"noun", L"verb", L"adj", L"adv"},
         {L"nom", L"verbe", L"adj", L"a2"},
         1},
        {"empty rows are skipped", {{}, {L"adj", L""}}, {L"noun", L"verb", L"adj"}, {L"nom", L"verbe", L""}, 1},
    };
    // Every case starts from a new document, so rows applied in one cannot show up in another. In
    // the case of the repeated text, the first row appends adv at index 3 with a1; the second
    // finds it there and replaces the label with a2.
    for (const Case& c : cases) {
        ListDoc d;
        const int verbID = d.Id(1);
        const zsListFileResult r = zListApplyItemRows(d.doc.get(), d.list, c.rows);
        EXPECT_EQ(d.Items(), c.items) << c.name;
        EXPECT_EQ(d.Labels(0), c.fr) << c.name;
        EXPECT_EQ(d.list->GetNumLabelSets(), c.sets) << c.name;
        EXPECT_EQ(d.Id(1), verbID) << c.name << ": existing items keep their IDs";
        EXPECT_TRUE(d.Consistent()) << c.name;
        // The added set is first filled with the item texts, so verb and adj, which no row
        // mentions, keep them, while noun and adv get the third column.
        if (c.sets == 2) {
            EXPECT_STREQ(d.list->GetLabelSet(1)->GetName(), L"-");
            EXPECT_EQ(d.Labels(1), (std::vector<std::wstring>{L"Nomen", L"verb", L"adj", L"Adverb"})) << c.name;
        }
        EXPECT_GE(r.nLastIndex, 0) << c.name;
    }
}

TEST(StructureListFiles, PythonWrittenItemsFileLoadsAndOurFileReadsBackInPython)
{
    // Python's csv module writes a file with commas, quotes, blanks and non-Latin letters.
    const auto written = TempFile("python.csv");
    // Python's writer ends rows with CRLF by default, so the load also shows that no carriage
    // return is left on the last label.
    const std::string script = "import csv,sys\n"
                               "rows=[['noun','nom','Nomen'],['verbe, \"fort\"','verbe fort','starkes Verb'],"
                               "['  blank ','blanc',' leer '],['имя','nom propre','Eigenname'],['日本','Japon','Japan']]\n"
                               "with open(sys.argv[1],'w',newline='',encoding='utf-8') as f:\n"
                               "    csv.writer(f).writerows(rows)\n";
    const auto py = TempFile("write.py");
    WriteBytes(py, script);
    // Needs python3 on the search path; without it the test stops here instead of comparing
    // against a file that was never written.
    ASSERT_EQ(std::system(("python3 " + py.string() + " " + written.string()).c_str()), 0);
    auto doc = NewDictionary();
    zcAttrList* list = zDTDAddList(doc.get(), L"pos");
    // One of the five rows names an existing item, so the load updates noun and adds four.
    zListAddItems(doc.get(), list, 0, L"noun");
    zListAddLabelSet(doc.get(), list, L"fr");
    // With two sets in place, both label columns have somewhere to go and no set has to be added.
    zListAddLabelSet(doc.get(), list, L"de");
    const zsListFileResult r = zLoadItemsFile(doc.get(), list, written.wstring());
    ASSERT_TRUE(r.bOpened);
    EXPECT_EQ(r.nRows, 5);
    EXPECT_EQ(r.nNewItems, 4);
    // What Python reads back from its own file, row by row, is what the list holds.
    const auto reader = TempFile("read.py");
    WriteBytes(reader, "import csv,sys\n"
                       "for row in csv.reader(open(sys.argv[1],newline='',encoding='utf-8')):\n"
                       "    print('|'.join(row))\n");
    // None of the texts contains the joining character, so equal lines mean equal fields.
    const std::string expected = RunCommand("python3 " + reader.string() + " " + written.string());
    std::string held;
    // Item order equals row order because noun was already first and the rest were appended as
    // they were read.
    for (unsigned i = 0; i < list->GetNumItems(); ++i)
        held += zToUTF8(std::wstring(list->GetItemText(i)) + L"|" + list->GetLabelSet(0)->GetLabelByIndex((int)i) +
                        L"|" + list->GetLabelSet(1)->GetLabelByIndex((int)i)) +
                "\n";
    EXPECT_EQ(held, expected);
    // Our own file, read by Python, gives the same rows.
    const auto ours = TempFile("ours.csv");
    ASSERT_TRUE(zSaveItemsFile(list, ours.wstring()).bOpened);
    EXPECT_EQ(RunCommand("python3 " + reader.string() + " " + ours.string()), expected);
}

TEST(StructureListFiles, ASavedItemsFileLoadsIntoAnEmptyListWithASetNamedDash)
{
    ListDoc d;
    const auto path = TempFile("two.csv");
    zcAttrList two(L"two");
    // These IDs are set by hand and do not come from a document, which makes it visible below that
    // a file carries texts but no IDs.
    two.AddListItem(1, L"a,1");
    two.AddListItem(2, L"b");
    auto* set = new zcLabelSet;
    set->SetName(L"x");
    two.AddLabelSet(set);
    // The label is addressed by item ID, not by index. Item 1 is left alone, so its label is still
    // the item's text when the file is written.
    set->RenameLabel(2, L"\"B\"");
    ASSERT_TRUE(zSaveItemsFile(&two, path.wstring()).bOpened);
    EXPECT_EQ(ReadBytes(path), "\"a,1\",\"a,1\"\nb,\"\"\"B\"\"\"\n");
    zcAttrList* empty = zDTDAddList(d.doc.get(), L"empty");
    // Read after the list was made, since the list itself takes an ID. The first loaded item must
    // get exactly this one, not the 1 it had in the saved list.
    const moID next = d.doc->GetDTD()->GetNextListID();
    ASSERT_EQ(zLoadItemsFile(d.doc.get(), empty, path.wstring()).nNewItems, 2);
    EXPECT_EQ(std::wstring(empty->GetItemText(0)), L"a,1");
    EXPECT_EQ(empty->GetItemID(0), static_cast<int>(next));
    EXPECT_EQ(empty->GetNumLabelSets(), 1u);
    // The set's name "x" is not written to the file either, so the load has to make a set and
    // calls it "-".
    EXPECT_STREQ(empty->GetLabelSet(0)->GetName(), L"-");
    EXPECT_EQ(std::wstring(empty->GetLabelSet(0)->GetLabelByIndex(1)), L"\"B\"");
}

TEST(StructureListFiles, AFileThatCannotBeWrittenIsReportedAndNothingIsLeftBehind)
{
    ListDoc d;
    // Only the path is put together here; the folder is not created, so opening a file inside it
    // has to fail.
    const auto folder = TempFile("no-such-folder");
    const auto path = folder / "items.csv";
    EXPECT_FALSE(zSaveItemsFile(d.list, path.wstring()).bOpened);
    EXPECT_FALSE(zSaveLabelsFile(d.list->GetLabelSet(0), path.wstring()).bOpened);
    EXPECT_FALSE(std::filesystem::exists(folder));
    // A file in the way is replaced whole, with no temporary file left beside it.
    const auto kept = TempFile("replaced.csv");
    // Far longer than the 28 bytes that replace it, so any part of the old content left behind
    // would show in the comparison.
    WriteBytes(kept, std::string(10000, 'x'));
    ASSERT_TRUE(zSaveItemsFile(d.list, kept.wstring()).bOpened);
    EXPECT_EQ(ReadBytes(kept), "noun,nom\nverb,verbe\nadj,adj\n");
    // Counts each name containing "replaced", so a leftover whose name was built from the target's
    // would make it two.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(kept.parent_path()))
        files += e.path().filename().string().find("replaced") != std::string::npos ? 1 : 0;
    EXPECT_EQ(files, 1);
}
