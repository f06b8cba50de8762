/*
 * Follows media linking from file name to report: a stem is read into headword, homonym and
 * variant, a folder is searched by masks, and the paths found are linked to the entries of one
 * section. The name and folder tests need no document and make their files in scratch folders; the
 * linking tests share three entries and the media attributes of one fixture. Where the input is
 * wide, the expected answer is worked out a second way, by the pattern engine, by the wildcard
 * matcher or by a plain search of the section. Change marks are cleared before linking, because
 * the tests read them afterwards to see what was edited.
 */
#include "editor/tools/medialinks.h"

#include "Shared/editing/structure.h"
#include "Shared/htmlview/entryhtml.h"
#include "quendle/export/exportformatted.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "quendle/model/dtd.h"
#include "quendle/text/path.h"
#include "quendle/text/regex.h"
#include "quendle/text/utf.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace fs = std::filesystem;

namespace {

TEST(MediaLinkNames, TheNamePatternGivesHeadwordHomonymAndVariant)
{
    struct Case
    {
        const wchar_t* stem;
        const wchar_t* pattern;
        const wchar_t* headword;
        int homonym, variant;
    };
    // The numbers fall back to 1 one by one: a stem the pattern does not match keeps its whole
    // text with 1 and 1, while "huis_2" matches with an empty variant and gives 2 and 1.
    const Case cases[] = {
        {L"huis", kMediaNamePattern, L"huis", 1, 1},            // no match: the headword whole
        {L"huis_2^2", kMediaNamePattern, L"huis", 2, 2},
        {L"huis_2", kMediaNamePattern, L"huis", 2, 1},          // no variant
        {L"huis_12^3", kMediaNamePattern, L"huis", 12, 3},
        {L"huis_0", kMediaNamePattern, L"huis_0", 1, 1},        // 0 is no homonym number
        {L"een_twee_3", kMediaNamePattern, L"een_twee", 3, 1},  // the last "_" ends the headword
        {L"huis_2", L"", L"huis_2", 1, 1},                      // no pattern
        {L"huis-x", L"(.+)-(.+)", L"huis", 1, 1},               // a number that does not read stays 1
    };
    for (const Case& c : cases) {
        const zsMediaName name = zParseMediaFileName(c.stem, c.pattern);
        EXPECT_EQ(name.sHeadword, c.headword) << zToUTF8(c.stem);
        EXPECT_EQ(name.nHomonym, c.homonym) << zToUTF8(c.stem);
        EXPECT_EQ(name.nVariant, c.variant) << zToUTF8(c.stem);
    }
}

// The offered pattern read by hand gives what the regular-expression engine gives: named cases,
// then every stem of up to five characters over an alphabet of the pattern's own characters.
TEST(MediaLinkNames, TheOfferedPatternReadByHandEqualsTheEngine)
{
    // Built once and passed by pointer, so the pattern is not compiled again for each of the
    // nearly twenty thousand stems.
    const zcRegEx engine(kMediaNamePattern);
    ASSERT_TRUE(engine.IsValid());
    // These add what the enumeration below cannot reach: stems of more than five characters,
    // characters outside its alphabet, and a number with far more digits than an int can hold.
    std::vector<std::wstring> stems = {L"",          L"_2",          L"a_2",       L"a_02",     L"a__2",
                                       L"a_2^",      L"a_2^^3",      L"a_2^0",     L"a_2^30x",  L"a_2x_3",
                                       L"a_2_3^4",   L"a_1000000",   L"a_1000001", L"a_99999999999999999999^2",
                                       L"\u00e9\u4e2d_3^2", L"huis_2^2_"};
    const wchar_t alphabet[] = {L'a', L'_', L'0', L'1', L'2', L'^', L'\u00e9'};
    // Holds all stems of one length. Each round puts each of the 7 characters behind each stem, so
    // the layers have 7, 49, 343, 2401 and 16807 stems.
    std::vector<std::wstring> layer = {L""};
    for (int length = 1; length <= 5; ++length) {
        std::vector<std::wstring> next;
        for (const std::wstring& s : layer)
            for (wchar_t c : alphabet)
                next.push_back(s + c);
        stems.insert(stems.end(), next.begin(), next.end());
        layer = std::move(next);
    }
    int differ = 0;
    for (const std::wstring& stem : stems) {
        // A view owns no text, so it is compared inside the loop while its stem is still there.
        std::wstring_view headword;
        int homonym = 0, variant = 0;
        // False would mean that the stem is left to the engine. None of these holds a line break,
        // so each must be read by hand.
        ASSERT_TRUE(zReadOfferedMediaName(stem, headword, homonym, variant)) << zToUTF8(stem);
        const zsMediaName expected = zParseMediaFileName(stem, &engine);
        if (headword != expected.sHeadword || homonym != expected.nHomonym || variant != expected.nVariant) {
            ADD_FAILURE() << "\"" << zToUTF8(stem) << "\": " << zToUTF8(headword) << " " << homonym << " " << variant
                          << ", the engine " << zToUTF8(expected.sHeadword) << " " << expected.nHomonym << " "
                          << expected.nVariant;
            // A mistake in the reader could show up in thousands of stems, so the loop ends once
            // eleven have been reported.
            if (++differ > 10)
                break;
        }
    }
    // Line breaks are left to the engine.
    std::wstring_view headword;
    int homonym = 0, variant = 0;
    EXPECT_FALSE(zReadOfferedMediaName(L"a\n_2", headword, homonym, variant));
    EXPECT_FALSE(zReadOfferedMediaName(L"a_2\u2028", headword, homonym, variant));
}

TEST(MediaLinkFiles, TheMediaFolderIsTheSoundPathBelowTheDocumentsFolder)
{
    struct Case { const wchar_t *folder, *sounds, *expected; };
    // An empty sound path gives the folder itself, a relative one is joined to it with "." and
    // "media/.." resolved, and an absolute one replaces it.
    const Case cases[] = {
        {L"/home/ann/dict", L"", L"/home/ann/dict"},
        {L"/home/ann/dict", L"Sounds", L"/home/ann/dict/Sounds"},
        {L"/home/ann/dict", L"./media/../Sounds", L"/home/ann/dict/Sounds"},
        {L"/home/ann/dict", L"/srv/media", L"/srv/media"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zMediaFolder(c.folder, c.sounds), c.expected) << zToUTF8(c.sounds);
}

// A folder made for one test, removed at the end.
struct zsScratch
{
    fs::path dir;
    // The process number keeps test programs running side by side apart, and the name keeps apart
    // two folders of one test. Anything left under the same path is removed first, so the folder
    // starts empty.
    explicit zsScratch(const std::string& name)
        : dir(fs::temp_directory_path() / ("zd-medialinks-" + std::to_string(::getpid()) + "-" + name))
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Runs also when a failed assertion leaves the test early.
    ~zsScratch() { fs::remove_all(dir); }
    void File(const std::string& relative)
    {
        // Makes the folders in between, so a test can name a file several levels down in one call.
        fs::create_directories((dir / relative).parent_path());
        // One byte is enough, since the tests look at names and paths and not at sound or picture
        // data.
        std::ofstream(dir / relative) << "x";
    }
};

TEST(MediaLinkFiles, TheFolderIsWalkedOnceInMaskOrderAndNoLinkIsFollowed)
{
    // The second folder lies beside the first, not in it, so the files there can be reached only
    // through the links made below.
    zsScratch media("media"), outside("outside");
    for (const char* f : {"b.wav", "a.mp3", "sub/c.wav", "sub/deeper/a.WAV", "notes.txt"})
        media.File(f);
    outside.File("away.wav");
    outside.File("folder/far.wav");
    fs::create_symlink(outside.dir / "away.wav", media.dir / "link.wav");
    fs::create_symlink(outside.dir / "folder", media.dir / "linked");
    const std::wstring folder = zFromUTF8(media.dir.string());
    // The mp3 comes first because its mask does, then the wav files in path order. Case counts, so
    // "a.WAV" is missing, and so are link.wav and what lies behind the linked folder.
    EXPECT_EQ(zFindMediaFiles(folder, L"*.mp3/*.wav"), (std::vector<std::wstring>{L"a.mp3", L"b.wav", L"sub/c.wav"}));
    // b.wav matches all three masks but stands once, in the place its first mask gives it.
    EXPECT_EQ(zFindMediaFiles(folder, L"*.wav/*.wav/b.*"), (std::vector<std::wstring>{L"b.wav", L"sub/c.wav"}))
        << "a file matching two masks is taken once";
    // A folder that does not exist and an empty mask both give an empty list, not an error.
    EXPECT_TRUE(zFindMediaFiles(folder + L"/missing", L"*.wav").empty());
    EXPECT_TRUE(zFindMediaFiles(folder, L"").empty());
}

// Paths are given as their bytes convert, whatever the folder and file names hold: non-Latin
// text, bytes that are no UTF-8, folders several deep.
TEST(MediaLinkFiles, EachPathIsItsBytesConverted)
{
    zsScratch media("bytes");
    // Includes bytes that cannot occur in UTF-8 and a lead byte with only "/" after it. The
    // literal "\xfe" "b.wav" is in two pieces because b is a hexadecimal digit and would otherwise
    // be read as part of the escape.
    const std::vector<std::string> paths = {"\xce\xbb\xcf\x8c\xce\xb3\xce\xbf\xcf\x82.wav",
                                            "\xe4\xb8\xad/\xe6\x96\x87_2.wav",
                                            "bad\xff/a\xfe" "b.wav",
                                            "bad\xff/deeper\xc3/z.wav",
                                            "x/y/z/w.wav",
                                            "x/y.wav"};
    for (const std::string& path : paths)
        media.File(path);
    std::vector<std::wstring> expected;
    // The whole path is converted in one go. The search must give the same text even if it
    // converts folders and names piece by piece.
    for (const std::string& path : paths)
        expected.push_back(zFromUTF8(path));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(zFindMediaFiles(zFromUTF8(media.dir.string()), L"*.wav"), expected);
}

// Each mask takes the names the wildcard matcher says it matches, whatever its form: an ending
// after "*", wildcards elsewhere, none at all; and a folder's names come in the order of their
// bytes, also where many share their first eight.
TEST(MediaLinkFiles, EachMaskTakesTheNamesTheWildcardsMatch)
{
    zsScratch media("masks");
    // Four of these share the eight bytes "w0000001" and differ only after them, so an order that
    // compares just the first eight would not be enough.
    const std::vector<std::string> names = {".wav",      "a.wav",      "a.wav.bak",  "wav",        "a.WAV",
                                            "b.wvv",     "ab.wav",     "w0000001.wav", "w0000001.wa", "w0000001",
                                            "w00000010.wav", "w0000000.wav", "x.tar.gz", "\xce\xbb.wav", "\xce\xbb.mp3"};
    for (const std::string& name : names)
        media.File(name);
    // The masks differ in form: an ending after one star, a question mark at the start or inside,
    // a plain name, two stars, an ending with two dots and one with a non-Latin letter.
    const std::vector<std::wstring> masks = {L"*.wav", L"*",     L"*.*",  L"w*.wav", L"?.wav", L"*.WAV",
                                             L"*wav",  L"*.w?v", L".wav", L"*.tar.gz", L"*\u03bb.wav", L"**.wav"};
    for (const std::wstring& mask : masks) {
        SCOPED_TRACE(zToUTF8(mask));
        std::vector<std::wstring> expected;
        // The expectation comes from the matcher itself, so this holds the search and the matcher
        // to the same answer rather than to a list made by hand.
        for (const std::string& name : names)
            if (zWildcardMatch(mask, zFromUTF8(name)))
                expected.push_back(zFromUTF8(name));
        // Where wchar_t holds whole code points, sorting the wide names gives the same order as
        // sorting their UTF-8 bytes.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(zFindMediaFiles(zFromUTF8(media.dir.string()), mask), expected);
    }
    // Two masks: a name both match goes with the first.
    std::vector<std::wstring> both;
    size_t first = 0;  // the names of the first mask
    for (const std::wstring& mask : {L"*.wav", L"w*"}) {
        for (const std::string& name : names)
            if (const std::wstring wide = zFromUTF8(name);
                zWildcardMatch(mask, wide) && std::find(both.begin(), both.end(), wide) == both.end())
                both.push_back(wide);
        // Set after the first mask and left alone after the second, as it is then no longer 0. It
        // marks where the names of the second mask begin.
        if (!first)
            first = both.size();
    }
    std::sort(both.begin(), both.begin() + first);
    std::sort(both.begin() + first, both.end());
    EXPECT_EQ(zFindMediaFiles(zFromUTF8(media.dir.string()), L"*.wav/w*"), both);
}

// Gives the linking tests two homonyms of "huis" and a single "boom", with two sound attributes on
// Lemma and one image attribute on Sense. There is no video attribute, so a test can use that kind
// for a structure without targets or add one itself.
class MediaLinksTest : public EditingTest
{
protected:
    zcAttribute *sound1 = nullptr, *sound2 = nullptr, *picture = nullptr;
    zcEntry *huis1 = nullptr, *huis2 = nullptr, *boom = nullptr;

    void SetUp() override
    {
        EditingTest::SetUp();
        // The order of the two matters: variant 1 of a name goes to the sound attribute made
        // first, variant 2 to the second.
        sound1 = NewAttr(Elem(L"Lemma"), L"Sound");
        sound1->SetDefaultType(ATTRDEF_SOUNDFILE);
        sound2 = NewAttr(Elem(L"Lemma"), L"SoundSlow");
        sound2->SetDefaultType(ATTRDEF_SOUNDFILE);
        picture = NewAttr(Elem(L"Sense"), L"Picture");
        picture->SetDefaultType(ATTRDEF_IMAGEFILE);
        huis1 = Entry(en, L"huis");
        huis1->SetHomNum(1);
        huis2 = Entry(en, L"huis");
        huis2->SetHomNum(2);
        // Only the second "huis" gets a Sense, the element that carries the picture. An image for
        // the first one therefore has no node to go to.
        Child(huis2, ELEMID_SENSE);
        boom = Entry(en, L"boom");
        // Making the entries may leave marks on them and on the document. They are cleared last,
        // so a mark seen after a run comes from the linking.
        for (zcEntry* e : {huis1, huis2, boom})
            e->SetChanged(false, false);
        doc->ClearDirty();
    }
    std::wstring Value(zcNode* node, zcAttribute* attr) { return node->GetAttributeDisplayAsString(attr); }
};

TEST_F(MediaLinksTest, TheKindsTargetsAreItsAttributesInStructureOrder)
{
    const std::vector<zsMediaTarget> sounds = zMediaTargets(doc->GetDTD(), zeMediaKind::Sound);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].pAttribute, sound1);
    EXPECT_EQ(sounds[1].pAttribute, sound2);
    EXPECT_EQ(sounds[1].pElement, Elem(L"Lemma"));
    ASSERT_EQ(zMediaTargets(doc->GetDTD(), zeMediaKind::Image).size(), 1u);
    EXPECT_TRUE(zMediaTargets(doc->GetDTD(), zeMediaKind::Video).empty());
    // The file's name fits an entry, yet it is not even listed as unlinked: without a target
    // attribute the run stops before it looks at files or entries.
    zsMediaLinkRun none = zLinkMediaFiles(doc.get(), en, zeMediaKind::Video, {L"huis.mp4"}, kMediaNamePattern, L"");
    EXPECT_TRUE(none.aLinked.empty() && none.aUnlinked.empty() && none.aUnmatched.empty()) << "no target, no run";
}

