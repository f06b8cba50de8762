// The text-file encoding detection over real texts beside two independent guesses, Debian's
// uchardet (which reads the whole file) and file --mime-encoding (which judges its first 64 KiB;
// -L: the fixture's ".u8" names are links):
// every text of the Debian fixture and its extras, and a few made files with long plain starts.
// Where the three may differ, the table below says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Shared/corpus/corpus.h"
#include "Shared/text/textdetect.h"
#include "corpus/views/corpusconfigure.h"
#include "corpus/views/filestatistics.h"
#include "quendle/text/utf.h"
#include "tests/platform/envguard.h"

namespace fs = std::filesystem;

namespace {

std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[65536];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        if (pclose(p) != 0)
            out = "FAILED\n" + out;
    }
    return out;
}

std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

std::string ReadBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// "path: answer" lines of a tool run over many files, by path.
std::map<std::string, std::string> Answers(const std::string& out)
{
    std::map<std::string, std::string> answers;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const size_t colon = line.rfind(": ");
        if (colon == std::string::npos)
            continue;
        // file pads its answers into one column.
        const size_t start = line.find_first_not_of(' ', colon + 2);
        answers[line.substr(0, colon)] = start == std::string::npos ? "" : line.substr(start);
    }
    return answers;
}

// Where the first byte with the high bit set is; npos for none.
size_t FirstHighByte(const std::string& bytes)
{
    const auto it = std::find_if(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
    return it == bytes.end() ? std::string::npos : size_t(it - bytes.begin());
}

// How much file --mime-encoding judges.
constexpr size_t kFileWindow = 65536;
// How far our detection reads a plain start (see zDetectTextFileEncoding).
constexpr size_t kPlainReadLimit = 4 * 1024 * 1024;

std::string Lines(size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += "A plain line of the kind a long English text holds, ending here.\n";
    text.resize(bytes - 1);
    return text + "\n";
}

}  // namespace

