#pragma once
// The rules of the image and video conversions of the batch tools, without running anything: what
// a target format word means, the quality search over the encoder's quality setting, the pick of
// the closest result, the programs' argument vectors, and the names of outputs and work files.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// ---- Image conversion ----------------------------------------------------------------------------

enum class zeConvertKind
{
    WebP,          ///< "webp": searched quality, higher is better
    BPG,           ///< "bpg": searched quantiser, higher is worse
    JPG,           ///< "jpg": searched quality through the image converter
    LosslessWebP,  ///< "lossless.webp": one lossless run
    Other,         ///< any other word: one image-converter run to that file type
};

/// What a target format word asks for. Tool keys are those of g_ExternalTools; the names are what
/// runs when the key has no path.
struct zsConvertTarget
{
    zeConvertKind eKind = zeConvertKind::Other;
    bool bSearch = false;  ///< the quality is searched to the target difference
    int nFirst = 0, nLower = 0, nUpper = 0;
    const wchar_t* encoderKey = L"";
    const wchar_t* encoderName = L"";
    const wchar_t* decoderKey = L"";  ///< "" without a search
    const wchar_t* decoderName = L"";
};

/// The target of a format word, compared exactly ("WEBP" is an image-converter file type).
zsConvertTarget zConvertTargetOf(const std::wstring& format);

/// The measured difference may lie this far (absolute, in percentage points) from the target.
constexpr double kConvertTolerance = 0.02;
/// A search ends after this many measured encodings, with the closest result.
constexpr int kConvertMaxIterations = 8;
/// A kept result qualifies for the closest pick only when its size is below this many times the
/// source's. Kept as the rule was written; the owner has been asked whether 1.5 or the 0.8 of the
/// size report was meant.
constexpr double kConvertClosestSizeFactor = 150.0;

/// The target difference of the "/convertformat" "TargetQualityDiffPercent" text: the number it
/// holds when that is above 0, else nullopt (the caller says so and uses kConvertDefaultTarget).
std::optional<double> zConvertTargetPercent(const std::wstring& text);
constexpr double kConvertDefaultTarget = 0.55;

/// The output beside the source: "<source>.<format>".
std::wstring zConvertOutputPath(const std::wstring& source, const std::wstring& format);

/// The difference percentage of a sum of absolute red, green and blue differences over
/// width × height pixels: sum ÷ 768 ÷ pixels × 100. 0 for no pixels.
double zConvertDiffPercent(uint64_t sum, uint64_t width, uint64_t height);

/// One tried quality.
struct zsQualityOption
{
    int m_nQuality = 0;
    double m_dDiffPercent = 0;
    uint64_t m_nFileSize = 0;
    std::wstring m_sCopyFile;  ///< the kept copy of that encoding
};

/// What a search does after a measurement.
enum class zeSearchStep
{
    GoOn,           ///< encode again at Quality()
    Reached,        ///< the difference is within the tolerance of the target
    CantDivide,     ///< the next quality was tried already
    MaxIterations,  ///< the last allowed encoding was counted: pick the closest
    Unmeasured,     ///< the encoding could not be measured: keep it as it is
};

/// The bisection of one image and target. Starts at the target's first quality with its bounds.
class zcQualitySearch
{
public:
    zcQualitySearch(const zsConvertTarget& target, double targetPercent);

    /// The quality to encode at now.
    int Quality() const { return m_nQuality; }
    int Iterations() const { return m_nIterations; }
    const std::map<int, zsQualityOption>& Tried() const { return m_mTried; }

    /// Records the measurement of the encoding at Quality() (its size and kept copy) and decides.
    /// On GoOn Quality() is the next one.
    zeSearchStep Record(double percent, uint64_t size, const std::wstring& copy);
    /// Counts an encoding that could not be measured: Unmeasured, or MaxIterations when it was the
    /// last allowed one.
    zeSearchStep RecordUnmeasured();

private:
    zeSearchStep Count(zeSearchStep step);

    zeConvertKind m_eKind;
    double m_dTarget;
    int m_nQuality, m_nLower, m_nUpper;
    int m_nIterations = 0;
    std::map<int, zsQualityOption> m_mTried;
};

/// The tried quality whose difference lies closest to `targetPercent` among those smaller than
/// kConvertClosestSizeFactor × `sourceSize`; the lower quality wins a tie. nullopt when none
/// qualifies.
std::optional<zsQualityOption> zConvertPickClosest(const std::map<int, zsQualityOption>& tried,
                                                   double targetPercent, uint64_t sourceSize);

/// The encoder's arguments (program first) to encode `source` to `output` at `quality` (unused
/// without a search). The image converter's one-run targets take the source's first picture only.
std::vector<std::string> zConvertEncodeArgs(const zsConvertTarget& target, const std::wstring& program,
                                            const std::wstring& format, int quality, const std::wstring& source,
                                            const std::wstring& output);
/// The decoder's arguments to decode `encoded` to the PNG file `png` (searched targets only).
std::vector<std::string> zConvertDecodeArgs(const zsConvertTarget& target, const std::wstring& program,
                                            const std::wstring& encoded, const std::wstring& png);

// ---- Video conversion ----------------------------------------------------------------------------

/// The video settings as the options store holds them.
struct zsH265Settings
{
    std::wstring sPreset = L"medium";
    std::wstring sCRF = L"27.0";  ///< "" means "27.0"
    int nBitrate = 300;           ///< kbit/s of two-pass mode
    int nPasses = 1;              ///< 2: two passes; anything else one
    std::wstring sPools;
    std::wstring sTargetPercent = L"-1.0";  ///< "" means "-1.0"
};

/// What one video job does.
struct zsH265Plan
{
    bool bTwoPass = false;
    int nBitrate = 300;          ///< B, at least 1
    bool bFromSource = false;    ///< B was derived from the source's bitrate
    int nSourceBitrate = 0;      ///< R when bFromSource
    std::wstring sCRF;           ///< the rate factor text in force
    std::wstring sPreset;
    std::wstring sPools;
    std::wstring sTag;           ///< "[2pass][br<B>][<preset>]" or "[crf=<CRF>][<preset>]"
};

/// The plan for settings and the source's recorded bitrate ("" when none was recorded). With a
/// percentage X above 0 (at most 100) and a recorded R above 130 kbit/s, B is (R − 128) × X ÷ 100
/// (the 128 kbit/s being the sound's share).
zsH265Plan zH265PlanFor(const zsH265Settings& settings, const std::wstring& recordedBitrate);

/// "<source><tag>.h265.mp4".
std::wstring zH265OutputPath(const std::wstring& source, const zsH265Plan& plan);

/// The name of the encode's temporary file: `guidText` + ".mp4", or without a GUID the output
/// path + ".mp4" with "/", "\" and ":" made "_"; names over 200 characters are cut to 196 and
/// ".mp4" appended.
std::wstring zH265TempName(const std::wstring& outputPath, const std::wstring& guidText);

/// Where a first pass writes: the null device.
extern const char* const kH265NullDevice;

/// The arguments of two-pass mode's pass 1 (to the null device) or 2 (to `temp`). `passLog` is
/// the prefix of the encoder's pass statistics (kept in the work folder).
std::vector<std::string> zH265PassArgs(const std::wstring& program, const zsH265Plan& plan, int pass,
                                       const std::wstring& source, const std::wstring& temp,
                                       const std::wstring& passLog);
/// The arguments of one-pass mode.
std::vector<std::string> zH265OnePassArgs(const std::wstring& program, const zsH265Plan& plan,
                                          const std::wstring& source, const std::wstring& temp);