TEST_F(MediaLinksTest, EachFileGoesToTheEntryAndAttributeItsNameGivesAndEveryDecisionIsReported)
{
    // The names cover each outcome: two files for "boom", one for each "huis", a second "boom"
    // that does not exist, a third attribute that does not exist, and a headword the section does
    // not have.
    const std::vector<std::wstring> files = {L"boom.mp3",     L"huis.wav",    L"huis_2^2.wav", L"boom_2.wav",
                                             L"huis_1^3.wav", L"zebra.wav",   L"sub/boom.wav"};
    const zsMediaLinkRun run = zLinkMediaFiles(doc.get(), en, zeMediaKind::Sound, files, kMediaNamePattern, L"");
    EXPECT_EQ(Value(huis1, sound1), L"huis.wav");
    EXPECT_EQ(Value(huis2, sound2), L"huis_2^2.wav") << "homonym 2, second attribute";
    EXPECT_EQ(Value(huis2, sound1), L"");
    // Both boom.mp3 and sub/boom.wav read as "boom", homonym 1, variant 1, so they meet in the
    // same attribute and the one later in the list stays.
    EXPECT_EQ(Value(boom, sound1), L"sub/boom.wav") << "a file in a sub-folder keeps its path; the later file wins";
    EXPECT_TRUE(huis1->HasChanged() && huis2->HasChanged() && boom->HasChanged());
    EXPECT_TRUE(doc->IsDirty());
    // All four headings are written even when a section is empty. The number in brackets tells the
    // homonyms of "huis" apart; "boom", which was given none, stands bare.
    EXPECT_EQ(zMediaLinkReport(run),
              L"SUCCESSFULLY LINKED ENTRIES:\n"
              L"boom\n"        // boom.mp3
              L"huis [1]\n"    // huis.wav
              L"huis [2]\n"    // huis_2^2.wav
              L"boom\n"        // sub/boom.wav: an entry given two files is there twice
              L"\nFILES THAT WERE NOT LINKED TO ENTRIES:\n"
              L"zebra.wav\n"
              L"\nENTRIES THAT WERE NOT MATCHED TO FILES:\n"
              L"\nFILES SKIPPED:\n"
              L"boom_2.wav: homonym 2 of \"boom\", which has 1 entries\n"
              L"huis_1^3.wav: variant 3, but the structure has 2 attributes of this kind\n");
}

