/*
 * Runs an external encoder on one image, and for the searched formats repeats this at other
 * qualities until the loss is close enough to the target. Such a round encodes into the work
 * folder, checks the size, decodes to PNG, sums the pixel differences from the source and gives
 * the percentage to zcQualitySearch, which names the next quality or ends the loop. `result` holds
 * the path of the encoding to deliver and is moved beside the source after the loop.
 */
#include "corpus/webmedia/convertformat.h"

#include <chrono>

#include "corpus/webmedia/batchsteps.h"
#include "corpus/webmedia/convertrules.h"
#include "corpus/webmedia/imagediff.h"
#include "platform/filetimes.h"
#include "quendle/base/log.h"
#include "quendle/text/mime.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

// Long enough for the slowest encoder on a very large image; a hung one does not hold the batch.
constexpr int kImageRunLimitMs = 10 * 60 * 1000;

// A file size can be negative when there is no file; cast unchanged, -1 would be logged as
// 18446744073709551615.
std::string Commafy(int64_t n)
{
    return zCommafyIntC(static_cast<uint64_t>(n < 0 ? 0 : n));
}

// The work files of one job, all removed when it ends whatever way it ends.
class CWorkFiles
{
public:
    // Runs after the result has been moved away, and also for paths whose program failed before
    // writing, so the list can name files that do not exist.
    ~CWorkFiles()
    {
        for (const std::wstring& f : m_aFiles)
            zBatchRemoveWorkFile(f);
    }
    // List a path before starting the program that writes it, so that a half-written file is
    // removed too. The returned reference points into the vector and the next Add may invalidate
    // it; the callers here copy the string.
    const std::wstring& Add(std::wstring path)
    {
        m_aFiles.push_back(std::move(path));
        return m_aFiles.back();
    }

private:
    std::vector<std::wstring> m_aFiles;
};

}  // namespace

