// The corpus object: adding and removing texts, stored paths, signals, detection, folders.
#include "corpus_env.h"

#include <unistd.h>

#include <functional>

#include "quendle/text/encryptedfile.h"
#include "quendle/text/serialise.h"
#include "quendle/text/stream.h"

namespace fs = std::filesystem;

namespace {

// Runs CCorpus against real files that Write puts under m_app and m_data, and checks what ends up
// in its list, in which order, under which stored path and with which signals. The tests on Corpus
// add texts one by one with AddText, while those on AddTexts build a folder tree in SetUp and let
// the corpus walk it. Each corpus is built without a document, so it starts empty and its state
// lasts only as long as the object. Handlers capture locals of the test by reference, so what a
// removal handler writes to has to be declared before the corpus.
class Corpus : public CorpusEnvTest
{
};

} // namespace

TEST_F(Corpus, TheSamePathIsAddedOnceButAnotherLetterCaseIsAnotherText)
{
    const auto p = Write(m_data / "Text.txt", "x\n");
    // Needs a file system that tells letter case apart; on another one this would overwrite the
    // first file instead of making a second.
    Write(m_data / "text.txt", "y\n");
    CCorpus corpus(nullptr, 0, L"c");
    CText* first = corpus.AddText(W(p), L"T", L"", false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(corpus.AddText(W(p), L"again", L"", false), nullptr);
    // Spelled data/sub/../Text.txt, which is the file of p once the ".." is folded. Comparing the
    // raw strings would let it in as a second text.
    EXPECT_EQ(corpus.AddText(W(m_data / "sub" / ".." / "Text.txt"), L"again", L"", false), nullptr)
        << "the same file by another spelling";
    CText* other = corpus.AddText(W(m_data / "text.txt"), L"t", L"", false);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(corpus.GetNumTexts(), 2u);
    // Handle 0 is kept free, so it can stand for "no text".
    EXPECT_NE(first->GetHandle(), 0u);
    EXPECT_NE(first->GetHandle(), other->GetHandle());
    EXPECT_EQ(corpus.GetTextByTextHandle(other->GetHandle()), other);
    EXPECT_EQ(corpus.GetTextIndex(other), 1);
    EXPECT_TRUE(corpus.HasText(first));
    // Two texts have the indexes 0 and 1, so 2 is the first one past the end and gives null.
    EXPECT_EQ(corpus.GetText(2), nullptr);
    // An index below or past the list is ignored: the count below is still 2.
    corpus.RemoveTextByIndex(-1);
    corpus.RemoveTextByIndex(2);
    EXPECT_EQ(corpus.GetNumTexts(), 2u);
}

TEST_F(Corpus, ARemovedPathCanBeAddedAgainAndEmptyingKeepsNone)
{
    std::vector<zHANDLE> removed;  // outlives the corpus, whose end signals its texts' removal too
    CCorpus corpus(nullptr, 0, L"c");
    // None of these files exists. AddText takes the path all the same, so a text can be listed
    // before or without its file.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(corpus.AddText(L"/nowhere/t" + std::to_wstring(i) + L".txt", L"t", L"", false), nullptr);
    // Leaves t0 and t2 at 0 and 1, so t1 comes back at the end, at index 2, and not in its old
    // place.
    corpus.RemoveTextByIndex(1);
    EXPECT_EQ(corpus.AddText(L"/nowhere/t0.txt", L"again", L"", false), nullptr);
    ASSERT_NE(corpus.AddText(L"/nowhere/t1.txt", L"back", L"", false), nullptr);
    EXPECT_EQ(corpus.GetText(2)->GetName(), L"back");
    // Connected only now, so the removal of t1 above is not recorded and exactly the three
    // removals by Destroy are counted.
    corpus.m_SigTextRemoved.Connect([&](zHANDLE h) { removed.push_back(h); });
    const zHANDLE last = corpus.GetText(2)->GetHandle();
    corpus.Destroy();
    EXPECT_EQ(corpus.GetNumTexts(), 0u);
    ASSERT_EQ(removed.size(), 3u);
    // Destroy works from the end of the list: the text at index 2 is signalled first.
    EXPECT_EQ(removed.front(), last);
    // Each path would be refused as a duplicate if Destroy emptied the list but kept the record of
    // paths in use.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(corpus.AddText(L"/nowhere/t" + std::to_wstring(i) + L".txt", L"t", L"", false), nullptr);
}

// A text's place follows every removal and addition: removals at the end, in the middle and at
// the front, additions after each, and the place asked for inside the removal signal (the text
// is still listed there), as the texts list asks it.
TEST_F(Corpus, ATextsPlaceFollowsRemovalsAndAdditions)
{
    struct Step
    {
        int remove;  ///< index to remove, -1 for none
        int add;     ///< texts to add after it
    };
    // Each case starts with five texts, and an index has to fit the length reached by then. The
    // first goes 5, 4, then 3 and 4, then 6; the last goes 5, 4, 3, then 2 and 5, 4, then 3 and 4.
    const std::vector<std::vector<Step>> cases = {
        {{4, 0}, {3, 1}, {-1, 2}},
        {{2, 0}, {-1, 1}, {0, 0}, {1, 2}},
        {{0, 0}, {0, 0}, {0, 3}, {4, 0}, {1, 1}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        std::vector<int> placeInSignal;  // outlives the corpus, whose end signals its removals too
        CCorpus corpus(nullptr, 0, L"c");
        // A plain vector that goes through the same removals and additions as the corpus, so its
        // index for a text is the right answer.
        std::vector<CText*> expected;
        // Counts on through the whole case, so no path comes twice. A repeated one could be
        // refused, and a null would land in expected.
        int next = 0;
        const auto add = [&](int n) {
            for (int i = 0; i < n; ++i)
                expected.push_back(corpus.AddText(L"/nowhere/p" + std::to_wstring(next++) + L".txt", L"t", L"", false));
        };
        add(5);
        // Turns the handle back into a text and then into a place while the removal is under way.
        // A text already unlisted would give -1 here instead of its old index.
        corpus.m_SigTextRemoved.Connect([&](zHANDLE h) {
            placeInSignal.push_back(corpus.GetTextIndex(corpus.GetTextByTextHandle(h)));
        });
        for (const Step& step : cases[c]) {
            if (step.remove >= 0) {
                const CText* gone = expected[size_t(step.remove)];
                corpus.RemoveTextByIndex(step.remove);
                expected.erase(expected.begin() + step.remove);
                EXPECT_EQ(placeInSignal.back(), step.remove) << "case " << c;
                // Asked before add() runs: a new text could be given the same address if the old
                // one was freed, and would then be found.
                EXPECT_EQ(corpus.GetTextIndex(gone), -1) << "case " << c;
            }
            add(step.add);
            ASSERT_EQ(corpus.GetNumTexts(), expected.size()) << "case " << c;
            // Checks every text and not just the neighbours of the change, because a removal at
            // index i shifts all texts behind it by one.
            for (size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(corpus.GetTextIndex(expected[i]), int(i)) << "case " << c << ", text " << i;
        }
        EXPECT_EQ(corpus.GetTextIndex(nullptr), -1);
    }
}

TEST_F(Corpus, PathsAreStoredRelativeOnlyInsideTheProgramFolder)
{
    Write(m_app / "texts" / "in.txt", "x");
    const auto out = Write(m_data / "out.txt", "x");
    const std::string cwd = fs::current_path().string();
    // The working folder belongs to the whole process. It is moved here so that the bare name
    // "out.txt" can be found through it, and is put back before the corpus below is used.
    fs::current_path(m_data);
    struct Case { std::wstring given, stored; };
    const std::vector<Case> cases = {
        {W(m_app / "texts" / "in.txt"), L"texts/in.txt"},
        {W(m_app / "texts" / "." / "x" / ".." / "in.txt"), L"texts/in.txt"},
        {L"texts/in.txt", L"texts/in.txt"},          // found under the program folder
        {L"out.txt", W(out)},                         // found under the current folder: absolute
        {W(m_data / ".." / "data" / "out.txt"), W(out)},
        {L"missing/nowhere.txt", L"missing/nowhere.txt"},  // names no file: as given
        {W(m_data / "gone.txt"), W(m_data / "gone.txt")},
    };
    // StorePath is static and depends on the program folder, the working folder and the files
    // present, so this loop has to run while m_data is current.
    for (const Case& c : cases)
        EXPECT_EQ(CCorpus::StorePath(c.given), c.stored) << zToUTF8(c.given);
    fs::current_path(cwd);
    // A stored relative path opens whatever the current folder.
    CCorpus corpus(nullptr, 0, L"c");
    // Given as an absolute path but stored as texts/in.txt, like the first case above. The read
    // below works only if that name is resolved against the program folder.
    CText* t = corpus.AddText(W(m_app / "texts" / "in.txt"), L"in", L"", false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ReadAll(corpus, t->GetHandle()), (std::vector<std::string>{"x"}));
}

TEST_F(Corpus, SignalsCarryTheHandleAndRemovalRaisesWhileTheTextIsStillThere)
{
    std::vector<zHANDLE> added, removed;
    std::vector<bool> stillThere;
    CCorpus corpus(nullptr, 0, L"c");
    corpus.m_SigTextAdded.Connect([&](zHANDLE h) { added.push_back(h); });
    corpus.m_SigTextRemoved.Connect([&](zHANDLE h) {
        removed.push_back(h);
        // The handler looks the text up by its handle, so a signal raised after the unlisting
        // would record false.
        stillThere.push_back(corpus.GetTextByTextHandle(h) != nullptr);
    });
    CText* a = corpus.AddText(W(Write(m_data / "a.txt", "a")), L"a", L"", false);
    CText* b = corpus.AddText(W(Write(m_data / "b.txt", "b")), L"b", L"", false);
    // Taken while both texts are listed, since the pointers are not to be followed once the texts
    // are removed.
    const zHANDLE ha = a->GetHandle(), hb = b->GetHandle();
    EXPECT_EQ(added, (std::vector<zHANDLE>{ha, hb}));
    corpus.RemoveTextByText(a);
    EXPECT_EQ(corpus.GetTextByTextHandle(ha), nullptr);
    // Only b is left by now, so its handle follows that of a in removed: one from
    // RemoveTextByText, one from Destroy.
    corpus.Destroy();
    EXPECT_EQ(removed, (std::vector<zHANDLE>{ha, hb}));
    EXPECT_EQ(stillThere, (std::vector<bool>{true, true}));
    EXPECT_EQ(corpus.GetNumTexts(), 0u);
    // Handles are never given again.
    CText* c = corpus.AddText(W(m_data / "a.txt"), L"a", L"", false);
    EXPECT_NE(c->GetHandle(), ha);
    EXPECT_NE(c->GetHandle(), hb);
}

TEST_F(Corpus, DetectionStoresWhatChangedAndRaisesItsKinds)
{
    // The two calls one after the other, and the one call that opens the file once.
    const std::pair<const char*, std::function<void(CCorpus&, int)>> ways[] = {
        {"two calls",
         [](CCorpus& c, int i) {
             c.DetectTextEncoding(i);
             c.DetectTextLanguageAndDirection(i);
         }},
        {"one call", [](CCorpus& c, int i) { c.DetectTextEncodingLanguageAndDirection(i); }},
    };
    std::string arabic;
    for (int i = 0; i < 50; ++i)
        arabic += "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9 ";
    const std::wstring plain = W(Write(m_data / "plain.txt", "just ascii\n"));
    const std::wstring ar = W(Write(m_data / "ar.txt", arabic));
    for (const auto& [name, detect] : ways) {
        SCOPED_TRACE(name);
        std::vector<std::pair<int, int>> changes;
        CCorpus corpus(nullptr, 0, L"c");
        // Records (index, kind) pairs. Kind 0 is the encoding, 1 the language and 2 the direction.
        corpus.m_SigTextChanged.Connect([&](int index, int kind) { changes.emplace_back(index, kind); });
        corpus.AddText(plain, L"p", L"", false);
        corpus.AddText(ar, L"ar", L"", false);
        detect(corpus, 1);
        EXPECT_EQ(corpus.GetText(1)->GetEncoding(), L"utf-8");
        EXPECT_EQ(corpus.GetText(1)->GetLanguage(), L"ar");
        EXPECT_TRUE(corpus.GetText(1)->IsRTL());
        // The order counts too: encoding, then language, then direction, each raised once because
        // each differs from what AddText left.
        EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {1, 2}}));
        changes.clear();
        detect(corpus, 1);
        EXPECT_TRUE(changes.empty()) << "nothing changed, nothing raised";
        // A text marked right to left whose language gives none is set back.
        corpus.GetText(0)->SetRTL(true);
        detect(corpus, 0);
        EXPECT_EQ(corpus.GetText(0)->GetEncoding(), L"us-ascii");
        EXPECT_FALSE(corpus.GetText(0)->IsRTL());
        // There is no {0, 1}, because the language found for the ASCII text is the one it already
        // had. The direction is raised as it goes back from true to false.
        EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{0, 0}, {0, 2}}));
        changes.clear();
        // With two texts, 7 and -1 both lie outside the list; detection returns without a signal.
        detect(corpus, 7);
        detect(corpus, -1);
        EXPECT_TRUE(changes.empty());
        // A handler of the encoding's change that removes the text leaves nothing to detect.
        corpus.GetText(1)->SetEncoding(L"windows-1252");
        corpus.m_SigTextChanged.Connect([&](int index, int kind) {
            if (kind == zTEXT_CHANGED_ENCODING)
                corpus.RemoveTextByIndex(index);
        });
        // The text is gone once the encoding is signalled, so only {1, 0} may appear. In the
        // two-call way the second call gets an index past the end; the single call has to notice
        // the removal by itself after raising the signal.
        detect(corpus, 1);
        EXPECT_EQ(corpus.GetNumTexts(), 1u);
        EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{1, 0}}));
    }
}

