/*
 * Checks the calculations behind image conversion and H.265 encoding with invented measurements,
 * sizes and paths. The search tests stand in for the encoder: they ask a search for its next
 * quality, hand back a difference in percent and go on until the answer is no longer GoOn. The
 * other tests compare command lines, output names, parsed settings and picked results with fixed
 * expectations. Most are tables of cases run by one loop, so a new rule usually needs only another
 * row.
 */
#include "corpus/webmedia/convertrules.h"

#include "quendle/text/utf.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Runs a search whose measurement always gives `percent`, returning the qualities encoded and the
// step that ended it.
std::pair<std::vector<int>, zeSearchStep> Search(const std::wstring& format, double target, double percent)
{
    // The format word supplies the first quality and the bounds, and the search keeps its own
    // state between the calls. Quality() has to be read before Record(), because Record() moves
    // the search on.
    zcQualitySearch search(zConvertTargetOf(format), target);
    std::vector<int> qualities;
    for (;;) {
        qualities.push_back(search.Quality());
        // Size and name are the same for each encoding, so the measured percentage alone steers
        // the search.
        const zeSearchStep step = search.Record(percent, 1000, L"copy");
        if (step != zeSearchStep::GoOn)
            return {qualities, step};
        // Stops a search that would never end: after 21 qualities the step returned is still GoOn,
        // which no case expects, so the test fails instead of hanging.
        if (qualities.size() > 20)
            return {qualities, step};
    }
}

TEST(ConvertSearch, TheQualitiesBisectTowardTheTargetAndEndAsTheRulesSay)
{
    struct Case
    {
        const char* name;
        const wchar_t* format;
        double percent;  // with the target 0.55
        std::vector<int> qualities;
        zeSearchStep end;
    };
    // Each next quality is the whole-number middle of the remaining bounds. With webp (0 to 100)
    // too much loss at 80 gives (80+100)/2 = 90, then 95, 97, 98, 99 and 99 again, where the
    // bounds can't be divided. For bpg a higher number means more loss, so the same result moves
    // down from 15 to (0+15)/2 = 7. Its other row repeats 50 on the eighth encoding and still ends
    // as MaxIterations, so that limit takes precedence. A measurement 0.015 away from the target
    // on either side counts as reached.
    const Case cases[] = {
        {"webp always too little loss", L"webp", 0.10, {80, 40, 20, 10, 5, 2, 1, 0}, zeSearchStep::MaxIterations},
        {"webp always too much loss", L"webp", 3.0, {80, 90, 95, 97, 98, 99, 99}, zeSearchStep::CantDivide},
        {"jpg always too little loss", L"jpg", 0.10, {80, 40, 20, 10, 5, 3, 2, 1}, zeSearchStep::MaxIterations},
        {"bpg always too much loss", L"bpg", 3.0, {15, 7, 3, 1, 0, 0}, zeSearchStep::CantDivide},
        {"bpg always too little loss", L"bpg", 0.10, {15, 33, 42, 46, 48, 49, 50, 50}, zeSearchStep::MaxIterations},
        {"webp within the tolerance at once", L"webp", 0.565, {80}, zeSearchStep::Reached},
        {"near the lower edge of the tolerance", L"webp", 0.535, {80}, zeSearchStep::Reached},
        {"bpg within the tolerance at once", L"bpg", 0.54, {15}, zeSearchStep::Reached},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [qualities, end] = Search(c.format, 0.55, c.percent);
        EXPECT_EQ(qualities, c.qualities);
        EXPECT_EQ(end, c.end);
    }
}