TEST(EncodingGuess, TheFixtureTextsAgreeWithUchardetAndFileOrDifferForTheReasonsGiven)
{
    if (Shell("command -v uchardet file > /dev/null && echo yes") != "yes\n")
        GTEST_SKIP() << "uchardet or file missing (scripts/install-deps)";
    TempFolder tmp;
    const fs::path root = tmp.Path() / "debian";
    const std::string script = Quote(std::string(ZD_SOURCE_DIR) + "/tests/fixtures/corpus/make_debian_corpus.py");
    const std::string build = Shell("python3 " + script + " build " + Quote(root.string()) + " --text-only 2>&1") +
                              Shell("python3 " + script + " extras " + Quote(root.string()) + " 2>&1");
    std::vector<fs::path> files;
    for (const char* list : {"manifest.tsv", "extras.tsv"}) {
        std::istringstream in(ReadBytes(root / list));
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            std::string rel, encoding, kind;
            std::getline(fields, rel, '\t');
            std::getline(fields, encoding, '\t');
            std::getline(fields, kind, '\t');
            if (!rel.empty() && kind != "binary")
                files.push_back(root / rel);
        }
    }
    ASSERT_GT(files.size(), 400u) << build;
    // Made files: plain starts shorter and longer than file's window and our read limit.
    const std::string greek = "\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1\n";
    const std::pair<const char*, std::string> made[] = {
        {"greek-after-40k.txt", Lines(40 * 1024) + greek},
        {"greek-after-100k.txt", Lines(100 * 1024) + greek},
        {"greek-after-200k.txt", Lines(200 * 1024) + greek},
        {"plain-200k.txt", Lines(200 * 1024)},
        {"plain-5m.txt", Lines(5 * 1024 * 1024)},
        {"bom-utf8.txt", "\xEF\xBB\xBF" + greek},
    };
    for (const auto& [name, bytes] : made) {
        std::ofstream(tmp.Path() / name, std::ios::binary) << bytes;
        files.push_back(tmp.Path() / name);
    }
    std::string list;
    for (const fs::path& f : files)
        list += " " + Quote(f.string());
    const auto uchardet = Answers(Shell("uchardet" + list));
    const auto file = Answers(Shell("file -L --mime-encoding --" + list));

    std::map<std::wstring, int> seen;
    for (const fs::path& f : files) {
        const std::wstring ours = zDetectTextFileEncoding(zFromUTF8(f.string()));
        ++seen[ours];
        const std::string bytes = ReadBytes(f);
        const size_t high = FirstHighByte(bytes);
        const std::string u = uchardet.count(f.string()) ? uchardet.at(f.string()) : "(none)";
        const std::string m = file.count(f.string()) ? file.at(f.string()) : "(none)";
        const std::string what = f.string() + ": ours " + zToUTF8(ours) + ", uchardet " + u + ", file " + m;
        // file judges its first 64 KiB only: a later first high byte is past what it sees.
        const bool pastFilesWindow = high != std::string::npos && high >= kFileWindow;
        if (ours == L"unicode") {
            // uchardet 0.0.7 names no byte order; later versions do.
            EXPECT_TRUE(u == "UTF-16" || u == "UTF-16LE") << what;
            EXPECT_EQ(m, "utf-16le") << what;
        } else if (ours == L"unicodeFFFE") {
            EXPECT_TRUE(u == "UTF-16" || u == "UTF-16BE") << what;
            EXPECT_EQ(m, "utf-16be") << what;
        } else if (ours == L"us-ascii") {
            EXPECT_EQ(u, "ASCII") << what;
            EXPECT_EQ(m, "us-ascii") << what;
            EXPECT_EQ(high, std::string::npos) << what;
        } else if (ours == L"utf-8" && high == std::string::npos) {
            // Wholly plain and longer than our read limit: read as UTF-8, which reads it alike.
            EXPECT_GT(bytes.size(), kPlainReadLimit) << what;
            EXPECT_EQ(u, "ASCII") << what;
            EXPECT_EQ(m, "us-ascii") << what;
        } else if (ours == L"utf-8") {
            const zsUTF8Scan whole = zScanUTF8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
            if (whole.nFour > 0)
                EXPECT_NE(u, "ASCII") << what;  // uchardet 0.0.7 knows no four-byte sequence
            else if (whole.nTwo + whole.nThree <= 2)
                EXPECT_NE(u, "ASCII") << what;  // one or two letters are too little for its statistics
            else
                EXPECT_EQ(u, "UTF-8") << what;
            EXPECT_EQ(m, pastFilesWindow ? "us-ascii" : "utf-8") << what;
        } else if (bytes.empty()) {
            EXPECT_EQ(ours, L"") << what;  // nothing to judge: the caller's default applies
        } else {
            // Neither a mark nor well-formed UTF-8 where we judge: the others call it something
            // else too (a single-byte encoding), or, past file's window, plain.
            EXPECT_EQ(ours, L"") << what;
            EXPECT_EQ(std::set<std::string>({"ASCII", "UTF-8", "UTF-16", "UTF-16LE", "UTF-16BE"}).count(u), 0u)
                << what;
            EXPECT_TRUE(m == "iso-8859-1" || m == "unknown-8bit" || (m == "us-ascii" && pastFilesWindow)) << what;
        }
    }
    // Every kind is among them, so no branch above is empty.
    for (const wchar_t* kind : {L"unicode", L"unicodeFFFE", L"utf-8", L"us-ascii", L""})
        EXPECT_GT(seen[kind], 0) << zToUTF8(kind);
}