namespace {

// A folder tree: top/a.txt, top/b.zecrypt, top/c.txt, top/sub/d.txt, top/.hidden/e.txt,
// top/loop -> top.
class AddTexts : public CorpusEnvTest
{
protected:
    void SetUp() override
    {
        CorpusEnvTest::SetUp();
        m_top = m_data / "top";
        Write(m_top / "a.txt", "a\n");
        Write(m_top / "c.txt", "c\n");
        Write(m_top / "sub" / "d.txt", "d\n");
        Write(m_top / ".hidden" / "e.txt", "e\n");
        // Lies beside top and not in it, so the walks over top never meet the unencrypted copy.
        const auto plain = Write(m_data / "b-plain.txt", "secret text\n");
        ASSERT_TRUE(zEncryptFile(W(plain), W(m_top / "b.zecrypt"), L"right", nullptr, zENCRYPTED_FILE_MIN_ITERATIONS));
        // The link points to the folder that holds it. A walk that followed links would go through
        // top/loop/loop without end.
        fs::create_directory_symlink(m_top, m_top / "loop");
    }
    // Gives the names in list order, so comparing the result checks the order of adding as well as
    // which files came in.
    std::vector<std::wstring> Names(CCorpus& corpus)
    {
        std::vector<std::wstring> names;
        for (size_t i = 0; i < corpus.GetNumTexts(); ++i)
            names.push_back(corpus.GetText(i)->GetName());
        return names;
    }
    fs::path m_top;
};

} // namespace

