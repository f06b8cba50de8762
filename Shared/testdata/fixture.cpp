/*
 * Generates a dictionary of made-up entries from a seeded random sequence and can write it out as
 * native XML and as a .zddict file. zBuildFixtureDictionary seeds the sequence and hands the
 * document to a builder, which sets up the document's lists and DTD, appends entries to two
 * language sections, links some of them in the rich shape and sorts at the end. The content
 * depends on the order and number of random draws, so adding, removing or moving one changes
 * everything generated after it.
 */
#include "Shared/testdata/fixture.h"

#include <string>
#include <vector>

#include "Shared/testdata/testdata.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {

// 0..99
int Percent() { return zTestDataRand() % 100; }

// Skewed towards small counts: 1 with about 45%, 2 with 25%, then fewer, up to max.
int SmallCount(int max)
{
    // Each further step has a 45 in 100 chance, so 1 comes up about 55 times in 100 and 2 about
    // 25. What is left falls on the higher counts: with max 3, about 20 in 100 give 3.
    int n = 1;
    while (n < max && Percent() < 45)
        ++n;
    return n;
}

const wchar_t* HeadwordScript()
{
    // One draw serves both tests, so 0 to 19 give el, 20 to 29 give he, and the other 70 values
    // the empty string.
    const int d = Percent();
    return d < 20 ? L"el" : d < 30 ? L"he" : L"";
}

const wchar_t* const kSources[] = {
    L"Corpus of spoken texts", L"Newspaper archive 1990-2010", L"Fieldwork notes", L"Literary corpus",
    L"Web corpus", L"Parliamentary records", L"Children's books", L"Letters and diaries",
    L"Scientific abstracts", L"Radio transcripts", L"Elicited", L"Grammar of 1932",
};
const wchar_t* const kEtymologies[] = {
    L"From Latin", L"From Greek", L"Borrowed from French", L"Of unknown origin", L"Inherited", L"Onomatopoeic",
};

// Fills one document, which it refers to but does not own. Use a builder for a single Build, since
// the node count in m_Stats keeps adding up and is not reset.
class zcFixtureBuilder
{
public:
    explicit zcFixtureBuilder(zcDocument& doc) : m_Doc(doc) {}

    zsFixtureStats Build(int entries, zeFixtureShape shape)
    {
        // The lists and the DTD have to exist before the lookups below, whose results are used
        // without a null check: the sense element and the cross-reference types "see" and
        // "compare" must be there.
        m_Doc.CreateDoc(L"Zedra");
        m_Doc.CreateDefaultZedraDTD();
        m_Doc.CreateDefaultEntities();
        m_Doc.CreatePOSAndLabelLists();
        m_Doc.CreateDefaultRefLabels();
        m_Doc.SetupDefaultSorting();
        zcDTD* dtd = m_Doc.GetDTD();
        zcElement* sense = dtd->GetElementByID(ELEMID_SENSE);
        m_pPOS = sense->FindAttributeByName(L"POS");
        m_pUsage = sense->FindAttributeByName(L"Usage");
        m_nSee = dtd->GetCrossRefTypeByName(L"see")->GetID();
        m_nCompare = dtd->GetCrossRefTypeByName(L"compare")->GetID();
        auto* dict = static_cast<zcDictionary*>(m_Doc.AllocateElementByID(ELEMID_DICTIONARY));
        m_Doc.SetDictionary(dict);
        dict->Create(L"Fixture dictionary", L"Lorvan", 0, L"English", 0, L"Generated for benchmarks", L"Zedra tests");
        if (entries < 1)
            entries = 1;
        // The short shape branches off only here, so both shapes get the same document set-up and
        // the minimum of one entry.
        if (shape == zeFixtureShape::Short)
            return BuildShort(dict, entries);
        std::vector<zcEntry*> all;
        all.reserve((size_t)entries);
        for (int i = 0; i < entries; ++i) {
            // Three in four entries go to the first section; the second section is Latin only.
            const int section = Percent() < 75 ? 0 : 1;
            zcEntry* e = Entry(section == 0 ? HeadwordScript() : L"");
            dict->GetLanguage(section)->AddChildLast(e);
            all.push_back(e);
            // About one headword in twenty has a homonym.
            if (Percent() < 5 && i + 1 < entries) {
                // The homonym gets content of its own; just the headword is replaced by that of e.
                zcEntry* h = Entry(L"");
                h->SetLemmaSign(e->GetLemmaSign());
                dict->GetLanguage(section)->AddChildLast(h);
                all.push_back(h);
                // The homonym uses up one of the requested entries. With 10 entries, one added at
                // i = 8 ends the loop at exactly 10, and at i = 9 the test above allows none.
                ++i;
            }
        }
        // One entry in ten refers to others.
        for (zcEntry* e : all) {
            // This pass waits until all entries exist, so a reference can point to a later entry
            // as well as to an earlier one.
            if (Percent() >= 10)
                continue;
            zcNode* refs = m_Doc.AllocateElementByID(ELEMID_REFERENCES);
            e->AddChildOrdered(refs);
            auto* r = static_cast<zcReferences*>(refs);
            const int n = SmallCount(3);
            for (int k = 0; k < n; ++k) {
                zcEntry* target = all[(size_t)((zTestDataRand() * 32768 + zTestDataRand()) % (int)all.size())];
                // An entry that draws itself or a target it already has is skipped without a new
                // draw, so it can end up with fewer than n references, or with none.
                if (target != e && !r->HasRefEntry(target->GetID()))
                    r->AddRefEntry(target, Percent() < 70 ? m_nSee : m_nCompare);
            }
            // Counted by hand because the references node was allocated directly and not through
            // Elem.
            ++m_Stats.nNodes;
        }
        // Entries were appended in the order of generation, so each section is sorted once, after
        // the last one is in.
        for (int s = 0; s < dict->GetNumLanguages(); ++s)
            dict->GetLanguage(s)->ResortEntries(true, false, true);
        m_Stats.nEntries = all.size();
        return m_Stats;
    }

private:
    // Short entries only, three in five in the first section; no cross-references.
    zsFixtureStats BuildShort(zcDictionary* dict, int entries)
    {
        for (int i = 0; i < entries; ++i) {
            const int section = Percent() < 60 ? 0 : 1;
            // Section 0 draws a script for the headword and section 1 for the translations. Just
            // one of the two arguments makes a draw, so the unspecified order of argument
            // evaluation cannot change the sequence.
            zcEntry* e = ShortEntry(section == 0 ? HeadwordScript() : L"", section == 0 ? L"" : HeadwordScript());
            dict->GetLanguage(section)->AddChildLast(e);
            if (Percent() < 4 && i + 1 < entries) {
                zcEntry* h = ShortEntry(L"", section == 0 ? L"" : HeadwordScript());
                h->SetLemmaSign(e->GetLemmaSign());
                dict->GetLanguage(section)->AddChildLast(h);
                ++i;
            }
        }
        for (int s = 0; s < dict->GetNumLanguages(); ++s)
            dict->GetLanguage(s)->ResortEntries(true, false, true);
        // Homonyms advance i here too, so the number requested is the number made.
        m_Stats.nEntries = (size_t)entries;
        return m_Stats;
    }

