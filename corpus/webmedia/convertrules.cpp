/*
 * Decides and formats without touching a file or starting a program. For images, zConvertTargetOf
 * turns a word into a row of values that feeds both the search and the argument builders, and
 * zcQualitySearch narrows its bounds with each measurement that misses the target. For video,
 * zH265PlanFor has to come first: the output path and the argument builders take the settled
 * bitrate, rate factor and tag from its plan.
 */
#include "corpus/webmedia/convertrules.h"

#include <cmath>

#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

zsConvertTarget zConvertTargetOf(const std::wstring& format)
{
    zsConvertTarget t;
    // The braces follow the field order of zsConvertTarget: kind, search flag, first quality,
    // lower and upper bound, then key and name of the encoder and of the decoder. Reordering the
    // number fields there would silently mix up the values here.
    if (format == L"webp") {
        t = {zeConvertKind::WebP, true, 80, 0, 100, L"cwebp", L"cwebp", L"dwebp", L"dwebp"};
    } else if (format == L"bpg") {
        t = {zeConvertKind::BPG, true, 15, 0, 51, L"bpgenc", L"bpgenc", L"bpgdec", L"bpgdec"};
    } else if (format == L"jpg") {
        t = {zeConvertKind::JPG, true, 80, 1, 100, L"imagemagick_convert", L"convert", L"imagemagick_convert",
             L"convert"};
    } else if (format == L"lossless.webp") {
        t = {zeConvertKind::LosslessWebP, false, 0, 0, 0, L"cwebp", L"cwebp", L"", L""};
    } else {
        t = {zeConvertKind::Other, false, 0, 0, 0, L"imagemagick_convert", L"convert", L"", L""};
    }
    return t;
}