TEST_F(AddTexts, ACancelEndsTheCallBeforeTheNextFileKeepingWhatWasAdded)
{
    // Asked before each file, also in subfolders: cancelling at the third question keeps two.
    const struct
    {
        int cancelAt;
        std::vector<std::wstring> names;
    } cases[] = {
        {1, {}},
        {2, {L"a.txt"}},
        {3, {L"a.txt", L"c.txt"}},
        {100, {L"a.txt", L"c.txt", L"d.txt"}},
    };
    for (const auto& c : cases) {
        CCorpus corpus(nullptr, 0, L"c");
        int asked = 0;
        // Returns true from question number cancelAt on. With 1 it stops before a.txt and nothing
        // is added; 100 is never reached, as only three files match.
        corpus.SetAddTextsCancelCheck([&] { return ++asked >= c.cancelAt; });
        std::vector<CText*> out;
        std::wstring password;
        corpus.AddTexts(&out, W(m_top), L"*.txt", true, password, true);
        EXPECT_EQ(Names(corpus), c.names) << c.cancelAt;
        EXPECT_EQ(out.size(), c.names.size()) << c.cancelAt;
        // Cleared, the check stops nothing more.
        corpus.SetAddTextsCancelCheck(nullptr);
        // Goes over the whole tree again. Texts already listed are refused and the others added,
        // so each case ends with three: after cancelAt 2, for example, c.txt and d.txt come in.
        corpus.AddTexts(&out, W(m_top), L"*.txt", true, password, true);
        EXPECT_EQ(corpus.GetNumTexts(), 3u) << c.cancelAt;
    }
}

