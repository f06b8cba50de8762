// The client dictionary's two conversions: the text rules as tables, then the conversions on the
// client fixture written by Python as native XML (fixtures/client_dictionary.py) with the
// client's element names: definitions, reference lists and examples, a missing compound type
// changing nothing, and a refused edit changing nothing.
#include "editor/tools/clientconversions.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "../shell/sampledoc_fixture.h"
#include "Shared/editing/editgate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace
{
// Tests the text rules on literal strings first, then runs the two document conversions on
// documents built from the fixture script. Each document test makes its own zsClientDoc, looks up
// entries and nodes by name, runs a conversion and compares reference targets, generated XML,
// messages and the dirty flag. Node pointers are taken before a conversion and read after it, so
// the checks also need those nodes to stay in place. The title below goes both into the fixture
// and into the title check, so the two must stay the same string.
constexpr const wchar_t* kTitle = L"Client dictionary for the test run";

// The client fixture, written by Python and read as a native XML file.
struct zsClientDoc
{
    std::unique_ptr<zcDocument> doc{new zcDocument};
    // Passing false adds --no-compounds to the script call, for the test of a dictionary that
    // lacks the compound element types. Failures in here are EXPECTs, because gtest's ASSERT
    // macros cannot return from a constructor; a test therefore goes on after a failed load and
    // has to check its own pointers before using them.
    explicit zsClientDoc(bool withCompounds = true)
    {
        zsTempFolder tmp("client-fixture");
        const std::string file = zToUTF8(tmp / L"client.xml");
        // The single quotes keep paths and the title, which has spaces, as one shell argument
        // each. A single quote inside any of them would end the argument early.
        const std::string cmd = "python3 '" + std::string(ZD_SOURCE_DIR) + "/tests/editor/tools/fixtures/client_dictionary.py' '" +
                                file + "' '" + zToUTF8(kTitle) + "'" + (withCompounds ? "" : " --no-compounds");
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        doc->CreateDoc(L"Zedra");
        std::vector<std::wstring> errors;
        zsNativeXMLReadRequest read;
        read.pDoc = doc.get();
        read.pErrors = &errors;
        EXPECT_EQ(zReadNativeXMLFile(read, zFromUTF8(file)), 0);
        EXPECT_TRUE(errors.empty()) << zToUTF8(errors.empty() ? L"" : errors[0]);
        EXPECT_NE(Entry(L"kamer"), nullptr);
    }
    zcLanguage* Section() const { return doc->GetDictionary() ? doc->GetDictionary()->GetLanguage(0) : nullptr; }
    // With homnum 0 the first entry of that lemma is returned whatever its homonym number;
    // Entry(L"huis", 2) skips homonym 1. The result is null when nothing matches or there is no
    // section.
    zcEntry* Entry(const std::wstring& lemma, int homnum = 0) const
    {
        zcLanguage* s = Section();
        for (int i = 0; s && i < s->GetNumEntries(); ++i)
            if (zcEntry* e = s->GetEntry(i); e->GetLemmaSignL() == lemma && (!homnum || e->GetHomNum() == homnum))
                return e;
        return nullptr;
    }
    // The entry's nodes of the element type, in document order.
    std::vector<zcNode*> Nodes(zcEntry* entry, const wchar_t* element) const
    {
        // A null entry or an element name the DTD does not know gives an empty list, so the size
        // checks in the tests catch both.
        std::vector<zcNode*> out;
        if (zcElement* e = doc->GetDTD()->FindElementByName(element); e && entry)
            entry->FindDescendantsOfElementType(e->GetID(), out);
        return out;
    }
    // Looks at direct children only, so a reference list deeper in the node is not counted. The
    // node must not be null.
    std::vector<zcReferences*> Lists(zcNode* node)
    {
        std::vector<zcReferences*> out;
        for (int i = 0; i < node->GetNumChildren(); ++i)
            if (node->GetChild(i)->IsKindOfClass(NODE_REFERENCES))
                out.push_back(static_cast<zcReferences*>(node->GetChild(i)));
        return out;
    }
};

// Keeps the stored order and any duplicates, so comparing the result checks the order of the
// targets as well as which they are.
std::vector<moID> Targets(zcReferences* refs)
{
    std::vector<moID> ids;
    for (int i = 0; i < refs->GetNumRefEntries(); ++i)
        ids.push_back(refs->GetRefEntryID(i));
    return ids;
}

TEST(ClientConversionRules, SuperscriptsMoveIntoSmallCapitals)
{
    // A superscript moves only when it touches the small capitals: the space in the second row
    // keeps it outside. The third row shows each pair handled separately, and the fourth that a
    // superscript with markup inside stays where it is.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"a <sup>2</sup><scap>x</scap> b", L"a <scap><sup>2</sup>x</scap> b"},
        {L"<sup>2</sup> <scap>x</scap>", L"<sup>2</sup> <scap>x</scap>"},
        {L"<sup>1</sup><scap>x</scap>, <sup>12</sup><scap>y</scap>", L"<scap><sup>1</sup>x</scap>, <scap><sup>12</sup>y</scap>"},
        {L"<sup><i>2</i></sup><scap>x</scap>", L"<sup><i>2</i></sup><scap>x</scap>"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(zMoveSuperscriptsIntoSmallCaps(in), out) << zToUTF8(in);
}

TEST(ClientConversionRules, ReferenceListsAndTargets)
{
    // The leading label is dropped and only the two words after it count as items.
    EXPECT_EQ(zSplitReferenceList(L"<n>Vgl.</n> huis, boom"), (std::vector<std::wstring>{L"huis", L"boom"}));
    // Small capitals tags are stripped from an item, and a comma inside an n element separates
    // items too.
    EXPECT_EQ(zSplitReferenceList(L"<scap>huis</scap><n>,</n> boom"), (std::vector<std::wstring>{L"huis", L"boom"}));
    // Here the n element holds both the sense number and the separator: the comma is removed and
    // the 1.3 stays with huis, where zParseReferenceTarget can pick it up.
    EXPECT_EQ(zSplitReferenceList(L"huis<n>1.3,</n> boom"), (std::vector<std::wstring>{L"huis<n>1.3</n>", L"boom"}));
    // Commas inside this element do not split, so "a, b" stays one piece.
    EXPECT_EQ(zSplitReferenceList(L"<UitgebreideDefinisie>a, b</UitgebreideDefinisie>, c"),
              (std::vector<std::wstring>{L"<UitgebreideDefinisie>a, b</UitgebreideDefinisie>", L"c"}));
    // The last three fields are the expected parts of the piece; an empty string means that part
    // was not given. Spaces around the parts are trimmed, and only an n element after the headword
    // is read as senses: in the last row the leading one stays in the headword.
    struct Case
    {
        const wchar_t *piece, *headword, *homnum, *senses;
    } cases[] = {
        {L"<sup>2</sup>huis<n>1.3</n>", L"huis", L"2", L"1.3"},
        {L"huis<n> 1.3 </n>", L"huis", L"", L"1.3"},
        {L" <sup> 12 </sup> huis ", L"huis", L"12", L""},
        {L"huis", L"huis", L"", L""},
        {L"<n>1</n> huis", L"<n>1</n> huis", L"", L""},
    };
    for (const Case& c : cases)
    {
        const zsReferenceTarget t = zParseReferenceTarget(c.piece);
        EXPECT_EQ(t.sHeadword, c.headword) << zToUTF8(c.piece);
        EXPECT_EQ(t.sHomNum, c.homnum) << zToUTF8(c.piece);
        EXPECT_EQ(t.sSenses, c.senses) << zToUTF8(c.piece);
    }
}

TEST(ClientConversionRules, ExamplesTexts)
{
    // The two vb1 runs are joined with a comma into one italic head closed by a semicolon. The
    // rest, " a, b.", becomes the compounds a and b, without its spaces and final full stop.
    zsExamplesParts p = zSplitExamplesText(L"<vb1>groot huis</vb1><vb1>ou huis</vb1> a, b.");
    EXPECT_EQ(p.sHead, L"<i>groot huis, ou huis</i><n>;</n>");
    EXPECT_EQ(p.compounds, (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_TRUE(p.sWarning.empty());
    p = zSplitExamplesText(L"<vblys1>x</vblys1><vblys2>y</vblys2>");
    // The list's own semicolon after the italics is not doubled.
    EXPECT_EQ(p.sHead, L"<i>x</i><n>;</n>");
    EXPECT_EQ(p.compounds, std::vector<std::wstring>{L"y"});
    EXPECT_TRUE(zSplitExamplesText(L"<vb1>x</vb1>").compounds.empty());
    // No italics: no semicolon is made up, and it is said.
    p = zSplitExamplesText(L"plain a, b");
    EXPECT_FALSE(p.sWarning.empty());
    EXPECT_EQ(p.sHead, L"");
    EXPECT_EQ(p.compounds, (std::vector<std::wstring>{L"plain a", L"b"}));
    EXPECT_EQ(zClientConversionConfirmations(false), 1);
    EXPECT_EQ(zClientConversionConfirmations(true), 5);
}

TEST(ClientConversions, OnlyTheClientsTitleCounts)
{
    zsClientDoc c;
    // The match is exact: the third check differs from the fixture's title only in the case of its
    // first letter. A null document gives false.
    EXPECT_TRUE(zIsClientDictionary(c.doc.get(), kTitle));
    EXPECT_FALSE(zIsClientDictionary(c.doc.get(), L""));
    EXPECT_FALSE(zIsClientDictionary(c.doc.get(), L"client dictionary for the test run"));
    EXPECT_FALSE(zIsClientDictionary(nullptr, kTitle));
}

TEST(ClientConversions, ReferencesResolveByHeadwordAndHomonym)
{
    zsClientDoc c;
    zcEntry* huis1 = c.Entry(L"huis", 1);
    zcEntry* huis2 = c.Entry(L"huis", 2);
    zcEntry* boom = c.Entry(L"boom");
    zcEntry* src = c.Entry(L"kamer");
    // The two Sien nodes hold "huis" with and without a homonym number; the two Vgl nodes hold a
    // list that resolves and a target that does not exist.
    const std::vector<zcNode*> defs = c.Nodes(src, L"Definisie"), sien = c.Nodes(src, L"Sien"),
                               vgl = c.Nodes(src, L"Vgl");
    // The counts must hold before the nodes are indexed below.
    ASSERT_TRUE(huis1 && huis2 && boom && defs.size() == 1 && sien.size() == 2 && vgl.size() == 2);
    zcNode *def = defs[0], *withHom = sien[0], *plain = sien[1], *list = vgl[0], *missing = vgl[1];
    // Cleared so that the dirty check further down can only be met by the conversion.
    c.doc->ClearDirty();
    const zsClientConversionRun run = zResolveClientSmartRefs(c.doc.get());
    EXPECT_FALSE(run.bStopped);
    // The superscript stands inside the small capitals, and that run became a reference.
    EXPECT_EQ(def->GenerateXMLChildren(false, false).find(L"<sup>2</sup><scap>"), std::wstring::npos);
    // The second child is the small capitals run, and the reference list is expected inside it
    // rather than directly under the definition.
    ASSERT_EQ(def->GetNumChildren(), 2) << zToUTF8(def->GenerateXMLChildren(false, true));
    ASSERT_EQ(c.Lists(def->GetChild(1)).size(), 1u) << zToUTF8(def->GenerateXMLChildren(false, true));
    EXPECT_EQ(Targets(c.Lists(def->GetChild(1))[0]), std::vector<moID>{huis2->GetID()});
    // "2 huis 1.3": homonym 2 only; without the superscript every "huis".
    ASSERT_EQ(c.Lists(withHom).size(), 1u);
    EXPECT_EQ(Targets(c.Lists(withHom)[0]), std::vector<moID>{huis2->GetID()});
    // The senses 1.3 are reported in the message, while the target compared above is the ID of the
    // entry itself.
    EXPECT_NE(std::find(run.messages.begin(), run.messages.end(),
                        L"Success[huis][homnum:2,senses:1.3](srcentry:kamer):1 refs"),
              run.messages.end());
    ASSERT_EQ(c.Lists(plain).size(), 1u);
    EXPECT_EQ(Targets(c.Lists(plain)[0]), (std::vector<moID>{huis1->GetID(), huis2->GetID()}));
    // The "Vgl" list: two references, of the list's type.
    const std::vector<zcReferences*> two = c.Lists(list);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(Targets(two[0]), (std::vector<moID>{huis1->GetID(), huis2->GetID()}));
    EXPECT_EQ(Targets(two[1]), std::vector<moID>{boom->GetID()});
    // The type comes from the DTD's cross reference type named in lower case, vgl, though the
    // element is Vgl.
    EXPECT_EQ(two[1]->GetRefType(0), moID(c.doc->GetDTD()->GetCrossRefTypeByName(L"vgl")->GetID()));
    // An unknown target keeps its text in its list and is reported.
    ASSERT_EQ(c.Lists(missing).size(), 1u);
    EXPECT_EQ(c.Lists(missing)[0]->GetNumRefEntries(), 0);
    EXPECT_NE(std::find(run.messages.begin(), run.messages.end(),
                        L"Failed to resolve reference[nergens][homnum:,senses:](srcentry:kamer)"),
              run.messages.end());
    // The small capitals have no type: reported, type 0 used.
    EXPECT_NE(std::find(run.messages.begin(), run.messages.end(), L"ERROR:Unknown reftype[scap:]"), run.messages.end());
    EXPECT_TRUE(c.doc->IsDirty() && src->HasChanged());
    // A second run adds nothing to nodes that have their lists.
    const zsClientConversionRun again = zResolveClientSmartRefs(c.doc.get());
    // This covers the unresolved target as well: its list without entries already counts as
    // converted, so it is not tried again.
    EXPECT_EQ(again.nReferences, 0);
    EXPECT_EQ(c.Lists(list).size(), 2u);
}

TEST(ClientConversions, ExamplesBecomeReferencesTextAndCompounds)
{
    zsClientDoc c;
    zcEntry* groot = c.Entry(L"groot huis");
    zcEntry* src = c.Entry(L"kamer");
    const std::vector<zcNode*> examples = c.Nodes(src, L"Voorbeelde");
    ASSERT_TRUE(groot && examples.size() == 1);
    c.doc->ClearDirty();
    const zsClientConversionRun run = zParseClientExamples(c.doc.get());
    EXPECT_FALSE(run.bStopped);
    // The entry ID is put in at run time because it is known only after the fixture is read. The
    // italic text matches the lemma "groot huis" and becomes a reference of type 0; the semicolon
    // follows it, then one group with a separate Samestellings element for each of a and b.
    EXPECT_EQ(examples[0]->GenerateXMLChildren(false, true),
              L"<VoorbeeldeRefs><VoorbeeldeRef><ReferencesVb><_ref entry=\"" + std::to_wstring(groot->GetID()) +
                  L"\" type=\"0\"/><VoorbeeldeRef>groot huis</VoorbeeldeRef></ReferencesVb></VoorbeeldeRef>"
                  L"</VoorbeeldeRefs><n>;</n> <SamestellingsGroep><Samestellings><Samestelling>a</Samestelling>"
                  L"</Samestellings><Samestellings><Samestelling>b</Samestelling></Samestellings>"
                  L"</SamestellingsGroep>");
    EXPECT_TRUE(c.doc->IsDirty() && src->HasChanged());
}

TEST(ClientConversions, AMissingCompoundTypeChangesNothing)
{
    zsClientDoc c(false);
    zcEntry* src = c.Entry(L"kamer");
    ASSERT_NE(src, nullptr);
    // The whole entry is compared with this snapshot, so a conversion that stopped halfway would
    // show.
    const std::wstring before = src->GenerateXMLChildren(true, true);
    c.doc->ClearDirty();
    const zsClientConversionRun run = zParseClientExamples(c.doc.get());
    EXPECT_TRUE(run.bStopped);
    // Exactly one message is expected, and it must exist before its text is read below.
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_NE(run.messages[0].find(L"SamestellingsGroep"), std::wstring::npos);
    EXPECT_EQ(src->GenerateXMLChildren(true, true), before);
    EXPECT_FALSE(c.doc->IsDirty());
}

TEST(ClientConversions, ARefusedEditChangesNothing)
{
    zsClientDoc c;
    zcEntry* src = c.Entry(L"kamer");
    ASSERT_NE(src, nullptr);
    const std::wstring before = src->GenerateXMLChildren(true, true);
    c.doc->ClearDirty();
    // The gate is not tied to a document, so it must be opened again before the test ends, or
    // edits in later tests of the same process would be refused too. No ASSERT may stand between
    // the two calls, as it could return with the gate closed.
    zSetEditGateClosed(true);
    zResolveClientSmartRefs(c.doc.get());
    zParseClientExamples(c.doc.get());
    zSetEditGateClosed(false);
    EXPECT_EQ(src->GenerateXMLChildren(true, true), before);
    EXPECT_FALSE(c.doc->IsDirty());
}
} // namespace