TEST_F(MediaLinksTest, AMissingTargetNodeARefusedCheckOutAndAnUnmatchedEntryAreListed)
{
    UseDriver(true);
    // The link must ask for the entry before it changes it. With the refusal noted here, "boom"
    // has to come through the run untouched.
    gate.refused.insert(boom);
    // Gives "boom" a place for the picture, so the refused check-out is the only thing that can
    // stop its link.
    Child(boom, ELEMID_SENSE);
    const zsMediaLinkRun run = zLinkMediaFiles(doc.get(), en, zeMediaKind::Image,
                                               {L"boom.png", L"huis.png", L"huis_2.png"}, kMediaNamePattern, L"");
    EXPECT_EQ(Value(huis2->GetNthDescendantOfElementType(ELEMID_SENSE, 0), picture), L"huis_2.png");
    EXPECT_EQ(Value(boom->GetNthDescendantOfElementType(ELEMID_SENSE, 0), picture), L"");
    EXPECT_FALSE(boom->HasChanged());
    EXPECT_FALSE(huis1->HasChanged());
    // An entry counts as matched only when a file was really placed on it. "boom" and the first
    // "huis" were both named by a file, yet they stand among the unmatched, and the files that
    // named them are listed with the reason.
    EXPECT_EQ(zMediaLinkReport(run),
              L"SUCCESSFULLY LINKED ENTRIES:\n"
              L"huis [2]\n"
              L"\nFILES THAT WERE NOT LINKED TO ENTRIES:\n"
              L"\nENTRIES THAT WERE NOT MATCHED TO FILES:\n"
              L"boom\n"  // in section order
              L"huis [1]\n"
              L"\nFILES SKIPPED:\n"
              L"boom.png: the entry \"boom\" could not be checked out\n"
              L"huis.png: Could not find an instance of element type [Sense] on which to place image file "
              L"[huis.png]\n");
}