// One text per language and encoding, made from the Debian handbook by make_encoding_table.py:
// uchardet's answer, ours, and the language we find in the encoding we detect and, for a
// single-byte encoding the core reads, in the encoding the user chooses for it.
TEST(EncodingGuess, SeveralLanguagesAndEncodingsBesideUchardet)
{
    if (Shell("command -v uchardet > /dev/null && echo yes") != "yes\n")
        GTEST_SKIP() << "uchardet missing (scripts/install-deps)";
    TempFolder tmp;
    const std::string script = Quote(std::string(ZD_SOURCE_DIR) + "/tests/fixtures/corpus/make_encoding_table.py");
    const std::string made = Shell("python3 " + script + " " + Quote(tmp.Path().string()) + " 2>&1");
    if (made.rfind("FAILED", 0) == 0)
        GTEST_SKIP() << made;

    // We name the three Unicode forms by their marks, UTF-8 by its well-formed sequences and
    // plain text when no byte has the high bit set. Every other encoding is left to the caller's
    // default (""): the user chooses it in Select Language/Encoding. uchardet also guesses the
    // legacy encodings from letter statistics, and names no form for UTF-16 without its mark.
    struct Row
    {
        const char* file;
        const char* uchardet;
        const wchar_t* encoding;
        const wchar_t* language;
        const wchar_t* chosen = nullptr;         // the encoding a user would choose, when the core reads it
        const wchar_t* chosenLanguage = nullptr; // the language found read in it
    };
    const Row rows[] = {
        {"ja-JP.utf-8.txt", "UTF-8", L"utf-8", L"ja"},
        {"ja-JP.shift_jis.txt", "SHIFT_JIS", L"", L""},
        {"ja-JP.euc_jp.txt", "EUC-JP", L"", L""},
        {"zh-CN.gb18030.txt", "GB18030", L"", L""},
        // Without a mark neither names a form; NUL bytes make it no text for file either.
        {"zh-CN.utf-16-be.txt", "unknown", L"", L""},
        {"zh-TW.big5.txt", "BIG5", L"", L""},
        // uchardet names the superset Windows uses for Korean.
        {"ko-KR.euc_kr.txt", "UHC", L"", L""},
        {"ko-KR.utf-16-le.txt", "unknown", L"", L""},
        {"ru-RU.cp1251.txt", "WINDOWS-1251", L"", L""},
        {"ru-RU.koi8_r.txt", "KOI8-R", L"", L""},
        // Python's "utf-16" writes the little-endian mark; Cyrillic names no language here.
        {"ru-RU.utf-16.txt", "UTF-16", L"unicode", L""},
        {"el-GR.utf-8.txt", "UTF-8", L"utf-8", L"el"},
        {"el-GR.iso8859_7.txt", "ISO-8859-7", L"", L""},
        // The two share nearly every Greek letter; uchardet takes the older.
        {"el-GR.cp1253.txt", "ISO-8859-7", L"", L""},
        {"ar-MA.utf-8.txt", "UTF-8", L"utf-8", L"ar"},
        {"ar-MA.cp1256.txt", "WINDOWS-1256", L"", L""},
        // The mark is UTF-8's; uchardet names no mark.
        {"fa-IR.utf-8-sig.txt", "UTF-8", L"utf-8", L"fa"},
        {"he.utf-8.txt", "UTF-8", L"utf-8", L"he"},
        {"he.cp1255.txt", "WINDOWS-1255", L"", L"", L"windows-1255", L"he"},
        // windows-1255 holds every letter of ISO-8859-8 at the same place; uchardet names it.
        {"he.iso8859_8.txt", "WINDOWS-1255", L"", L"", L"windows-1255", L"he"},
        {"tr-TR.iso8859_9.txt", "ISO-8859-9", L"", L""},
        {"cs-CZ.iso8859_2.txt", "ISO-8859-2", L"", L""},
        {"de-DE.latin_1.txt", "ISO-8859-1", L"", L"", L"iso-8859-1", L""},
        {"fr-FR.cp1252.txt", "WINDOWS-1252", L"", L"", L"windows-1252", L""},
        {"en-US.ascii.txt", "ASCII", L"us-ascii", L""},
    };
    std::string list;
    for (const Row& row : rows)
        list += " " + Quote((tmp.Path() / row.file).string());
    const auto uchardet = Answers(Shell("uchardet" + list));
    std::printf("%-22s %-13s %-12s %-8s %s\n", "file", "uchardet", "ours", "language", "chosen: language");
    for (const Row& row : rows) {
        const fs::path path = tmp.Path() / row.file;
        ASSERT_GT(fs::file_size(path), 4000u) << row.file;
        const std::string u = uchardet.count(path.string()) ? uchardet.at(path.string()) : "(none)";
        const std::wstring encoding = zDetectTextFileEncoding(zFromUTF8(path.string()));
        const zsTextFileGuess guess = zGuessTextFile(zFromUTF8(path.string()), L"");
        const std::wstring chosen =
            row.chosen ? zDetectTextFileLanguage(zFromUTF8(path.string()), row.chosen) : std::wstring();
        std::printf("%-22s %-13s %-12s %-8s %s\n", row.file, u.c_str(), zToUTF8(encoding).c_str(),
                    zToUTF8(guess.sLanguage).c_str(),
                    row.chosen ? (zToUTF8(row.chosen) + ": " + zToUTF8(chosen)).c_str() : "");
        EXPECT_EQ(u, row.uchardet) << row.file;
        EXPECT_EQ(encoding, row.encoding) << row.file;
        EXPECT_EQ(guess.sEncoding, row.encoding) << row.file;
        EXPECT_EQ(guess.sLanguage, row.language) << row.file;
        if (row.chosen) {
            EXPECT_EQ(chosen, row.chosenLanguage) << row.file;
        }
    }
}