// A search that converges: the measured loss falls as the quality rises.
TEST(ConvertSearch, AMeasurementThatFollowsTheQualityIsFoundWithinTheTolerance)
{
    // The path is 80 (1.00), 90 (0.50), 85 (0.75), 87 (0.65), 88 (0.60) and 89 (0.55). The 0.50 at
    // 90 is already outside the tolerance, so the search has to turn back.
    zcQualitySearch search(zConvertTargetOf(L"webp"), 0.55);
    zeSearchStep step;
    do {
        step = search.Record((100 - search.Quality()) * 0.05, 10, L"c");  // 0.55 at 89
    } while (step == zeSearchStep::GoOn);
    EXPECT_EQ(step, zeSearchStep::Reached);
    // Reaching the target leaves Quality() at the value that reached it, so a caller can still ask
    // which one it was.
    EXPECT_EQ(search.Quality(), 89);
    // The two numbers agree because no quality is tried twice on this path; a repeated one would
    // count as an iteration but share its entry.
    EXPECT_EQ(search.Iterations(), static_cast<int>(search.Tried().size()));
    EXPECT_TRUE(search.Tried().count(89)) << "the reached quality is kept among the tried ones";
}

TEST(ConvertSearch, AnUnmeasuredEncodingEndsTheSearchUnlessItWasTheLast)
{
    // With nothing measured there is no direction to go on in, so the search ends at once and the
    // encoding isn't entered among the tried ones.
    zcQualitySearch search(zConvertTargetOf(L"webp"), 0.55);
    EXPECT_EQ(search.RecordUnmeasured(), zeSearchStep::Unmeasured);
    EXPECT_TRUE(search.Tried().empty());
    zcQualitySearch late(zConvertTargetOf(L"webp"), 0.55);
    // Uses up all iterations but one. A loss of 0.1 is below the target each time, so the
    // qualities keep falling without meeting a bound, and the unmeasured encoding becomes the last
    // one allowed.
    for (int i = 0; i < kConvertMaxIterations - 1; ++i)
        ASSERT_EQ(late.Record(0.1, 10, L"c"), zeSearchStep::GoOn);
    EXPECT_EQ(late.RecordUnmeasured(), zeSearchStep::MaxIterations);
}