// A node that cannot take the value (here: made before its attribute type, so it has no slot for
// it) is not reported as linked.
// An attribute type added to the structure after the entries were made takes its link there too.
TEST_F(MediaLinksTest, AnAttributeAddedAfterTheEntriesWereMadeTakesItsLink)
{
    // Added after SetUp has made the entries. It is also the only video attribute, so variant 1 of
    // the name leads to it.
    zcAttribute* late = NewAttr(Elem(L"Sense"), L"Clip");
    late->SetDefaultType(ATTRDEF_VIDEOFILE);
    const zsMediaLinkRun run = zLinkMediaFiles(doc.get(), en, zeMediaKind::Video, {L"huis_2.mp4"}, kMediaNamePattern, L"");
    EXPECT_TRUE(run.aSkipped.empty());
    ASSERT_EQ(run.aLinked.size(), 1u);
    std::vector<zcNode*> senses;
    huis2->FindDescendantsOfElementType(ELEMID_SENSE, senses);
    // Still one Sense: the link uses the node that is there and does not make another.
    ASSERT_EQ(senses.size(), 1u);
    EXPECT_EQ(Value(senses[0], late), L"huis_2.mp4");
    EXPECT_TRUE(huis2->HasChanged());
}

// A picture linked from the media folder shows in the preview from there, as a sound does.
TEST_F(MediaLinksTest, ThePreviewTakesLinkedPicturesAndSoundsFromTheMediaFolder)
{
    // An absolute path, so the addresses expected below start with it whatever folder the document
    // has.
    doc->GetDictionary()->SetSoundPath(L"/srv/media");
    zcElement* entry = huis2->GetElement();
    // Both attributes are put on the entry's own element. What makes them media is the default
    // type, as their attribute type is plain text.
    const zcAttribute* pic = zAddAttribute(doc.get(), entry, L"Photo", ATTR_CDATA, ATTRDEF_IMAGEFILE, L"");
    const zcAttribute* snd = zAddAttribute(doc.get(), entry, L"Voice", ATTR_CDATA, ATTRDEF_SOUNDFILE, L"");
    ASSERT_TRUE(pic && snd);
    huis2->SetAttributeS(pic, L"huis.png");
    huis2->SetAttributeS(snd, L"huis.wav");
    std::string html;
    zcExportFormatted walk;
    Entry2HTML(html, huis2, zsFormatSettings(), nullptr, false, true, false, &walk);
    // The quote at the end of each text makes sure that the address stops after the file name.
    for (const char* url : {"/srv/media/huis.png\"", "/srv/media/huis.wav\""})
        EXPECT_NE(html.find(url), std::string::npos) << url << " in " << html;
}