TEST_F(AddTexts, AnEmptyPasswordAnswerEndsTheCallKeepingTheFilesBefore)
{
    CCorpus corpus(nullptr, 0, L"c");
    int asked = 0;
    // The first callback supplies the password, the second tells that one was wrong. An empty
    // answer counts as giving up, not as a wrong password.
    corpus.SetAddTextsCallbacks([&] { ++asked; return std::wstring(); }, [] {});
    std::vector<CText*> out;
    std::wstring password;
    // The walk meets a.txt, then b.zecrypt, which asks. The empty answer ends it there, so c.txt
    // and d.txt are not reached.
    corpus.AddTexts(&out, W(m_top), L"*", true, password, true);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Names(corpus), (std::vector<std::wstring>{L"a.txt"}));
    EXPECT_EQ(out.size(), 1u);
}

TEST_F(AddTexts, AWrongPasswordIsToldOnceAndItsTextRemovedTheRestAdded)
{
    // A second file that cannot be opened, met after b.zecrypt, so that two failures stand against
    // one message.
    Write(m_top / "sub" / "f.zecrypt", "not even encrypted");
    CCorpus corpus(nullptr, 0, L"c");
    int told = 0;
    corpus.SetAddTextsCallbacks([] { return std::wstring(L"wrong"); }, [&] { ++told; });
    std::vector<CText*> out;
    std::wstring password;
    corpus.AddTexts(&out, W(m_top), L"*", true, password, true);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(password, L"wrong") << "the answer is written back";
    EXPECT_EQ(Names(corpus), (std::vector<std::wstring>{L"a.txt", L"c.txt", L"d.txt"}))
        << "sorted, the hidden folder and the folder link skipped, encrypted texts that do not open removed";
    EXPECT_EQ(out.size(), 3u);
}