TEST(ConvertSearch, TheClosestPickPrefersTheLowerQualityAndSkipsHugeResults)
{
    // Gives each option a name made from its quality, such as k20, so that no two options of a
    // case look alike.
    auto opt = [](int q, double p, uint64_t size) { return zsQualityOption{q, p, size, L"k" + std::to_wstring(q)}; };
    struct Case
    {
        const char* name;
        std::vector<zsQualityOption> tried;
        uint64_t sourceSize;
        std::optional<int> picked;
    };
    // In the tie, 0.45 is 0.10 from the target at both 20 and 30, and 20 wins. The size limit is
    // exclusive: with a source of 100, a result of 15000 is dropped although its difference is
    // exactly 0.55, while 14999 is taken at 0.9.
    const Case cases[] = {
        {"the nearest difference", {opt(10, 0.9, 5), opt(20, 0.6, 5), opt(40, 0.2, 5)}, 100, 20},
        {"a tie goes to the lower quality", {opt(10, 0.9, 5), opt(20, 0.45, 5), opt(30, 0.45, 5)}, 100, 20},
        {"a result of 150 times the source never qualifies", {opt(10, 0.55, 15000), opt(20, 0.9, 14999)}, 100, 20},
        {"nothing qualifies", {opt(10, 0.55, 15000)}, 100, std::nullopt},
        {"nothing tried", {}, 100, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<int, zsQualityOption> tried;
        for (const zsQualityOption& o : c.tried)
            tried[o.m_nQuality] = o;
        const std::optional<zsQualityOption> pick = zConvertPickClosest(tried, 0.55, c.sourceSize);
        // Has to be an ASSERT: it leaves the test when only one side has a value, so the expected
        // quality is not read from an empty optional below.
        ASSERT_EQ(pick.has_value(), c.picked.has_value());
        if (pick) {
            EXPECT_EQ(pick->m_nQuality, *c.picked);
        }
    }
}

TEST(ConvertArgs, EachTargetRunsItsProgramWithEveryPathAsOneArgument)
{
    // The blank, quotes and semicolon would split or end a shell command. They must arrive
    // unchanged inside a single argument, with no quoting added.
    const std::wstring src = L"/c/a \"b\"; c.png", out = L"/w/T1.x";
    using V = std::vector<std::string>;
    struct Case
    {
        const wchar_t* format;
        V encode;
        V decode;  // of out to /w/d.png
    };
    // The order of the paths differs by program: the bpg encoder takes the source last, the others
    // before the output. Lossless WebP passes quality 100 although its target's first quality is
    // 0. Only the png row adds [0] to the source, which makes ImageMagick take the first picture
    // of a file with several.
    const Case cases[] = {
        {L"webp", V{"cw", "-metadata", "all", "-short", "-m", "6", "-q", "80", "/c/a \"b\"; c.png", "-o", "/w/T1.x"},
         V{"de", "/w/T1.x", "-o", "/w/d.png"}},
        {L"lossless.webp",
         V{"cw", "-lossless", "-metadata", "all", "-short", "-mt", "-m", "6", "-q", "100", "/c/a \"b\"; c.png", "-o",
           "/w/T1.x"},
         V{}},
        {L"bpg", V{"cw", "-keepmetadata", "-b", "10", "-q", "15", "-o", "/w/T1.x", "/c/a \"b\"; c.png"},
         V{"de", "-o", "/w/d.png", "/w/T1.x"}},
        {L"jpg", V{"cw", "/c/a \"b\"; c.png", "-quality", "80", "-format", "jpg", "/w/T1.x"},
         V{"de", "/w/T1.x", "-format", "png", "/w/d.png"}},
        {L"png", V{"cw", "/c/a \"b\"; c.png[0]", "-format", "png", "/w/T1.x"}, V{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zToUTF8(c.format));
        const zsConvertTarget t = zConvertTargetOf(c.format);
        EXPECT_EQ(zConvertEncodeArgs(t, L"cw", c.format, t.nFirst, src, out), c.encode);
        EXPECT_EQ(zConvertDecodeArgs(t, L"de", out, L"/w/d.png"), c.decode);
        // A format is searched exactly when it has a decode command, since a result can be
        // measured only after it has been turned back into a PNG.
        EXPECT_EQ(t.bSearch, !c.decode.empty());
    }
}

TEST(ConvertTargets, FormatWordsAreComparedExactly)
{
    struct Case
    {
        const wchar_t* format;
        zeConvertKind kind;
        int first, lower, upper;
        const wchar_t* encoder;
        const wchar_t* output;
    };
    // WEBP in capitals is not the webp kind: it falls to Other, goes to the general converter and
    // has no quality range. The format word is appended to the whole name, so a JPEG converted to
    // jpg becomes x.jpg.jpg and can't replace its source.
    const Case cases[] = {
        {L"webp", zeConvertKind::WebP, 80, 0, 100, L"cwebp", L"/p/x.jpg.webp"},
        {L"bpg", zeConvertKind::BPG, 15, 0, 51, L"bpgenc", L"/p/x.jpg.bpg"},
        {L"jpg", zeConvertKind::JPG, 80, 1, 100, L"imagemagick_convert", L"/p/x.jpg.jpg"},
        {L"lossless.webp", zeConvertKind::LosslessWebP, 0, 0, 0, L"cwebp", L"/p/x.jpg.lossless.webp"},
        {L"WEBP", zeConvertKind::Other, 0, 0, 0, L"imagemagick_convert", L"/p/x.jpg.WEBP"},
        {L"png", zeConvertKind::Other, 0, 0, 0, L"imagemagick_convert", L"/p/x.jpg.png"},
    };
    for (const Case& c : cases) {
        const zsConvertTarget t = zConvertTargetOf(c.format);
        EXPECT_EQ(t.eKind, c.kind);
        EXPECT_EQ((std::vector<int>{t.nFirst, t.nLower, t.nUpper}), (std::vector<int>{c.first, c.lower, c.upper}));
        EXPECT_EQ(std::wstring(t.encoderKey), c.encoder);
        EXPECT_EQ(zConvertOutputPath(L"/p/x.jpg", c.format), c.output);
    }
    // The image converter runs by its plain name when it was not located.
    EXPECT_EQ(std::wstring(zConvertTargetOf(L"jpg").encoderName), L"convert");
}

TEST(ConvertTargets, TheTargetDifferenceIsANumberAboveZero)
{
    // Blanks around the number are accepted, but trailing letters, zero, negative values and
    // infinity give no value at all rather than a default.
    const std::pair<const wchar_t*, std::optional<double>> cases[] = {
        {L"0.55", 0.55}, {L" 1.5 ", 1.5}, {L"2", 2.0}, {L"0", std::nullopt}, {L"-0.3", std::nullopt},
        {L"abc", std::nullopt}, {L"", std::nullopt}, {L"0.5x", std::nullopt}, {L"inf", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(zConvertTargetPercent(text), value) << zToUTF8(text);
}

TEST(ConvertDiff, ThePercentageIsTheSumOver768PerPixel)
{
    EXPECT_DOUBLE_EQ(zConvertDiffPercent(768, 1, 1), 100.0);
    // 768 * 55 over 10000 pixels is 4.224 per pixel, and 4.224 / 768 * 100 gives 0.55. An image
    // without width has no pixels to divide by and yields 0.
    EXPECT_DOUBLE_EQ(zConvertDiffPercent(768 * 55, 100, 100), 0.55);
    EXPECT_DOUBLE_EQ(zConvertDiffPercent(0, 10, 10), 0.0);
    EXPECT_DOUBLE_EQ(zConvertDiffPercent(5, 0, 10), 0.0);
    // Sums beyond 32 bits (a 12-megapixel image with large differences).
    EXPECT_DOUBLE_EQ(zConvertDiffPercent(uint64_t(765) * 12000000, 4000, 3000), 765.0 / 768.0 * 100.0);
}

TEST(H265Plan, SettingsGiveTheModeBitrateAndNames)
{
    struct Case
    {
        const char* name;
        zsH265Settings settings;
        const wchar_t* recorded;
        bool twoPass;
        int bitrate;
        const wchar_t* outputTail;  // after "/v/clip.avi"
    };
    auto two = [](int bitrate, const wchar_t* percent) {
        zsH265Settings s;
        s.nPasses = 2;
        s.nBitrate = bitrate;
        s.sTargetPercent = percent;
        return s;
    };
    zsH265Settings emptyTexts;
    emptyTexts.sCRF = L"";
    emptyTexts.sTargetPercent = L"";
    zsH265Settings three;
    three.nPasses = 3;
    zsH265Settings fast;
    fast.sPreset = L"fast";
    fast.sCRF = L"22.5";
    // The sound's 128 is taken off the recorded bitrate before the percentage: (928 - 128) * 50 %
    // = 400. A percentage above 100 counts as 100, hence 800. From 130 only 2 would remain, so the
    // configured 300 stays, as it does with -1.0 or without a recorded bitrate.
    const Case cases[] = {
        {"defaults", zsH265Settings(), L"", false, 300, L"[crf=27.0][medium].h265.mp4"},
        {"empty texts mean the defaults", emptyTexts, L"", false, 300, L"[crf=27.0][medium].h265.mp4"},
        {"other rate factor and preset", fast, L"", false, 300, L"[crf=22.5][fast].h265.mp4"},
        {"two passes at 300", two(300, L"-1.0"), L"928", true, 300, L"[2pass][br300][medium].h265.mp4"},
        {"half of 928 less the sound", two(300, L"50"), L"928", true, 400, L"[2pass][br400][medium].h265.mp4"},
        {"a recorded 130 keeps the setting", two(300, L"50"), L"130", true, 300, L"[2pass][br300][medium].h265.mp4"},
        {"no recorded bitrate keeps the setting", two(300, L"50"), L"", true, 300, L"[2pass][br300][medium].h265.mp4"},
        {"250 per cent is 100", two(300, L"250"), L"928", true, 800, L"[2pass][br800][medium].h265.mp4"},
        {"bitrate 0 is 1", two(0, L"-1.0"), L"928", true, 1, L"[2pass][br1][medium].h265.mp4"},
        {"three passes is one", three, L"", false, 300, L"[crf=27.0][medium].h265.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zsH265Plan plan = zH265PlanFor(c.settings, c.recorded);
        EXPECT_EQ(plan.bTwoPass, c.twoPass);
        EXPECT_EQ(plan.nBitrate, c.bitrate);
        // The source's full name stays in front, extension included, and the settings follow it,
        // so encodings of one clip with different settings get different names.
        EXPECT_EQ(zH265OutputPath(L"/v/clip.avi", plan), std::wstring(L"/v/clip.avi") + c.outputTail);
    }
}

TEST(H265Args, OneAndTwoPassCommandsCarryTheSettings)
{
    using V = std::vector<std::string>;
    zsH265Settings s;
    const zsH265Plan one = zH265PlanFor(s, L"");
    EXPECT_EQ(zH265OnePassArgs(L"ff", one, L"/v/a b.avi", L"/w/T.mp4"),
              (V{"ff", "-y", "-i", "/v/a b.avi", "-c:v", "libx265", "-preset", "medium", "-f", "mp4", "-x265-params",
                 "crf=27.0", "-c:a", "aac", "-strict", "experimental", "-b:a", "128k", "/w/T.mp4"}));
    s.sPools = L"3";
    // Element 11 is the value after -x265-params. The pools join the rate factor there, separated
    // by a colon, instead of becoming a second option.
    EXPECT_EQ(zH265OnePassArgs(L"ff", zH265PlanFor(s, L""), L"/v/a", L"/w/T.mp4")[11], "crf=27.0:pools=3");

    s.nPasses = 2;
    const zsH265Plan two = zH265PlanFor(s, L"");
    const V tail = {"-c:a", "aac", "-strict", "experimental", "-b:a", "128k", "-f", "mp4"};
    V pass1 = {"ff", "-y", "-i", "/v/a", "-c:v", "libx265", "-preset", "medium", "-b:v", "300k", "-pass", "1",
               "-passlogfile", "/w/L", "-x265-params", "pools=3"};
    pass1.insert(pass1.end(), tail.begin(), tail.end());
    // Copied before the output is added, because the two passes differ only in the pass number at
    // index 11 and in the last argument. Both must name the same log file: the first pass writes
    // its statistics there and the second reads them.
    V pass2 = pass1;
    pass2[11] = "2";
    pass1.push_back("/dev/null");
    pass2.push_back("/w/T.mp4");
    // The real output is handed over for pass 1 too, yet the command must end in /dev/null, as the
    // first pass is run only for its statistics.
    EXPECT_EQ(zH265PassArgs(L"ff", two, 1, L"/v/a", L"/w/T.mp4", L"/w/L"), pass1);
    EXPECT_EQ(zH265PassArgs(L"ff", two, 2, L"/v/a", L"/w/T.mp4", L"/w/L"), pass2);
    // Without pools the two pool arguments are left out.
    s.sPools.clear();
    const V plain = zH265PassArgs(L"ff", zH265PlanFor(s, L""), 2, L"/v/a", L"/w/T.mp4", L"/w/L");
    EXPECT_EQ(std::count(plain.begin(), plain.end(), "-x265-params"), 0);
    EXPECT_EQ(plain.size(), pass2.size() - 2);
}

TEST(H265TempName, NamesAreFlatAndCutTo200Characters)
{
    struct Case
    {
        std::wstring output, guid, name;
    };
    const std::wstring longOut = L"/v/" + std::wstring(250, L'x') + L".avi";
    // The limit includes the extension: 3 characters for _v_, 193 of the x and 4 for .mp4 make
    // 200.
    const std::wstring flatLong = L"_v_" + std::wstring(193, L'x') + L".mp4";
    // Slash, colon and backslash each become an underscore, while brackets stay. The extension is
    // added even to a name that already ends in .mp4. When an identifier is given, it replaces the
    // output's name entirely.
    const Case cases[] = {
        {L"/v/c:d\\e.avi[crf=27.0][medium].h265.mp4", L"", L"_v_c_d_e.avi[crf=27.0][medium].h265.mp4.mp4"},
        {L"/v/c.avi", L"0123ABCD", L"0123ABCD.mp4"},
        {longOut, L"", flatLong},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zH265TempName(c.output, c.guid), c.name);
    EXPECT_EQ(flatLong.size(), 200u);
}

}  // namespace