TEST_F(MediaLinksTest, AQueryIsComparedWithTheNameExactlyAndWithCase)
{
    zcAttribute* pron = Elem(L"Lemma")->FindAttributeByName(L"Pronunciation");
    ASSERT_NE(pron, nullptr);
    boom->SetAttributeS(pron, L"bo\u0259m");
    huis2->SetAttributeS(pron, L"h\u0153ys");
    // With a query, the headword in the file name is held against the attribute's value. The
    // second name differs from its entry's value only in case and the third equals a headword
    // only, so neither finds an entry.
    const zsMediaLinkRun run = zLinkMediaFiles(doc.get(), en, zeMediaKind::Sound,
                                               {L"bo\u0259m.wav", L"H\u0152YS.wav", L"huis.wav"}, kMediaNamePattern,
                                               L"@Pronunciation");
    EXPECT_EQ(Value(boom, sound1), L"bo\u0259m.wav");
    EXPECT_EQ(Value(huis2, sound1), L"");
    EXPECT_EQ(Value(huis1, sound1), L"") << "the headword is not looked at";
    // Files without an entry are listed in the order they were given.
    EXPECT_EQ(run.aUnlinked, (std::vector<std::wstring>{L"H\u0152YS.wav", L"huis.wav"}));
}

// Many files in no order, looked up ahead of their edits: each must go where it would go alone.
// The expectation is worked out here file by file from the section's entries, with the pattern
// engine reading the names.
TEST_F(MediaLinksTest, ManyFilesInAnyOrderGoWhereEachNameSendsIt)
{
    const std::vector<std::wstring> lemmas = {L"\u03bb\u03cc\u03b3\u03bf\u03c2", L"\u4e2d\u6587", L"huis", L"boom",
                                              L"\u0434\u043e\u043c", L"a", L"een twee", L"\u05e9\u05dc\u05d5\u05dd"};
    // Each lemma gets k % 3 + 1 entries, so homonym numbers 1 to 3 exist for some headwords and
    // not for others. Rounds 1 and 2 put the round's number behind the lemma; round 0 uses it bare
    // and adds to the fixture's own "huis" and "boom".
    for (int round = 0; round < 3; ++round)
        for (size_t k = 0; k < lemmas.size(); ++k)
            for (int copies = 0; copies <= (int)(k % 3); ++copies)
                Entry(en, (lemmas[k] + (round ? std::to_wstring(round) : L"")).c_str());
    std::vector<std::wstring> stems;  // with the offered pattern, and with "-" before the numbers
    // One round more than there are entries for: the headwords ending in 3 are in no entry and
    // give the unlinked files.
    for (int round = 0; round < 4; ++round)
        for (const std::wstring& lemma : lemmas) {
            const std::wstring headword = lemma + (round ? std::to_wstring(round) : L"");
            stems.push_back(headword);
            for (int hom = 1; hom <= 4; ++hom)
                for (int variant = 0; variant <= 3; ++variant)
                    stems.push_back(headword + L"_" + std::to_wstring(hom) + (variant ? L"^" + std::to_wstring(variant) : L""));
        }
    stems.push_back(L"line\nbreak_2");  // read by the engine even with the offered pattern
    // The fixed seed gives the same order in every run with the same library, so a failure can be
    // repeated. The second pass goes on with the same generator and gets another order.
    std::mt19937 shuffle(7);
    const zcElement* lemmaElement = Elem(L"Lemma");
    struct Pass
    {
        std::wstring pattern;
        wchar_t separator;  // what stands for "_" in the stems
    };
    // The first pass uses the offered pattern and the second one of another form, so names are
    // matched to entries by both ways of reading them.
    for (const Pass& pass : {Pass{kMediaNamePattern, L'_'}, Pass{L"(.+)-([1-9][0-9]*)\\^?([1-9]*)", L'-'}}) {
        SCOPED_TRACE(zToUTF8(pass.pattern));
        // Both passes use the same entries. A value left by the first would look like a link made
        // by the second.
        for (int i = 0; i < en->GetNumEntries(); ++i)
            for (zcAttribute* attr : {sound1, sound2})
                en->GetEntry(i)->SetAttributeS(attr, L"");
        std::vector<std::wstring> files;
        for (size_t i = 0; i < stems.size(); ++i) {
            std::wstring stem = stems[i];
            // The lemmas hold no "_", so only the one before the numbers is replaced.
            std::replace(stem.begin(), stem.end(), L'_', pass.separator);
            // Spreads the files over two sub-folders and the top folder. The folder must not
            // affect which entry is found, but it must be in the stored value.
            files.push_back((i % 4 == 0 ? L"sub/" : i % 4 == 1 ? L"sub/deeper/" : L"") + stem + L".wav");
        }
        std::shuffle(files.begin(), files.end(), shuffle);

        // File by file: the entries of the headword in section order, the homonym's, the variant's
        // attribute; a later file replaces an earlier one's value.
        std::map<std::pair<zcEntry*, zcAttribute*>, std::wstring> values;
        // Keeps the entry's place in the section beside the path, as the two together give the
        // order in which links are listed.
        std::vector<std::pair<std::pair<std::wstring, int>, zcEntry*>> linked;  // (path, place), entry
        std::vector<std::wstring> unlinked, skipped;
        std::set<zcEntry*> given;
        const zcRegEx engine(pass.pattern);
        for (const std::wstring& path : files) {
            // For a path without "/" rfind gives npos, and npos + 1 is 0, so the whole path is
            // taken as the file name.
            const std::wstring fileName = path.substr(path.rfind(L'/') + 1);
            const zsMediaName name = zParseMediaFileName(fileName.substr(0, fileName.rfind(L'.')), &engine);
            std::vector<int> places;
            for (int i = 0; i < en->GetNumEntries(); ++i)
                if (en->GetEntry(i)->GetLemmaSignL() == name.sHeadword)
                    places.push_back(i);
            // The order of the tests decides the list: an unknown headword makes the file unlinked
            // whatever its numbers are, and only with a known one can a number that is too high
            // make it skipped.
            if (places.empty()) {
                unlinked.push_back(path);
            } else if (name.nHomonym > (int)places.size() || name.nVariant > 2) {
                skipped.push_back(path);
            } else {
                // Homonyms count from 1 in section order, so homonym 2 of places 5, 6, 7 is the
                // entry at 6. The homonym number stored in an entry plays no part.
                const int place = places[name.nHomonym - 1];
                zcEntry* entry = en->GetEntry(place);
                // Assigning through the map replaces the value of an earlier file, while linked
                // keeps both files.
                values[{entry, name.nVariant == 1 ? sound1 : sound2}] = path;
                linked.push_back({{path, place}, entry});
                given.insert(entry);
            }
        }
        // The run lists its links by path and not in the order given, so the expected links are
        // sorted the same way. The unlinked and skipped lists are left in the given order.
        std::stable_sort(linked.begin(), linked.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });

        const zsMediaLinkRun run = zLinkMediaFiles(doc.get(), en, zeMediaKind::Sound, files, pass.pattern, L"");
        // The sizes must agree before the loop uses the indexes of one list on the other.
        ASSERT_EQ(run.aLinked.size(), linked.size());
        for (size_t i = 0; i < linked.size(); ++i) {
            EXPECT_EQ(run.aLinked[i].first, linked[i].first.first) << i;
            EXPECT_EQ(run.aLinked[i].second, linked[i].second) << zToUTF8(linked[i].first.first);
        }
        EXPECT_EQ(run.aUnlinked, unlinked);
        std::vector<std::wstring> skippedPaths;
        for (const auto& [path, why] : run.aSkipped)
            skippedPaths.push_back(path);
        EXPECT_EQ(skippedPaths, skipped);
        std::vector<zcEntry*> unmatched;
        for (int i = 0; i < en->GetNumEntries(); ++i) {
            zcEntry* entry = en->GetEntry(i);
            // The sound attributes belong to Lemma, so their values can be read from the entry
            // itself only if that is its element.
            ASSERT_EQ(entry->GetElement(), lemmaElement);
            if (!given.count(entry))
                unmatched.push_back(entry);
            // Both attributes of every entry are read, also where nothing is expected, so a value
            // put in the wrong place is found.
            for (zcAttribute* attr : {sound1, sound2}) {
                const auto it = values.find({entry, attr});
                EXPECT_EQ(Value(entry, attr), it == values.end() ? L"" : it->second)
                    << zToUTF8(entry->GetLemmaSignL()) << " " << zToUTF8(attr->GetName());
            }
        }
        EXPECT_EQ(run.aUnmatched, unmatched);
        // These lower limits make sure that the shuffled files really reach all three outcomes and
        // that the comparisons above were not made on lists that are almost empty.
        EXPECT_GT(linked.size(), 100u);
        EXPECT_GT(skipped.size(), 50u);
        EXPECT_GT(unlinked.size(), 20u);
    }
}

