/*
 * Checks how a document's entities are named, edited, removed, read from entity files and written
 * to them. Files are made in a temporary folder, loaded or saved through the program's functions,
 * and the values then compared in the DTD; one test also lets xmllint and Python expand a saved
 * file, so that the format is not judged by the program's own reader alone. The edit gate and the
 * events are shared by the process, so what a test closes or registers it must undo.
 */
#include "editor/structure/entities.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Shared/editing/editgate.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/utf.h"
#include "structurefixture.h"

using namespace structuretest;

namespace {

// Makes the folder on each call, which does nothing if it is there already. The name is fixed, so
// a file from an earlier run is simply overwritten.
std::filesystem::path TempFile(const std::string& name)
{
    auto dir = std::filesystem::path(testing::TempDir()) / "zd_entities";
    std::filesystem::create_directories(dir);
    return dir / name;
}

// Binary mode keeps the line ends and UTF-8 bytes as given. The stream closes on return, so the
// file is complete before it is loaded.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Runs the command through the shell and collects its standard output; error output is included
// only if the command redirects it. The exit status is dropped, and a pipe that cannot be opened
// gives an empty string, so callers have to judge by the text.
std::string RunCommand(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// An entity that does not exist gives "(none)", which keeps it apart from one whose value is
// empty.
std::wstring Value(zcDocument* doc, const wchar_t* name)
{
    const zcEntity* e = doc->GetDTD()->GetEntityByName(name);
    return e ? e->GetValue() : L"(none)";
}

}  // namespace

TEST(StructureEntities, NewEntitiesTakeTheFirstFreeDashName)
{
    auto doc = NewDictionary();
    const unsigned before = doc->GetDTD()->GetNumEntities();
    // The first free name is a bare dash, and the next one gets a number starting at 2. Renaming
    // the first entity frees "-", which is then offered again although "-2" is still taken.
    EXPECT_EQ(zFreeEntityName(doc->GetDTD()), L"-");
    EXPECT_EQ(zDTDAddEntity(doc.get()), static_cast<int>(before));
    EXPECT_EQ(zFreeEntityName(doc->GetDTD()), L"-2");
    zDTDAddEntity(doc.get());
    EXPECT_STREQ(doc->GetDTD()->GetEntity(before + 1)->GetEntity(), L"-2");
    EXPECT_TRUE(zDTDSetEntityName(doc.get(), static_cast<int>(before), L"renamed", nullptr));
    EXPECT_EQ(zFreeEntityName(doc->GetDTD()), L"-") << "a freed name is offered again";
    EXPECT_TRUE(doc->IsDirty());
}

// A name no XML declaration can carry is refused where it is typed (the entity keeps its name),
// instead of the entity being left out of every export and entity file later.
TEST(StructureEntities, ANameThatIsNotAnXMLNameIsRefused)
{
    const struct
    {
        const wchar_t* name;
        bool accepted;
    } cases[] = {{L"bad name", false}, {L"1st", false}, {L"", false}, {L"a<b", false}, {L"x&y", false},
                 {L"good_name", true}, {L"x-1.2", true}, {L"ñandú", true}, {L"_private", true}};
    for (const auto& c : cases) {
        // A new document for each case, so that a name accepted earlier cannot be in use already.
        auto doc = NewDictionary();
        const int index = zDTDAddEntity(doc.get());
        ASSERT_GE(index, 0);
        ASSERT_TRUE(zDTDSetEntityName(doc.get(), index, L"before", nullptr));
        // Adding and renaming the entity are changes too; without this the document could be dirty
        // before the name under test is tried.
        doc->ClearDirty();
        EXPECT_EQ(zDTDSetEntityName(doc.get(), index, c.name, nullptr), c.accepted) << zToUTF8(c.name);
        EXPECT_EQ(std::wstring(doc->GetDTD()->GetEntity(static_cast<unsigned>(index))->GetEntity()),
                  c.accepted ? std::wstring(c.name) : L"before")
            << zToUTF8(c.name);
        EXPECT_EQ(doc->IsDirty(), c.accepted) << zToUTF8(c.name);
    }
}

TEST(StructureEntities, OnlyWholeDeclarationLinesAreRead)
{
    struct Case
    {
        const wchar_t* line;
        bool read;
        const wchar_t* name;
        const wchar_t* value;
    } cases[] = {
        {L"<!ENTITY copy \"(c)\">", true, L"copy", L"(c)"},
        {L"  <!ENTITY   a    \"x y\">  <!-- comment -->", true, L"a", L"x y"},
        {L"<!ENTITY nbsp   \"&#160;\" ><!-- blank before > -->", false, nullptr, nullptr},
        {L"<!ENTITY a 'single'>", false, nullptr, nullptr},
        {L"<!ENTITY a \"\">", false, nullptr, nullptr},
        {L"<!ENTITY % param \"x\">", false, nullptr, nullptr},
        {L"<!ENTITY a", false, nullptr, nullptr},
        {L"<?xml version=\"1.0\"?>", false, nullptr, nullptr},
        {L"<!ENTITY a \"x\"><!ENTITY b \"y\">", false, nullptr, nullptr},  // two declarations: neither
        {L"<!ENTITY ünï \"ç\">", true, L"ünï", L"ç"},
        {L"", false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        std::wstring name, value;
        EXPECT_EQ(zParseEntityLine(c.line, name, value), c.read) << zToUTF8(c.line);
        // The table holds null pointers for the lines that are refused, and these must not be
        // compared with a string.
        if (c.read) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(StructureEntities, LoadedValuesExpandReferencesToEarlierLinesAndCharacters)
{
    auto doc = NewDictionary();
    const auto path = TempFile("load.ent");
    WriteBytes(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!ENTITY first \"One\">\n"
                     "<!ENTITY second \"&first; &amp; two, 50&#x25; &#37;\">\n"
                     "<!ENTITY later \"&third;\">\n"
                     "<!ENTITY third \"3\">\n"
                     "<!ENTITY first \"ignored: the name is taken\">\n");
    doc->ClearDirty();
    const zsEntityFileResult r = zLoadEntityFile(doc.get(), path.wstring());
    EXPECT_TRUE(r.bOpened);
    // The second declaration of "first" is counted as well, although the value from the earlier
    // line stays: five declarations, four names. The XML line at the top is not counted.
    EXPECT_EQ(r.nDeclarations, 5);
    // Traced: &first; gives One from the line before, &amp; gives &, and &#x25; and &#37; both
    // give %, as hexadecimal 25 is 37.
    EXPECT_EQ(Value(doc.get(), L"second"), L"One & two, 50% %");
    EXPECT_EQ(Value(doc.get(), L"later"), L"&third;") << "a reference to a later line stays";
    EXPECT_EQ(Value(doc.get(), L"first"), L"One");
    EXPECT_TRUE(doc->IsDirty());
}

TEST(StructureEntities, ASavedFileExpandsThroughXmllintToTheSavedValues)
{
    auto doc = NewDictionary();
    zcDTD* dtd = doc->GetDTD();
    // Each value holds something an entity declaration cannot carry unchanged or that is easily
    // altered on the way: a percent sign, an ampersand, a tag, both kinds of quotes, characters
    // beyond ASCII. "&amp; literal" must come back as these very characters and not be expanded to
    // "& literal".
    const std::vector<std::pair<std::wstring, std::wstring>> values = {
        {L"pct", L"50%"}, {L"amp2", L"a & b"}, {L"tag", L"<b>"}, {L"q", L"say \"hi\" 'x'"}, {L"intl", L"ñandú 日本"},
        {L"ref", L"&amp; literal"},
    };
    for (const auto& [n, v] : values)
        ASSERT_TRUE(dtd->AddEntity(n.c_str(), v.c_str()));
    // AddEntity on the DTD takes names that zDTDSetEntityName would refuse, so saving has to cope
    // with them: it leaves both out and reports them in order.
    dtd->AddEntity(L"-", L"placeholder");
    dtd->AddEntity(L"two words", L"bad");
    const auto ent = TempFile("saved.ent");
    const zsEntityFileResult r = zSaveEntityFile(dtd, ent.wstring());
    ASSERT_TRUE(r.bOpened);
    EXPECT_EQ(r.aSkipped, (std::vector<std::wstring>{L"-", L"two words"})) << "names that are not XML names are named";
    // The file as the external subset of a small document; every value comes out as saved.
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE r SYSTEM \"saved.ent\">\n<r>";
    std::string expected;
    for (const auto& [n, v] : values) {
        body += "<v>&" + zToUTF8(n) + ";</v>";
        expected += zToUTF8(v) + "|";
    }
    body += "</r>\n";
    // The document must lie beside saved.ent, as its DOCTYPE names the file by a relative path.
    const auto xml = ent.parent_path() / "doc.xml";
    WriteBytes(xml, body);
    // Used only as the message when the comparison below fails, which is why error output is
    // merged in.
    std::string got = RunCommand("cd " + ent.parent_path().string() +
                          " && xmllint --noent --loaddtd --xpath '//v/text()' doc.xml 2>&1");
    // xmllint prints the texts one after another, escaped for XML once more.
    std::string joined;
    // The parser undoes the escaping that xmllint adds on output, so the plain values can be
    // compared. Each is followed by "|", as in expected, to keep neighbouring values apart.
    const std::string out = RunCommand("cd " + ent.parent_path().string() +
                                " && xmllint --noent --loaddtd doc.xml | python3 -c \"import sys,xml.dom.minidom as m;"
                                "d=m.parseString(sys.stdin.buffer.read());"
                                "print(''.join(v.firstChild.data+'|' for v in d.getElementsByTagName('v')),end='')\"");
    EXPECT_EQ(out, expected) << got;
    // Read back by the program: the same values.
    auto again = NewDictionary();
    EXPECT_EQ(zLoadEntityFile(again.get(), ent.wstring()).nDeclarations, r.nDeclarations);
    for (const auto& [n, v] : values)
        EXPECT_EQ(Value(again.get(), n.c_str()), v) << zToUTF8(n);
}

TEST(StructureEntities, TheXHTMLEntitySetsLoadNothingAndLeaveTheDocumentClean)
{
    const std::filesystem::path folder = "/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-xhtml-modularization-20100729";
    // The files come from an installed package; on a machine without it the test is skipped
    // instead of failing.
    if (!std::filesystem::exists(folder / "xhtml-lat1.ent"))
        GTEST_SKIP() << "w3c-sgml-lib is not installed (scripts/install-deps)";
    for (const char* name : {"xhtml-lat1.ent", "xhtml-special.ent", "xhtml-symbol.ent"}) {
        auto doc = NewDictionary();
        const unsigned before = doc->GetDTD()->GetNumEntities();
        doc->ClearDirty();
        const zsEntityFileResult r = zLoadEntityFile(doc.get(), (folder / name).wstring());
        EXPECT_TRUE(r.bOpened) << name;
        // The file opens but none of its lines is taken as a declaration, and a load that adds
        // nothing must not make the document dirty.
        EXPECT_EQ(r.nDeclarations, 0) << name;
        EXPECT_EQ(doc->GetDTD()->GetNumEntities(), before) << name;
        EXPECT_FALSE(doc->IsDirty()) << name;
    }
}

TEST(StructureEntities, RemovalIsAnnouncedAndNothingChangesWithTheGateClosed)
{
    auto doc = NewDictionary();
    // The entity has to be added while the gate is open; the refusals below then concern an entity
    // that exists.
    const int index = zDTDAddEntity(doc.get());
    int announced = 0, removed = 0;
    // Both handlers are registered under the address of a local counter and write to it, so they
    // must be removed before the function returns. They come after the add, so that it is not
    // counted.
    Evt_DTDStructureHasChanged.AddHandler(&announced, [&announced](zcEvent*, void*, void*) { ++announced; });
    Evt_EntityRemoved.AddHandler(&removed, [&removed](zcEvent*, void*, void*) { ++removed; });
    zSetEditGateClosed(true);
    doc->ClearDirty();
    EXPECT_EQ(zDTDAddEntity(doc.get()), -1);
    EXPECT_FALSE(zDTDSetEntityValue(doc.get(), index, L"x", nullptr));
    EXPECT_FALSE(zDTDRemoveEntity(doc.get(), index));
    const auto path = TempFile("refused.ent");
    // The line is a valid declaration, so it is the gate and not the content that keeps it from
    // loading.
    WriteBytes(path, "<!ENTITY refused \"x\">\n");
    EXPECT_FALSE(zLoadEntityFile(doc.get(), path.wstring()).bAllowed);
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_EQ(announced, 0);
    zSetEditGateClosed(false);
    EXPECT_TRUE(zDTDRemoveEntity(doc.get(), index));
    // One removal triggers both events, each once; the refused calls before it added nothing to
    // either.
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(removed, 1);
    Evt_DTDStructureHasChanged.RemoveHandler(&announced);
    Evt_EntityRemoved.RemoveHandler(&removed);
}