TEST_F(AddTexts, TheRightPasswordAddsTheEncryptedTextAndItReadsBack)
{
    CCorpus corpus(nullptr, 0, L"c");
    // The message callback fails the test, so a right password has to pass without it.
    corpus.SetAddTextsCallbacks([] { return std::wstring(L"right"); }, [] { ADD_FAILURE() << "no message"; });
    std::wstring password;
    corpus.AddTexts(nullptr, W(m_top), L"*.zecrypt", false, password, true);
    ASSERT_EQ(Names(corpus), (std::vector<std::wstring>{L"b.zecrypt"}));
    EXPECT_EQ(ReadAll(corpus, corpus.GetText(0)->GetHandle()), (std::vector<std::string>{"secret text"}));
    // Another corpus (the next session) finds the password in this user's secret store, the block
    // holds none.
    CCorpus next(nullptr, 0, L"next");
    zcMemoryInStream in(corpus.BuildBlocks());
    ASSERT_TRUE(next.ReadBlocks(in));
    // Str_WriteString puts a four-byte length before the characters. Cutting it off leaves the
    // bare characters, which are found even inside a longer string.
    zcMemoryOutStream secret;
    Str_WriteString(secret, L"right");
    EXPECT_EQ(corpus.BuildBlocks().find(secret.GetString().substr(4)), std::string::npos);
    // The block carries no password and next was given none, so this read depends on the one kept
    // for the user.
    EXPECT_EQ(ReadAll(next, next.GetText(0)->GetHandle()), (std::vector<std::string>{"secret text"}));
}

TEST_F(AddTexts, WithoutCallbacksAnEncryptedFileWithAnUnknownPasswordEndsTheCall)
{
    CCorpus corpus(nullptr, 0, L"c");
    std::wstring password;
    corpus.AddTexts(nullptr, W(m_top), L"*.txt", true, password, false);
    EXPECT_EQ(Names(corpus), (std::vector<std::wstring>{L"a.txt", L"c.txt", L"d.txt"})) << "no encrypted file met";
    // a.txt is already listed and refused; then b.zecrypt needs a password, none is known and
    // there is no callback to ask. The call ends with the count still at 3.
    corpus.AddTexts(nullptr, W(m_top), L"*", false, password, false);
    EXPECT_EQ(corpus.GetNumTexts(), 3u);
}

TEST_F(AddTexts, AFileNameThatIsNotUTF8IsSkippedAndTheRestAdded)
{
    // A lone 0xE9 opens a three-byte UTF-8 sequence, but "." cannot continue it, so the name does
    // not decode.
    const fs::path odd = m_top / "sub" / "caf\xE9.txt";
    Write(odd, "latin\n");
    CCorpus corpus(nullptr, 0, L"c");
    std::wstring password;
    corpus.AddTexts(nullptr, W(m_top / "sub"), L"*.txt", false, password, false);
    ASSERT_EQ(corpus.GetNumTexts(), 1u);
    EXPECT_EQ(corpus.GetText(0)->GetName(), L"d.txt");
}