// A file whose path an entry already holds leaves the entry unchanged; a short path (a shared
// text) and a long one (held as UTF-8) alike, and a different value is replaced.
TEST_F(MediaLinksTest, AnEntryAlreadyHoldingThePathStaysUnchanged)
{
    // The folder name grows to 120 Greek letters, each two bytes in UTF-8. The file name stays
    // "huis.wav", so the entry found is the same as for the short path.
    std::wstring longPath = L"sub/";
    for (int i = 0; i < 40; ++i)
        longPath += L"\u03bb\u03cc\u03b3";
    longPath += L"/huis.wav";
    for (const std::wstring& path : {std::wstring(L"huis.wav"), longPath}) {
        SCOPED_TRACE(zToUTF8(path));
        huis1->SetAttributeS(sound1, path.c_str());
        // Differs from the path by one letter at the end, so a comparison that stopped early would
        // wrongly take a value as already there.
        boom->SetAttributeS(sound1, (path + L"x").c_str());
        // Setting the values above counts as an edit, so the marks are cleared again in each
        // round.
        for (zcEntry* e : {huis1, huis2, boom})
            e->SetChanged(false, false);
        doc->ClearDirty();
        std::wstring boomPath = path;
        // Only the last "huis", the one in the file name, is replaced. The folders stay, so both
        // paths are of the same length and kind.
        boomPath.replace(boomPath.rfind(L"huis"), 4, L"boom");
        const zsMediaLinkRun run =
            zLinkMediaFiles(doc.get(), en, zeMediaKind::Sound, {path, boomPath}, kMediaNamePattern, L"");
        // Both files are reported as linked, also the one whose entry needed no edit: the list
        // tells where files belong, the change mark tells what was written.
        ASSERT_EQ(run.aLinked.size(), 2u);
        EXPECT_FALSE(huis1->HasChanged()) << "the value was already there";
        EXPECT_EQ(Value(huis1, sound1), path);
        EXPECT_TRUE(boom->HasChanged());
        EXPECT_EQ(Value(boom, sound1), boomPath);
    }
}

TEST(MediaLinkReportName, TheKindsWordStandsBeforeTheExtension)
{
    const std::wstring name = zMediaLinkReportName(zeMediaKind::Video);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // name begins with the words.
    EXPECT_EQ(name.rfind(L"AutoLinkFilesReport ", 0), 0u) << zToUTF8(name);
    // The twelve characters are a blank, "(VIDEO)" and ".txt".
    EXPECT_EQ(name.substr(name.size() - 12), L" (VIDEO).txt") << zToUTF8(name);
    // The time of the run is in the name and differs each time. Its width is fixed, so the length
    // is compared with that of a sample and the clock does not matter.
    EXPECT_EQ(name.size(), std::wstring(L"AutoLinkFilesReport 2026-12-20 08-00-00 (VIDEO).txt").size());
}

}  // namespace