// The folder import lists its texts before it detects their encodings, and the texts list asks
// for each one's figures as it is listed: the figures measured with the encoding a text has then
// (none) must be those of the encoding detected after, or the list would show wrong counts. Over
// every answer the detection gives: both marks of UTF-16, UTF-8 with and without mark, a plain
// head before a UTF-8 tail, plain text, and legacy encodings left to the default.
TEST(EncodingGuess, FiguresAskedForBeforeDetectionAreThoseOfTheDetectedEncoding)
{
    TempFolder tmp;
    const fs::path folder = tmp.Path() / "texts";
    const std::string script = Quote(std::string(ZD_SOURCE_DIR) + "/tests/fixtures/corpus/make_encoding_table.py");
    const std::string made = Shell("python3 " + script + " " + Quote(folder.string()) + " 2>&1");
    if (made.rfind("FAILED", 0) == 0)
        GTEST_SKIP() << made;
    const std::string greek = "\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 \xCF\x84\xCE\xBF\xCF\x85\n";
    std::ofstream(folder / "greek-after-40k.txt", std::ios::binary) << Lines(40 * 1024) + greek;
    std::string be = "\xFE\xFF";
    for (const char c : std::string("Plain words, then \x03\xBA\x03\xB1\x03\xBB\x03\xAE.\n", 38))
        be += c;
    std::ofstream(folder / "mark-utf16be.txt", std::ios::binary) << be;

    CCorpus corpus(nullptr, 0, L"import", true);
    std::vector<std::pair<zHANDLE, zsStatsRequest>> asked;
    corpus.m_SigTextAdded.Connect([&](zHANDLE h) {
        zsStatsRequest request;
        if (const CText* text = corpus.GetTextByTextHandle(h); text && zGetStatsRequest(*text, request))
            asked.emplace_back(h, request);
    });
    std::vector<CText*> added;
    std::wstring password;
    corpus.AddTexts(&added, zFromUTF8(folder.string()), L"*.txt", false, password, false);
    ASSERT_EQ(added.size(), asked.size());
    ASSERT_GT(added.size(), 20u);
    std::set<std::wstring> detected;
    for (const CText* text : added)
        corpus.DetectTextEncodingLanguageAndDirection(corpus.GetTextIndex(text));
    for (const auto& [handle, early] : asked) {
        const CText* text = corpus.GetTextByTextHandle(handle);
        ASSERT_NE(text, nullptr);
        detected.insert(text->GetEncoding());
        zsStatsRequest late;
        ASSERT_TRUE(zGetStatsRequest(*text, late));
        zsCachedStats before, after;
        bool binary = false;
        zMeasureTextFile(early.sFilename, early.sEncoding, before, binary);
        zMeasureTextFile(late.sFilename, late.sEncoding, after, binary);
        EXPECT_TRUE(before == after) << zToUTF8(late.sFilename) << " (" << zToUTF8(late.sEncoding) << "): characters "
                                     << before.counts[3] << " against " << after.counts[3];
    }
    for (const wchar_t* kind : {L"unicode", L"unicodeFFFE", L"utf-8", L"us-ascii", L""})
        EXPECT_EQ(detected.count(kind), 1u) << zToUTF8(kind);
}