std::optional<double> zConvertTargetPercent(const std::wstring& text)
{
    double value = 0;
    // `!(value > 0)` also rejects NaN, for which `value <= 0` would be false; infinity needs the
    // separate test.
    if (!zToNumber(text, value) || !(value > 0) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::wstring zConvertOutputPath(const std::wstring& source, const std::wstring& format)
{
    // The format is appended, not swapped in, so a.png and a.jpg become a.png.webp and a.jpg.webp
    // and do not overwrite each other.
    return source + L"." + format;
}

double zConvertDiffPercent(uint64_t sum, uint64_t width, uint64_t height)
{
    const uint64_t pixels = width * height;
    if (pixels == 0)
        return 0;
    // Example: 100 × 100 pixels with a sum of 42,240 give 42,240 ÷ 768 = 55, then 55 ÷ 10,000 =
    // 0.0055, which is 0.55 percent.
    return static_cast<double>(sum) / 768.0 / static_cast<double>(pixels) * 100.0;
}

zcQualitySearch::zcQualitySearch(const zsConvertTarget& target, double targetPercent)
    : m_eKind(target.eKind), m_dTarget(targetPercent), m_nQuality(target.nFirst), m_nLower(target.nLower),
      m_nUpper(target.nUpper)
{
}

zeSearchStep zcQualitySearch::Count(zeSearchStep step)
{
    ++m_nIterations;
    // The limit outranks the other steps, even Reached. A hit in the eighth round therefore goes
    // through zConvertPickClosest, where it lies nearest to the target, since an earlier hit would
    // have ended the search.
    return m_nIterations >= kConvertMaxIterations ? zeSearchStep::MaxIterations : step;
}

// Traced for webp with target 0.55: quality 80 measures 0.30, too little loss, so the upper bound
// becomes 80 and the next quality (0 + 80) / 2 = 40. That measures 0.90, so the lower bound
// becomes 40 and (40 + 80) / 2 = 60 follows. For bpg, 0.30 at the first value 15 moves the lower
// bound to 15 instead, and (15 + 51) / 2 = 33 follows.
zeSearchStep zcQualitySearch::Record(double percent, uint64_t size, const std::wstring& copy)
{
    const int q = m_nQuality;
    zeSearchStep step = zeSearchStep::GoOn;
    int next = q;
    if (percent >= m_dTarget - kConvertTolerance && percent <= m_dTarget + kConvertTolerance) {
        step = zeSearchStep::Reached;
    } else {
        const bool tooLittleLoss = percent < m_dTarget;
        // A higher BPG value is a coarser quantiser: the opposite direction of the qualities.
        const bool goDown = (m_eKind == zeConvertKind::BPG) ? !tooLittleLoss : tooLittleLoss;
        if (goDown) {
            m_nUpper = q;
            next = (m_nLower + q) / 2;
        } else {
            m_nLower = q;
            // The division rounds down, so the target's own upper bound is approached but not
            // encoded: from 99 with 100 above it, the next quality is 99 again.
            next = (q + m_nUpper) / 2;
        }
        // The map holds the earlier encodings only: a quality met again once is encoded again.
        if (m_mTried.count(next))
            step = zeSearchStep::CantDivide;
    }
    // Stored after the lookup above, or a `next` equal to q would end the search at once. A
    // quality encoded twice keeps its later entry.
    m_mTried[q] = zsQualityOption{q, percent, size, copy};
    step = Count(step);
    if (step == zeSearchStep::GoOn)
        m_nQuality = next;
    return step;
}

zeSearchStep zcQualitySearch::RecordUnmeasured()
{
    // Bounds, quality and map stay as they are, so a later pick does not see this encoding.
    return Count(zeSearchStep::Unmeasured);
}

std::optional<zsQualityOption> zConvertPickClosest(const std::map<int, zsQualityOption>& tried,
                                                   double targetPercent, uint64_t sourceSize)
{
    // With target 0.55, a difference of 0.90 at quality 40 is 0.35 away and 0.50 at quality 60 is
    // 0.05 away, so 60 is picked.
    std::optional<zsQualityOption> best;
    for (const auto& [quality, option] : tried) {
        if (!(static_cast<double>(option.m_nFileSize) < kConvertClosestSizeFactor * static_cast<double>(sourceSize)))
            continue;
        // Ascending qualities with a strict comparison: the lower quality wins a tie.
        if (!best || std::fabs(option.m_dDiffPercent - targetPercent) < std::fabs(best->m_dDiffPercent - targetPercent))
            best = option;
    }
    return best;
}

std::vector<std::string> zConvertEncodeArgs(const zsConvertTarget& target, const std::wstring& program,
                                            const std::wstring& format, int quality, const std::wstring& source,
                                            const std::wstring& output)
{
    const std::string prog = zToUTF8(program), src = zToUTF8(source), out = zToUTF8(output);
    const std::string q = std::to_string(quality);
    switch (target.eKind) {
    case zeConvertKind::WebP:
        return {prog, "-metadata", "all", "-short", "-m", "6", "-q", q, src, "-o", out};
    case zeConvertKind::LosslessWebP:
        // In lossless mode cwebp takes -q as compression effort, so 100 costs time and not picture
        // quality.
        return {prog, "-lossless", "-metadata", "all", "-short", "-mt", "-m", "6", "-q", "100", src, "-o", out};
    case zeConvertKind::BPG:
        return {prog, "-keepmetadata", "-b", "10", "-q", q, "-o", out, src};
    case zeConvertKind::JPG:
        return {prog, src, "-quality", q, "-format", zToUTF8(format), out};
    case zeConvertKind::Other:
        break;
    }
    // Only the first picture: a layered file (Photoshop) would otherwise give one output per layer,
    // each under a name of the converter's own making.
    return {prog, src + "[0]", "-format", zToUTF8(format), out};
}

std::vector<std::string> zConvertDecodeArgs(const zsConvertTarget& target, const std::wstring& program,
                                            const std::wstring& encoded, const std::wstring& png)
{
    const std::string prog = zToUTF8(program), in = zToUTF8(encoded), out = zToUTF8(png);
    switch (target.eKind) {
    case zeConvertKind::WebP:
        return {prog, in, "-o", out};
    case zeConvertKind::BPG:
        return {prog, "-o", out, in};
    case zeConvertKind::JPG:
        return {prog, in, "-format", "png", out};
    default:
        // Formats without a search have no decoder; the caller must not run the empty vector.
        return {};
    }
}

// ---- Video ----

const char* const kH265NullDevice = "/dev/null";

zsH265Plan zH265PlanFor(const zsH265Settings& settings, const std::wstring& recordedBitrate)
{
    zsH265Plan plan;
    plan.bTwoPass = settings.nPasses == 2;
    plan.sPreset = settings.sPreset;
    plan.sPools = settings.sPools;
    plan.sCRF = settings.sCRF.empty() ? L"27.0" : settings.sCRF;
    plan.nBitrate = settings.nBitrate < 1 ? 1 : settings.nBitrate;
    float percent = zStringToFloat(settings.sTargetPercent.empty() ? L"-1.0" : settings.sTargetPercent);
    if (percent > 100.0f)
        percent = 100.0f;
    if (percent > 0.0f && !recordedBitrate.empty()) {
        const int recorded = zStringToInt(recordedBitrate);
        if (recorded > 130) {
            // Example: a recorded 1128 with 50 percent gives 1000 × 0.5 = 500. A recorded 131 with
            // 10 percent gives 0.3, cut to 0, which the next line raises to 1.
            const int derived = static_cast<int>(static_cast<float>(recorded - 128) * (percent / 100.0f));
            plan.nBitrate = derived < 1 ? 1 : derived;
            plan.bFromSource = true;
            plan.nSourceBitrate = recorded;
        }
    }
    // Built last, because the bitrate may have been replaced above. The tag goes into the output
    // name, so results of different presets or rates lie side by side.
    plan.sTag = plan.bTwoPass ? L"[2pass][br" + std::to_wstring(plan.nBitrate) + L"][" + plan.sPreset + L"]"
                              : L"[crf=" + plan.sCRF + L"][" + plan.sPreset + L"]";
    return plan;
}

std::wstring zH265OutputPath(const std::wstring& source, const zsH265Plan& plan)
{
    return source + plan.sTag + L".h265.mp4";
}

std::wstring zH265TempName(const std::wstring& outputPath, const std::wstring& guidText)
{
    std::wstring name;
    if (!guidText.empty()) {
        name = guidText + L".mp4";
    } else {
        name = outputPath + L".mp4";
        for (wchar_t& c : name)
            if (c == L'/' || c == L'\\' || c == L':')
                c = L'_';
    }
    // 196 characters and the four of ".mp4" make exactly 200, so the extension survives the cut.
    if (name.size() > 200)
        name = name.substr(0, 196) + L".mp4";
    return name;
}

std::vector<std::string> zH265PassArgs(const std::wstring& program, const zsH265Plan& plan, int pass,
                                       const std::wstring& source, const std::wstring& temp,
                                       const std::wstring& passLog)
{
    // Both passes need the same -passlogfile prefix: pass 1 writes its statistics there and pass 2
    // reads them. -y keeps ffmpeg from asking before it overwrites a file.
    std::vector<std::string> args = {zToUTF8(program), "-y", "-i", zToUTF8(source), "-c:v", "libx265",
                                     "-preset", zToUTF8(plan.sPreset), "-b:v", std::to_string(plan.nBitrate) + "k",
                                     "-pass", std::to_string(pass), "-passlogfile", zToUTF8(passLog)};
    if (!plan.sPools.empty()) {
        args.push_back("-x265-params");
        args.push_back("pools=" + zToUTF8(plan.sPools));
    }
    // -f mp4 has to be given because the null device has no extension from which ffmpeg could tell
    // the format.
    for (const char* a : {"-c:a", "aac", "-strict", "experimental", "-b:a", "128k", "-f", "mp4"})
        args.push_back(a);
    args.push_back(pass == 1 ? std::string(kH265NullDevice) : zToUTF8(temp));
    return args;
}

std::vector<std::string> zH265OnePassArgs(const std::wstring& program, const zsH265Plan& plan,
                                          const std::wstring& source, const std::wstring& temp)
{
    // x265 options are joined by colons, for instance crf=27.0:pools=3. The plan's bitrate plays
    // no part in this mode.
    std::string params = "crf=" + zToUTF8(plan.sCRF);
    if (!plan.sPools.empty())
        params += ":pools=" + zToUTF8(plan.sPools);
    return {zToUTF8(program), "-y", "-i", zToUTF8(source), "-c:v", "libx265", "-preset", zToUTF8(plan.sPreset),
            "-f", "mp4", "-x265-params", params, "-c:a", "aac", "-strict", "experimental", "-b:a", "128k",
            zToUTF8(temp)};
}