bool zcBatchJobConvertFormat::DoWork()
{
    moLog(L"CONVERT_FORMAT:%ls=>%ls", m_sFile.c_str(), m_sFormat.c_str());
    const int64_t sourceSize = zGetFileSize(m_sFile);
    const zsConvertTarget target = zConvertTargetOf(m_sFormat);
    const std::wstring folder = zBatchWorkFolder(L"convertformat");
    if (folder.empty() || !zEnsureFolderTreeExists(folder)) {
        moLogError("ERROR WITH TEMP OUTPUT FOLDER");
        return true;
    }
    if (target.bSearch)
        moLog("FileSize: %s TargetMaxSize: %s", Commafy(sourceSize).c_str(),
              Commafy(static_cast<int64_t>(0.8 * static_cast<double>(sourceSize))).c_str());
    if (target.eKind == zeConvertKind::LosslessWebP)
        moLog(L"LOSSLESS: %ls", m_sFile.c_str());
    else
        moLog("TARGET QUALITY DIFF PERCENTAGE: %lf [+/- %lf]", m_dTargetPercent, kConvertTolerance);
    const auto started = std::chrono::steady_clock::now();
    zsFileTimes times;
    // Read before a program opens the source, because reading a file can change its access time.
    const bool haveTimes = zBatchReadSourceTimes(m_sFile, times);

    const std::wstring output = zConvertOutputPath(m_sFile, m_sFormat);
    const std::wstring encoder = zBatchProgram(target.encoderKey, target.encoderName);
    const std::wstring decoder = target.bSearch ? zBatchProgram(target.decoderKey, target.decoderName) : L"";
    const std::wstring unique = zBatchUniqueName();
    CWorkFiles work;
    // Each encoding lands here first; only a finished result is moved beside the source.
    const std::wstring encoded = work.Add(folder + L"/" + unique + L"." + m_sFormat);

    // The source's pixels, read once. Other types than PNG are first decoded losslessly to PNG.
    zsRGBImage sourcePixels;
    // Stays false for source types other than PNG, JPEG and BMP, and when decoding or reading the
    // source fails. The search then ends after its first encoding, which is delivered at the
    // target's first quality, such as 80 for webp.
    bool canMeasure = false;
    if (target.bSearch) {
        const std::wstring mime = zGetMIMEType(m_sFile);
        std::wstring sourcePNG;
        if (mime == L"image/png") {
            sourcePNG = m_sFile;
        } else if (mime == L"image/jpeg" || mime == L"image/bmp") {
            sourcePNG = work.Add(folder + L"/" + unique + L".source.png");
            // The PNG24: prefix makes ImageMagick write 8-bit RGB instead of choosing a palette or
            // grey PNG by itself.
            const zsProgramRun run = zRunProgram(
                {zToUTF8(zBatchProgram(L"imagemagick_convert", L"convert")), zToUTF8(m_sFile), "PNG24:" + zToUTF8(sourcePNG)},
                kImageRunLimitMs, m_fnWait);
            if (run.bCancelled)
                return false;
            // A failure here costs the measurement, not the conversion.
            if (!run.Succeeded())
                sourcePNG.clear();
        }
        std::string error;
        canMeasure = !sourcePNG.empty() && zReadPNGAsRGB(sourcePNG, sourcePixels, error);
        if (!canMeasure)
            moLog(L"NO MEASUREMENT POSSIBLE OF THE SOURCE (%ls) %s", m_sFile.c_str(), error.c_str());
    }

    zcQualitySearch search(target, m_dTargetPercent);
    std::wstring result;  // the last complete encoding, kept safe from the next one
    for (;;) {
        const int quality = search.Quality();
        const std::vector<std::string> args =
            zConvertEncodeArgs(target, encoder, m_sFormat, quality, m_sFile, encoded);
        const zsProgramRun run = zRunProgram(args, kImageRunLimitMs, m_fnWait);
        if (run.bCancelled)
            return false;
        // On a failure in a later round `result` still has its value from the round before, so
        // there is something to deliver; in the first round it is empty and the output stays
        // untouched.
        if (!run.Succeeded()) {
            moLog(L"ERROR - EXEC RETURN CODE IS NOT 0 [CODE=%d] (%ls) [%s]", run.nExitCode, m_sFile.c_str(),
                  zBatchCommandText(args).c_str());
            break;
        }
        // An exit code of 0 does not prove that a picture was written, so the file itself is
        // checked: a negative size means there is none, and an empty file is refused as well.
        const int64_t size = zGetFileSize(encoded);
        if (size < 0) {
            moLog(L"ERROR - OUTPUT FILE DOESN'T EXIST (%ls)", output.c_str());
            break;
        }
        if (size == 0) {
            moLog(L"ERROR - OUTPUT FILE EXISTS BUT HAS SIZE 0 (%ls)", output.c_str());
            break;
        }
        // Provisional, because the next round writes to the same path. Measured rounds therefore
        // replace this with a copy under a name of its own, while a one-run or unmeasured encoding
        // is moved from here.
        result = encoded;
        if (target.eKind == zeConvertKind::LosslessWebP)
            break;
        if (!target.bSearch) {
            moLog("File size less (or more if -) by: %lld byte(s)", static_cast<long long>(sourceSize - size));
            if (size > sourceSize)
                moLog(L"WARNING: file size increased (%ls) (%lld => %lld byte(s))", m_sFile.c_str(),
                      static_cast<long long>(sourceSize), static_cast<long long>(size));
            break;
        }

        // Measure: decode, compare with the source, and drop the decoded image at once.
        std::optional<uint64_t> sum;
        zsRGBImage decoded;
        if (canMeasure) {
            const std::wstring decodeFile = folder + L"/__delme_tmp_batchconv_for_diff_qual_" + std::to_wstring(quality) +
                                            L"__" + zBatchUniqueName() + L"." + m_sFormat + L".png";
            const zsProgramRun dec = zRunProgram(zConvertDecodeArgs(target, decoder, encoded, decodeFile),
                                                 kImageRunLimitMs, m_fnWait);
            std::string error;
            if (dec.Succeeded() && zReadPNGAsRGB(decodeFile, decoded, error)) {
                sum = zImageDiffSum(sourcePixels, decoded);
                if (!sum)
                    moLog("ERROR: SHOULDNT HAPPEN - TEMP IMAGE FOR QUALITY DIFF HAS INCORRECT DIMENSIONS");
            }
            // This file is not in the CWorkFiles list, so it has to be removed before the return
            // on cancel.
            if (zFileExists(decodeFile))
                zRmFile(decodeFile);
            if (dec.bCancelled)
                return false;
        }
        zeSearchStep step;
        // Tests whether a sum exists, not whether it is zero: a sum of 0 means identical pixels
        // and is a valid measurement.
        if (!sum) {
            step = search.RecordUnmeasured();
        } else {
            const double percent = zConvertDiffPercent(*sum, decoded.nWidth, decoded.nHeight);
            moLog("Total diff %lf %s (quality %d)", percent, zCommafyIntC(*sum).c_str(), quality);
            wchar_t tail[160];
            // Iterations() is one behind here, since Record counts this round later; hence the +
            // 1. The text ends in a dot so that the format word appended below becomes the
            // extension.
            std::swprintf(tail, sizeof tail / sizeof *tail, L"__qual_%d__%lf_(a %s b %s)_%s__iter %d)_.", quality,
                          percent, Commafy(size).c_str(), Commafy(sourceSize).c_str(), zCommafyIntC(*sum).c_str(),
                          search.Iterations() + 1);
            const std::wstring kept = work.Add(encoded + tail + m_sFormat);
            if (zCopyFile(encoded, kept))
                result = kept;
            // On GoOn, Record moves Quality() to the next value, which is why the messages use the
            // `quality` taken at the top of the round.
            step = search.Record(percent, static_cast<uint64_t>(size), kept);
            if (step == zeSearchStep::Reached)
                moLog("BINARY MODE: REACHED QUALITY PERCENT TARGET (at quality %d percentage=%lf target=%lf "
                      "filesize=%s)",
                      quality, percent, m_dTargetPercent, Commafy(size).c_str());
            else if (step == zeSearchStep::CantDivide)
                moLog("BINARY RECURSE MODE: CAN'T DIVIDE FURTHER BUT HAVEN'T EXACTLY HIT TARGET (at quality %d "
                      "percentage=%lf target=%lf filesize=%s)",
                      quality, percent, m_dTargetPercent, Commafy(size).c_str());
        }
        // Out of iterations, or out of qualities between the bounds: the closest tried is the
        // result, not merely the last one encoded.
        if (step == zeSearchStep::MaxIterations || step == zeSearchStep::CantDivide) {
            if (step == zeSearchStep::MaxIterations)
                moLog("MAX ITERATIONS HIT");
            for (const auto& [q, option] : search.Tried())
                moLog(L"BINARY OPTION: qual=%d filesize=%s %ls", q, zCommafyIntC(option.m_nFileSize).c_str(),
                      option.m_sCopyFile.c_str());
            // When no option qualifies, `result` keeps the encoding of this round.
            if (const auto pick = zConvertPickClosest(search.Tried(), m_dTargetPercent, static_cast<uint64_t>(sourceSize))) {
                moLog(L"BINARY: PICKING CLOSEST: qual=%d filesize=%s %ls", pick->m_nQuality,
                      zCommafyIntC(pick->m_nFileSize).c_str(), pick->m_sCopyFile.c_str());
                result = pick->m_sCopyFile;
            }
        }
        // These figures describe the encoding of this round, also when an earlier one has just
        // been picked.
        moLog("File size less (or more if -) by: %lld byte(s)", static_cast<long long>(sourceSize - size));
        if (size > sourceSize)
            moLog(L"WARNING: file size increased (%ls) (%lld => %lld byte(s))", m_sFile.c_str(),
                  static_cast<long long>(sourceSize), static_cast<long long>(size));
        if (step != zeSearchStep::GoOn)
            break;
        // The window handles its events (and Cancel) between two encodings.
        if (m_fnWait && !m_fnWait())
            return false;
    }

    if (!result.empty()) {
        // The times are set after the move, on the delivered file. Neither a failed move nor
        // failed times make the job return false, as that value is reserved for a cancel.
        if (!zBatchMoveIntoPlace(result, output)) {
            moLogError(L"ERROR MOVING THE RESULT INTO PLACE (%ls=>%ls)", result.c_str(), output.c_str());
        } else if (haveTimes && zFileSetTimes(output, times)) {
            moLog("RESTORED FILE TIMESTAMPS");
        } else {
            moLogError("FAILED TO RESTORE FILE TIMESTAMPS");
        }
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    moLog("TOOK: %s ms", zCommafyIntC(static_cast<uint64_t>(ms.count())).c_str());
    moLog("-------------");
    moLog("%s", kBatchStepReturn);
    return true;
}