    // Builds an entry with a pronunciation and a single sense holding one to three texts, without
    // definition, usage or examples. With two texts it adds 6 nodes: the entry, the sense, and an
    // element plus a text node for each text.
    zcEntry* ShortEntry(const wchar_t* script, const wchar_t* translationScript)
    {
        auto* e = static_cast<zcEntry*>(Elem(ELEMID_ENTRY));
        e->SetLemmaSign(zGenFakeSentence(1, Percent() < 92 ? 1 : 2, false, script).c_str());
        e->SetAttributeSByID(ATTRID_ENTRY_PRONUNCIATION, (L"/" + zGenFakeWord(L"") + L"/").c_str());
        zcNode* s = Elem(ELEMID_SENSE);
        static const wchar_t* const pos[] = {L"noun", L"noun", L"noun", L"verb", L"verb", L"adjective", L"adverb"};
        // Repeated words in the table act as weights: about 3 in 7 entries are nouns and 2 in 7
        // verbs.
        s->SetAttributeDeprecatedByString(m_pPOS, pos[Percent() % 7], false);
        const int tes = SmallCount(3);
        for (int t = 0; t < tes; ++t)
            s->AddChildLast(TextElem(ELEMID_TE, zGenFakeSentence(1, 2, false, translationScript)));
        e->AddChildLast(s);
        return e;
    }

    // Allocates and counts in one step, to keep nNodes in line with what is built. The dictionary
    // element is allocated without it and is not counted.
    zcNode* Elem(moID id)
    {
        ++m_Stats.nNodes;
        return m_Doc.AllocateElementByID(id);
    }
    zcNode* TextElem(moID id, const std::wstring& text)
    {
        zcNode* n = Elem(id);
        n->AddChildLast(m_Doc.AllocateTextNodeWithValue(text));
        ++m_Stats.nNodes;
        return n;
    }

