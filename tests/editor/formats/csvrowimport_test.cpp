// What rows of a CSV import do to a section: a table of settings, existing entries and rows
// against the section afterwards, then field-name resolution and cross-reference linking.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <random>

#include "Shared/editing/importhelpers.h"
#include "csvfixture.h"
#include "editor/formats/csvrowimport.h"
#include "quendle/model/references.h"
#include "quendle/model/styles.h"

namespace {

using Rows = std::vector<std::vector<std::wstring>>;

std::vector<CSVFieldSpec> Fields(std::initializer_list<const wchar_t*> names)
{
    std::vector<CSVFieldSpec> out;
    for (const wchar_t* n : names)
        out.push_back({n, 0});
    return out;
}

struct RowCase
{
    const char* name;
    std::function<void(CSVImportSettings&)> settings;
    std::vector<std::wstring> existing;
    Rows rows;
    std::wstring expected;
    int counter;
    size_t warnings;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class CSVRows : public testing::TestWithParam<RowCase>
{
};

// Each case once with an insert per new entry and, where the settings allow it, once with the new
// entries placed after the last row, as the import runs: the section must end the same.
TEST_P(CSVRows, LeaveTheSectionAsExpected)
{
    const RowCase& c = GetParam();
    for (bool atTheEnd : {false, true}) {
        CSVTestDoc t;
        for (const std::wstring& e : c.existing)
            t.Add(e);
        CSVImportSettings s;
        s.bColumnMode = true;
        s.bMarkIncomplete = false;
        c.settings(s);
        CSVRowContext ctx;
        ctx.pLanguage = t.section;
        ctx.pSettings = &s;
        ctx.nLemmaColumn = csvFindLemmaColumn(t.doc.GetDTD(), s);
        ctx.Checkout = [](zcEntry*) { return true; };
        if (atTheEnd && !csvCanPlaceNewEntriesAtTheEnd(t.doc.GetDTD(), s, ctx.nLemmaColumn))
            continue;
        ctx.NewEntries.Enable(atTheEnd);
        CSVImportState state;
        uint64_t K = 0;
        for (const auto& row : c.rows)
            csvProcessLine(state, ++K, row, ctx);
        ctx.NewEntries.Place(t.section);
        zFixLangHomonymNumbers(t.section, ctx.apTouched);
        EXPECT_EQ(t.Dump(), c.expected) << (atTheEnd ? "placed at the end" : "one insert per entry");
        EXPECT_EQ(ctx.nEntryCounter, c.counter);
        EXPECT_EQ(ctx.Warnings.GetCount(), c.warnings);
    }
}

const wchar_t* kLemma = L"Lemma::LemmaSign";
const wchar_t* kPron = L"Lemma::Pronunciation";

INSTANTIATE_TEST_SUITE_P(
    Table, CSVRows,
    testing::Values(
        RowCase{"header row is not imported",
                [](CSVImportSettings& s) {
                    s.aFields = Fields({kLemma, kPron});
                    s.bFirstRowIsHeader = true;
                },
                {}, Rows{{L"hw", L"pron"}, {L"cat", L"kat"}}, L"cat{Pronunciation=kat}", 1, 0},
        RowCase{"header names name the rescued attributes",
                [](CSVImportSettings& s) {
                    s.aFields = Fields({kLemma});
                    s.bFirstRowIsHeader = true;
                },
                {}, Rows{{L"hw", L"gloss"}, {L"cat", L"Katze"}}, L"cat{CSVValueColumn2_.gloss=Katze}", 1, 0},
        RowCase{"header names are names: the blanks around them do not count",
                [](CSVImportSettings& s) {
                    s.aFields = Fields({kLemma});
                    s.bFirstRowIsHeader = true;
                },
                {}, Rows{{L"hw", L" gloss "}, {L"cat", L" Katze "}}, L"cat{CSVValueColumn2_.gloss= Katze }", 1, 0},
        RowCase{"word list: existing headwords skipped, never trimmed",
                [](CSVImportSettings& s) { s.bColumnMode = false; }, {L"cat"},
                Rows{{L"cat"}, {L" dog "}, {L"emu"}}, L" dog  | cat | emu", 2, 0},
        RowCase{"word list with always-create makes homonyms",
                [](CSVImportSettings& s) {
                    s.bColumnMode = false;
                    s.bAlwaysCreateEntries = true;
                },
                {L"cat"}, Rows{{L"cat"}}, L"cat#1 | cat#2", 1, 0},
        RowCase{"word list marks incomplete and adds notes",
                [](CSVImportSettings& s) {
                    s.bColumnMode = false;
                    s.bMarkIncomplete = true;
                    s.sNotes = L"from list";
                },
                {}, Rows{{L"cat"}}, L"cat{Incomplete=1,Notes=from list}", 1, 0},
        RowCase{"lemma column updates the existing entry",
                [](CSVImportSettings& s) { s.aFields = Fields({kLemma, kPron}); }, {L"cat"},
                Rows{{L"cat", L"kat"}, {L"dog", L"dog"}}, L"cat{Pronunciation=kat} | dog{Pronunciation=dog}", 2, 0},
        RowCase{"homonyms: only the first without apply-to-all",
                [](CSVImportSettings& s) { s.aFields = Fields({kLemma, kPron}); }, {L"cat", L"cat"},
                Rows{{L"cat", L"kat"}}, L"cat#1{Pronunciation=kat} | cat#2", 1, 0},
        RowCase{"homonyms: all with apply-to-all",
                [](CSVImportSettings& s) {
                    s.aFields = Fields({kLemma, kPron});
                    s.bApplyToAll = true;
                },
                {L"cat", L"cat"}, Rows{{L"cat", L"kat"}}, L"cat#1{Pronunciation=kat} | cat#2{Pronunciation=kat}", 2, 0},
        RowCase{"always-create ignores the lemma column",
                [](CSVImportSettings& s) {
                    s.aFields = Fields({kLemma, kPron});
                    s.bAlwaysCreateEntries = true;
                },
                {L"cat"}, Rows{{L"cat", L"kat"}}, L"cat#1{Pronunciation=kat} | cat#2", 1, 0},
        RowCase{"two columns fill one shared child",
                [](CSVImportSettings& s) {
                    s.aFields = Fields({kLemma, L"Lemma::Sense::Example::Sentence", L"Lemma::Sense::Example::Translation"});
                },
                {}, Rows{{L"cat", L"a cat", L"eine Katze"}},
                L"cat[Sense[Example{Sentence=a cat,Translation=eine Katze}]]", 1, 0},
        RowCase{"the per-column setting gives a column children of its own",
                [](CSVImportSettings& s) {
                    s.aFields = Fields({kLemma, L"Lemma::Sense::Example::Sentence", L"Lemma::Sense::Example::Translation"});
                    s.aFields[2].nAlwaysCreateChildren = 1;
                },
                {}, Rows{{L"cat", L"a cat", L"eine Katze"}},
                L"cat[Sense[Example{Sentence=a cat}],Sense[Example{Translation=eine Katze}]]", 1, 0},
        RowCase{"an empty value overwrites with a warning",
                [](CSVImportSettings& s) { s.aFields = Fields({kLemma, kPron}); }, {},
                Rows{{L"cat", L"kat"}, {L"cat", L""}}, L"cat", 2, 1},
        RowCase{"skip empty values keeps the stored value",
                [](CSVImportSettings& s) {
                    s.aFields = Fields({kLemma, kPron});
                    s.bSkipEmptyValues = true;
                },
                {}, Rows{{L"cat", L"kat"}, {L"cat", L""}}, L"cat{Pronunciation=kat}", 2, 0},
        RowCase{"an equal value gives no warning",
                [](CSVImportSettings& s) { s.aFields = Fields({kLemma, kPron}); }, {},
                Rows{{L"cat", L"kat"}, {L"cat", L"kat"}}, L"cat{Pronunciation=kat}", 2, 0},
        RowCase{"list overflow goes to a child, the list stays clean",
                [](CSVImportSettings& s) { s.aFields = Fields({kLemma, L"Lemma::PoS"}); }, {},
                Rows{{L"cat", L"noun"}, {L"run", L"verbish"}},
                L"cat{PoS=noun} | run[CSVValueColumn2ListVal{CSVValueColumn2ListVal=verbish}]", 2, 1},
        RowCase{"percent signs are doubled unless markup is left",
                [](CSVImportSettings& s) { s.aFields = Fields({kLemma, kPron}); }, {},
                Rows{{L"50%", L"a%b"}}, L"50%%{Pronunciation=a%%b}", 1, 0},
        RowCase{"leave markup keeps percent signs",
                [](CSVImportSettings& s) {
                    s.aFields = Fields({kLemma, kPron});
                    s.bLeaveMarkup = true;
                },
                {}, Rows{{L"50%", L"a%b"}}, L"50%{Pronunciation=a%b}", 1, 0},
        RowCase{"unassigned columns rescued into elements",
                [](CSVImportSettings& s) {
                    s.aFields = Fields({kLemma});
                    s.bRescueIntoAttributes = false;
                },
                {}, Rows{{L"cat", L"x", L""}}, L"cat[CSVValueColumn2{CSVValueColumn2=x}]", 1, 0},
        RowCase{"without rescue extra values are dropped with a warning each",
                [](CSVImportSettings& s) {
                    s.aFields = Fields({kLemma});
                    s.bRescueDiscardedValues = false;
                },
                {}, Rows{{L"cat", L"x", L"", L"y"}}, L"cat", 1, 2},
        RowCase{"unknown field names are reported once and skipped",
                [](CSVImportSettings& s) { s.aFields = Fields({kLemma, L"Lemma::Nope", L"Lemma", L"Nope::Sense"}); }, {},
                Rows{{L"cat", L"a", L"b", L"c"}, {L"dog", L"a", L"b", L"c"}}, L"cat | dog", 2, 2},
        RowCase{"no field and rescue on: every column rescued",
                [](CSVImportSettings&) {}, {}, Rows{{L"cat", L"x"}},
                L"{CSVValueColumn1_=cat,CSVValueColumn2_=x}", 1, 0}));

struct RowRun
{
    explicit RowRun(CSVTestDoc& t) : doc(t)
    {
        s.bColumnMode = true;
        s.bMarkIncomplete = false;
        ctx.pLanguage = t.section;
        ctx.pSettings = &s;
        ctx.Checkout = [](zcEntry*) { return true; };
    }
    void Rows(const ::Rows& rows)
    {
        ctx.nLemmaColumn = csvFindLemmaColumn(doc.doc.GetDTD(), s);
        for (const auto& row : rows)
            csvProcessLine(state, ++K, row, ctx);
    }
    CSVTestDoc& doc;
    CSVImportSettings s;
    CSVRowContext ctx;
    CSVImportState state;
    uint64_t K = 0;
};

TEST(CSVRowImport, AnIDRowUpdatesThatEntryWhateverTheLemmaColumnSays)
{
    CSVTestDoc t;
    zcEntry* cat = t.Add(L"cat");
    t.Add(L"dog");
    RowRun run(t);
    run.s.aFields = Fields({CSV_ENTRY_ID_FIELD, kLemma, kPron});
    const std::wstring id = std::to_wstring(cat->GetID());
    // The first value is never stored; an ID no entry has makes a new entry.
    run.Rows({{id, L"dog", L"kat"}, {L"999999", L"emu", L"ee"}, {L"", L"owl", L"ow"}});
    zFixLangHomonymNumbers(t.section, run.ctx.apTouched);
    EXPECT_EQ(t.Dump(), L"dog#1{Pronunciation=kat} | dog#2 | emu{Pronunciation=ee} | owl{Pronunciation=ow}");
    EXPECT_EQ(run.ctx.nEntryCounter, 3);
}

TEST(CSVRowImport, RefusedCheckOutsLeaveTheEntryAndAreCountedOnce)
{
    CSVTestDoc t;
    zcEntry* cat = t.Add(L"cat");
    t.Add(L"cat");
    RowRun run(t);
    run.s.aFields = Fields({kLemma, kPron});
    run.s.bApplyToAll = true;
    run.ctx.Checkout = [cat](zcEntry* e) { return e != cat; };
    run.Rows({{L"cat", L"kat"}});
    EXPECT_EQ(t.Dump(), L"cat#1 | cat#2{Pronunciation=kat}");
    EXPECT_EQ(run.ctx.nEntryCounter, 1);
    EXPECT_EQ(run.ctx.nRefusedEntries, 1);
    ASSERT_EQ(run.ctx.Warnings.GetCount(), 1u);
    EXPECT_NE(run.ctx.Warnings.GetKept()[0].find(L"Entries: 1"), std::wstring::npos);
}

TEST(CSVRowImport, NotesAndIncompleteMarksInColumnMode)
{
    CSVTestDoc t;
    t.Add(L"cat");
    RowRun run(t);
    run.s.aFields = Fields({kLemma, kPron});
    run.s.bMarkIncomplete = true;
    run.s.sNotes = L"batch 7";
    run.Rows({{L"cat"}, {L"dog", L"d"}});
    EXPECT_EQ(t.Dump(), L"cat{Incomplete=1,Notes=batch 7} | dog{Incomplete=1,Pronunciation=d,Notes=batch 7}");
    EXPECT_TRUE(t.section->GetEntry(0)->HasChanged());
}

TEST(CSVRowImport, ManyWarningsAreCountedButFewKept)
{
    CSVTestDoc t;
    RowRun run(t);
    run.s.aFields = Fields({kLemma, kPron});
    ::Rows rows;
    for (int i = 0; i < 100; ++i)
        rows.push_back({L"cat", std::to_wstring(i)});
    run.Rows(rows);
    EXPECT_EQ(run.ctx.Warnings.GetCount(), 99u);
    EXPECT_EQ(run.ctx.Warnings.GetKept().size(), CSVImportWarnings::kKept);
    EXPECT_NE(run.ctx.Warnings.SummaryText().find(L"99 warnings"), std::wstring::npos);
    EXPECT_NE(run.ctx.Warnings.SummaryText().find(L"79 more"), std::wstring::npos);
}

TEST(CSVRowImport, FieldNamesResolveAgainstTheStructure)
{
    CSVTestDoc t;
    std::vector<zcElement*> path;
    zcAttribute* attr = nullptr;
    std::wstring why;
    EXPECT_TRUE(csvGEAA(t.doc.GetDTD(), L"Lemma::Sense::Definition::Text", path, attr, &why));
    ASSERT_EQ(path.size(), 3u);
    ASSERT_TRUE(attr);
    EXPECT_STREQ(attr->GetName(), L"Text");
    EXPECT_TRUE(csvGEAA(t.doc.GetDTD(), L"Lemma::Sense::References", path, attr, &why));
    EXPECT_EQ(attr, nullptr);
    EXPECT_EQ(path.back()->GetID(), (moID)ELEMID_REFERENCES);
    struct Bad
    {
        const wchar_t* name;
        const wchar_t* why;
    };
    for (const Bad& b : {Bad{L"Lemma", L"Field name without \"::\""}, Bad{L"", L"Field name without \"::\""},
                         Bad{L"Lemma::Nope", L"Element not found"}, Bad{L"Nope::Text", L"Element not found"},
                         Bad{L"Lemma::Sense", L"Element not correct type"}, Bad{L"::", L"Element not found"}}) {
        why.clear();
        EXPECT_FALSE(csvGEAA(t.doc.GetDTD(), b.name, path, attr, &why)) << b.name;
        EXPECT_EQ(why, b.why) << b.name;
    }
    CSVImportSettings s;
    s.aFields = Fields({kPron, L"Lemma::Sense::Definition::Text", kLemma});
    EXPECT_EQ(csvFindLemmaColumn(t.doc.GetDTD(), s), 2);
    s.bAlwaysCreateEntries = true;
    EXPECT_EQ(csvFindLemmaColumn(t.doc.GetDTD(), s), -1);
}

TEST(CSVRowImport, CrossReferencesLinkByHeadwordThenByTypeAndMarkTheRestInRed)
{
    CSVTestDoc t;
    t.Add(L"cat");
    t.Add(L"big dog");
    RowRun run(t);
    run.s.aFields = Fields({kLemma, L"Lemma::References"});
    run.Rows({{L"mouse", L"cat"},
              {L"rat", L"big dog"},
              {L"ant", L"see also cat"},
              {L"bee", L"nowhere"},
              {L"bee", L"no where"},
              {L"emu", L""}});
    const int unresolved = csvResolveCrossRefs(&t.doc, t.section, run.ctx.CrossRefs);
    EXPECT_EQ(unresolved, 2);
    auto refs = [&](const wchar_t* lemma) {
        std::vector<zcEntry*> e = t.section->FindEntries(lemma);
        EXPECT_EQ(e.size(), 1u) << lemma;
        return e.empty() ? nullptr : static_cast<zcReferences*>(e[0]->GetNthChildOfClassType(NODE_REFERENCES, 0));
    };
    zcDTD* dtd = t.doc.GetDTD();
    auto typeName = [&](zcReferences* r) { return std::wstring(dtd->GetCrossRefTypeByID(r->GetRefType(0))->GetName()); };
    zcReferences* mouse = refs(L"mouse");
    ASSERT_TRUE(mouse);
    EXPECT_STREQ(mouse->GetRefEntry(0)->GetLemmaSign(), L"cat");
    EXPECT_EQ(typeName(mouse), L"");
    zcReferences* rat = refs(L"rat");
    ASSERT_TRUE(rat);
    EXPECT_STREQ(rat->GetRefEntry(0)->GetLemmaSign(), L"big dog");
    zcReferences* ant = refs(L"ant");
    ASSERT_TRUE(ant);
    EXPECT_STREQ(ant->GetRefEntry(0)->GetLemmaSign(), L"cat");
    EXPECT_EQ(typeName(ant), L"see also");
    // Both unresolved targets of the one node end up in its Error attribute, shown in red.
    zcReferences* bee = refs(L"bee");
    ASSERT_TRUE(bee);
    EXPECT_EQ(bee->GetNumRefEntries(), 0);
    zcAttribute* err = bee->GetElement()->FindAttributeByName(L"Error");
    ASSERT_TRUE(err);
    EXPECT_EQ(bee->GetAttributeDisplayAsString(err), L"nowhere,no where");
    for (unsigned i = 0; i < t.doc.GetNumStyleSets(); ++i) {
        zcStyleAttribute* st = t.doc.GetStyleSet(i)->FindAttributeStyle(bee->GetElement(), err);
        ASSERT_TRUE(st);
        EXPECT_EQ(st->sColourF, L"FF0000");
    }
    // An empty target makes no reference node.
    std::vector<zcEntry*> emu = t.section->FindEntries(L"emu");
    ASSERT_EQ(emu.size(), 1u);
    EXPECT_EQ(emu[0]->GetNthChildOfClassType(NODE_REFERENCES, 0), nullptr);
}

}  // namespace

namespace {

// Runs the rows into a fresh section holding `existing`, new entries inserted one by one or placed
// at the end; the section as text afterwards, and whether it ended sorted.
std::wstring RunRows(const std::vector<std::wstring>& existing, const Rows& rows, bool applyToAll, bool atTheEnd,
                     bool& sorted)
{
    CSVTestDoc t;
    for (const std::wstring& e : existing)
        t.Add(e);
    CSVImportSettings s;
    s.bColumnMode = true;
    s.bMarkIncomplete = false;
    s.bApplyToAll = applyToAll;
    s.aFields = Fields({kLemma, kPron, L"Lemma::Sense::Definition::Text"});
    CSVRowContext ctx;
    ctx.pLanguage = t.section;
    ctx.pSettings = &s;
    ctx.nLemmaColumn = csvFindLemmaColumn(t.doc.GetDTD(), s);
    ctx.Checkout = [](zcEntry*) { return true; };
    ctx.NewEntries.Enable(atTheEnd);
    CSVImportState state;
    uint64_t K = 0;
    for (const auto& row : rows)
        csvProcessLine(state, ++K, row, ctx);
    ctx.NewEntries.Place(t.section);
    zFixLangHomonymNumbers(t.section, ctx.apTouched);
    sorted = t.section->IsSorted();
    return t.Dump();
}

}  // namespace

// Rows that update entries earlier rows made (each row's pronunciation overwrites, its definition
// adds a sense when the settings say so), beside existing homonyms, in a random order: placing the
// new entries at the end gives the section one insert per entry gives.
TEST(CSVRowImport, NewEntriesPlacedAtTheEndEndAsInsertedOneByOne)
{
    const std::vector<std::wstring> existing = {L"bank", L"bank", L"cat", L"", L"zebra", L"Bank"};
    const wchar_t* words[] = {L"bank", L"Bank", L"cat", L"dog", L"", L"apple", L"bánk", L"zebra", L"emu", L"dog"};
    std::mt19937 rng(7);
    Rows rows;
    for (int i = 0; i < 400; ++i)
        rows.push_back({words[rng() % std::size(words)], L"p" + std::to_wstring(i), L"d" + std::to_wstring(i % 17)});
    for (bool applyToAll : {false, true}) {
        bool sortedOne = false, sortedEnd = false;
        const std::wstring one = RunRows(existing, rows, applyToAll, false, sortedOne);
        const std::wstring end = RunRows(existing, rows, applyToAll, true, sortedEnd);
        EXPECT_EQ(end, one) << (applyToAll ? "apply to all" : "first match");
        EXPECT_TRUE(sortedOne);
        EXPECT_TRUE(sortedEnd);
    }
}

// Only settings under which no row changes an entry's sort key let the run place its new entries
// at the end.
TEST(CSVRowImport, NewEntriesArePlacedAtTheEndOnlyWhenNoRowCanMoveAnEntry)
{
    struct Case {
        const char* what;
        std::vector<CSVFieldSpec> fields;
        bool allowed;
    };
    const Case cases[] = {
        {"headword and other fields", Fields({kLemma, kPron, L"Lemma::Sense::Definition::Text"}), true},
        {"no headword column (word list of new entries)", Fields({kPron}), true},
        {"an entry-ID row renames entries through the headword column", Fields({CSV_ENTRY_ID_FIELD, kLemma}), false},
        {"a second headword column", Fields({kLemma, kPron, kLemma}), false},
        {"a homonym-number column", Fields({kLemma, L"Lemma::HomNum"}), false},
    };
    CSVTestDoc t;
    for (const Case& c : cases) {
        CSVImportSettings s;
        s.bColumnMode = true;
        s.aFields = c.fields;
        EXPECT_EQ(csvCanPlaceNewEntriesAtTheEnd(t.doc.GetDTD(), s, csvFindLemmaColumn(t.doc.GetDTD(), s)), c.allowed)
            << c.what;
    }
}