// The folder import detects its texts side by side: the changes, their signals in order and the
// texts' encodings, languages and directions must be those of detecting one text after the other,
// also when a handler of one text's change removes a later text or gives one an encoding (that
// text is then read in that encoding, as one after the other would read it).
TEST(EncodingGuess, TextsDetectedSideBySideChangeWhatOneAfterTheOtherChanges)
{
    TempFolder tmp;
    const fs::path table = tmp.Path() / "table";
    const std::string script = Quote(std::string(ZD_SOURCE_DIR) + "/tests/fixtures/corpus/make_encoding_table.py");
    const std::string made = Shell("python3 " + script + " " + Quote(table.string()) + " 2>&1");
    if (made.rfind("FAILED", 0) == 0)
        GTEST_SKIP() << made;
    // Many more files than threads, of very different lengths, so that they are done out of order.
    const std::string greek = "\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1\n";
    std::vector<fs::path> files;
    for (int copy = 0; copy < 4; ++copy) {
        const fs::path folder = tmp.Path() / ("copy" + std::to_string(copy));
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(table))
            fs::copy_file(entry.path(), folder / entry.path().filename());
        std::ofstream(folder / "greek-after-40k.txt", std::ios::binary) << Lines(40 * 1024) + greek;
        // Longer than the plain read-on in the first copy only.
        std::ofstream(folder / "plain-long.txt", std::ios::binary) << Lines(size_t(5 - copy) * 1024 * 1024);
        std::ofstream(folder / "bom-utf8.txt", std::ios::binary) << "\xEF\xBB\xBF" + greek;
        std::ofstream(folder / "empty.txt", std::ios::binary);
        std::string be = "\xFE\xFF";
        for (const char c : std::string("Plain words, then \x03\xBA\x03\xB1\x03\xBB\x03\xAE.\n", 38))
            be += c;
        std::ofstream(folder / "mark-utf16be.txt", std::ios::binary) << be;
        std::vector<fs::path> sorted;
        for (const auto& entry : fs::directory_iterator(folder))
            sorted.push_back(entry.path());
        std::sort(sorted.begin(), sorted.end());
        files.insert(files.end(), sorted.begin(), sorted.end());
    }
    files.push_back(tmp.Path() / "missing.txt");
    ASSERT_GT(files.size(), 100u);

    struct Outcome
    {
        std::vector<std::string> events;  // "file kind" in the order raised
        std::vector<std::string> texts;   // "file encoding language rtl" of every text left
    };
    // handlers: whether the change handler removes and re-encodes later texts.
    const auto detect = [&](bool sideBySide, bool handlers) {
        Outcome out;
        CCorpus corpus(nullptr, 0, L"import", true);
        std::vector<zHANDLE> handles;
        for (const fs::path& p : files) {
            CText* text = corpus.AddText(zFromUTF8(p.string()), L"", L"", false);
            EXPECT_NE(text, nullptr) << p;
            if (text)
                handles.push_back(text->GetHandle());
        }
        bool removed = false, encoded = false;
        corpus.m_SigTextChanged.Connect([&](int index, int kind) {
            const CText* text = corpus.GetText(size_t(index));
            ASSERT_NE(text, nullptr);
            const std::string name = zToUTF8(text->GetFilename());
            out.events.push_back(name + " " + std::to_string(kind));
            if (!handlers)
                return;
            // The first language change removes the text after it; the first encoding change in
            // the second copy gives the third copy's Hebrew windows-1255 text its encoding.
            if (kind == zTEXT_CHANGED_LANGUAGE && !removed) {
                removed = true;
                corpus.RemoveTextByIndex(index + 1);
            }
            if (kind == zTEXT_CHANGED_ENCODING && !encoded && name.find("/copy1/") != std::string::npos) {
                encoded = true;
                for (size_t i = 0; i < corpus.GetNumTexts(); ++i)
                    if (zToUTF8(corpus.GetText(i)->GetFilename()).find("/copy2/he.cp1255.txt") != std::string::npos)
                        corpus.GetText(i)->SetEncoding(L"windows-1255");
            }
        });
        if (sideBySide) {
            size_t last = 0;
            corpus.DetectTextsEncodingLanguageAndDirection(handles, [&](size_t done, const CText&) {
                EXPECT_GT(done, last);
                last = done;
            });
            EXPECT_EQ(last, handles.size());  // the last text is never the one removed
        } else {
            for (const zHANDLE h : handles)
                if (const CText* text = corpus.GetTextByTextHandle(h))
                    corpus.DetectTextEncodingLanguageAndDirection(corpus.GetTextIndex(text));
        }
        EXPECT_EQ(removed, handlers);
        EXPECT_EQ(encoded, handlers);
        for (size_t i = 0; i < corpus.GetNumTexts(); ++i) {
            const CText* text = corpus.GetText(i);
            out.texts.push_back(zToUTF8(text->GetFilename()) + " " + zToUTF8(text->GetEncoding()) + " " +
                                zToUTF8(text->GetLanguage()) + (text->IsRTL() ? " rtl" : ""));
        }
        return out;
    };
    for (const bool handlers : {false, true}) {
        const Outcome one = detect(false, handlers), side = detect(true, handlers);
        EXPECT_EQ(side.events, one.events) << "handlers " << handlers;
        EXPECT_EQ(side.texts, one.texts) << "handlers " << handlers;
        // What the table holds was detected at all: marks, UTF-8, plain text, a chosen encoding.
        const std::string all = [&] {
            std::string s;
            for (const std::string& t : one.texts)
                s += t + "\n";
            return s;
        }();
        for (const char* expected :
             {"/copy3/ru-RU.utf-16.txt unicode \n", "/copy0/mark-utf16be.txt unicodeFFFE \n",
              "/copy1/greek-after-40k.txt utf-8 \n", "/copy0/plain-long.txt utf-8 \n",
              "/copy3/plain-long.txt us-ascii \n", "/copy0/he.utf-8.txt utf-8 he rtl\n", "/copy2/empty.txt  \n"})
            EXPECT_NE(all.find(expected), std::string::npos) << expected << " in\n" << all;
        if (handlers) {
            EXPECT_NE(all.find("/copy2/he.cp1255.txt windows-1255 he rtl\n"), std::string::npos) << all;
            EXPECT_LT(one.texts.size(), files.size());
        }
    }
}