    // Returns a sense that is not attached yet; the caller adds it to an entry or subentry. It has
    // a part of speech and one to four ELEMID_TE texts in any case, while usage, definition and
    // examples depend on further draws.
    zcNode* Sense()
    {
        zcNode* s = Elem(ELEMID_SENSE);
        const int p = Percent();
        static const wchar_t* const pos[] = {L"noun", L"noun", L"noun", L"verb", L"verb", L"adjective", L"adverb",
                                             L"pronoun", L"preposition", L"conjunction", L"interjection"};
        s->SetAttributeDeprecatedByString(m_pPOS, pos[p % 11], false);
        if (Percent() < 20) {
            static const wchar_t* const usage[] = {L"formal", L"informal", L"slang", L"archaic", L"rare"};
            s->SetAttributeDeprecatedByString(m_pUsage, usage[zTestDataRand() % 5], false);
        }
        if (Percent() < 30)
            s->AddChildLast(TextElem(ELEMID_DEFINITION, zGenFakeSentence(4, 14, true, L"") + L"."));
        const int tes = SmallCount(4);
        for (int t = 0; t < tes; ++t)
            s->AddChildLast(TextElem(ELEMID_TE, zGenFakeSentence(1, 3, false, L"")));
        // About 35 senses in 100 have no example; the others have one to three.
        const int examples = Percent() < 35 ? 0 : SmallCount(3);
        for (int x = 0; x < examples; ++x) {
            zcNode* ex = Elem(ELEMID_EXAMPLE);
            ex->SetAttributeSByID(1, (zGenFakeSentence(3, 12, true, L"") + L".").c_str());
            ex->SetAttributeSByID(2, (zGenFakeSentence(3, 12, true, L"") + L".").c_str());
            // The source is optional: about 60 examples in 100 get one.
            if (Percent() < 60)
                ex->SetAttributeSByID(3, kSources[zTestDataRand() % (sizeof kSources / sizeof kSources[0])]);
            s->AddChildLast(ex);
        }
        return s;
    }

    // Builds an entry with one to eight senses; about 5 in 100 also get one or two subentries with
    // a single sense each.
    zcEntry* Entry(const wchar_t* script)
    {
        auto* e = static_cast<zcEntry*>(Elem(ELEMID_ENTRY));
        e->SetLemmaSign(zGenFakeSentence(1, Percent() < 85 ? 1 : 3, false, script).c_str());
        if (Percent() < 40)
            e->SetAttributeSByID(ATTRID_ENTRY_PRONUNCIATION, (L"/" + zGenFakeWord(L"") + L"/").c_str());
        if (Percent() < 10)
            e->SetAttributeSByID(ATTRID_ENTRY_ETYMOLOGY,
                                 kEtymologies[zTestDataRand() % (sizeof kEtymologies / sizeof kEtymologies[0])]);
        const int senses = SmallCount(8);
        for (int s = 0; s < senses; ++s)
            e->AddChildLast(Sense());
        if (Percent() < 5) {
            const int subs = SmallCount(2);
            for (int k = 0; k < subs; ++k) {
                zcNode* sub = Elem(ELEMID_SUBENTRY);
                // Extends the entry's own headword by one word in the same script, so the headword
                // must be set before this point.
                sub->SetAttributeSByID(ATTRID_ENTRY_LEMMASIGN,
                                       (std::wstring(e->GetLemmaSign()) + L" " + zGenFakeWord(script)).c_str());
                sub->AddChildLast(Sense());
                e->AddChildLast(sub);
            }
        }
        return e;
    }

    zcDocument& m_Doc;
    zsFixtureStats m_Stats;
    zcAttribute* m_pPOS = nullptr;
    zcAttribute* m_pUsage = nullptr;
    moID m_nSee = 0, m_nCompare = 0;
};

}  // namespace

zsFixtureStats zBuildFixtureDictionary(zcDocument& doc, int entries, unsigned seed, zeFixtureShape shape)
{
    // Seeding right before the build makes the draws start from `seed` and not from wherever
    // earlier use left the sequence.
    zSeedTestData(seed);
    return zcFixtureBuilder(doc).Build(entries, shape);
}

// Compares with the names zFixtureShapeName returns, case included, so the two stay in step. An
// unknown name leaves `shape` as it was. A new shape needs an entry in this list and a name of its
// own there, where anything but Short reads "rich".
bool zParseFixtureShape(const std::string& name, zeFixtureShape& shape)
{
    for (zeFixtureShape s : {zeFixtureShape::Rich, zeFixtureShape::Short})
        if (name == zFixtureShapeName(s)) {
            shape = s;
            return true;
        }
    return false;
}

const char* zFixtureShapeName(zeFixtureShape shape) { return shape == zeFixtureShape::Short ? "short" : "rich"; }

// Builds the dictionary once and saves it twice, as `base` plus .xml and `base` plus .zddict, with
// `base` taken as UTF-8. The statistics are stored before any writing, so they are filled in even
// when the result is false; the XML size is set once that file is written. If the second save
// fails, the XML file stays on disk.
bool zWriteFixtureFiles(int entries, const std::string& base, zsFixtureStats* stats, size_t* xmlBytes, unsigned seed,
                        zeFixtureShape shape)
{
    zcDocument doc;
    const zsFixtureStats st = zBuildFixtureDictionary(doc, entries, seed, shape);
    if (stats)
        *stats = st;
    const std::wstring xmlPath = zFromUTF8(base + ".xml");
    if (!zWriteNativeXMLFile(&doc, xmlPath))
        return false;
    if (xmlBytes)
        *xmlBytes = (size_t)zGetFileSize(xmlPath);
    // Declared after doc, so it is destroyed first and does not outlive the document it points to.
    zcZedraFile io;
    io.SetDoc(&doc);
    // The result is kept so that Close runs after a failed save as well.
    const bool ok = io.SaveAs(zFromUTF8(base + ".zddict")) >= 0;
    io.Close();
    return ok;
}
