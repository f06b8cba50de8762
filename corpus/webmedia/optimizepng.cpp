#include "corpus/webmedia/batchjobs.h"

#include "corpus/webmedia/batchsteps.h"
#include "platform/filetimes.h"
#include "platform/knownfolders.h"
#include "quendle/base/log.h"
#include "quendle/text/guid.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

const char* const kBang = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!";
// Long enough for any real image; a hung optimiser does not hold the batch for ever.
constexpr int kOptimizeLimitMs = 10 * 60 * 1000;

}  // namespace

bool zcBatchJobOptimizePNG::DoWork()
{
    const std::wstring folder = zBatchWorkFolder(L"optimizepng");
    if (folder.empty() || !zEnsureFolderTreeExists(folder)) {
        moLogError("ERROR WITH TEMP OUTPUT FOLDER");
        return true;
    }
    moLog(L"PNG_OPTIMIZE:%ls", m_sFile.c_str());
    moLog(L"Using temp output folder: %ls", folder.c_str());
    const int64_t before = zGetFileSize(m_sFile);
    zsFileTimes times;
    const bool haveTimes = zBatchReadSourceTimes(m_sFile, times);
    zGUID guid;
    const std::wstring temp = folder + L"/" + (zCreateGUID(guid) ? zGUIDToString(guid) + L".png" : zFilenameGetNameWithoutPath(m_sFile));

    const std::wstring program = zBatchProgram(L"pngcrush", L"pngcrush");
    // Each path is one argument; both are absolute, so neither can be read as an option.
    const zsProgramRun run =
        zRunProgram({zToUTF8(program), "-reduce", zToUTF8(m_sFile), zToUTF8(temp)}, kOptimizeLimitMs, m_fnWait);
    if (!run.Succeeded()) {
        moLog("!!!!!!! RETURN CODE IS NOT 0 !!!!!! [CODE=%d]", run.nExitCode);
        zBatchRemoveWorkFile(temp);
        return !run.bCancelled;
    }
    moLog("%s", kBang);
    int64_t result = 0;
    if (!zBatchHasResult(temp, result)) {
        // logged; the source stays as it was
    } else if (before >= 0 && result >= before) {
        // A result that is not smaller gains nothing: the source stays exactly as it was.
        moLog(L"PNG file not replaced: no size reduction (%ls) (%lld => %lld byte(s))", m_sFile.c_str(),
                            static_cast<long long>(before), static_cast<long long>(result));
    } else if (!zCopyFile(temp, m_sFile)) {
        // The copy is written aside and renamed into place, so a failure leaves the source whole.
        moLogError(L"ERROR COPYING TEMP FILE TO ACTUAL OUTPUT FILE (%ls=>%ls)", temp.c_str(), m_sFile.c_str());
    } else {
        moLog("PNG file size reduction: %s byte(s)",
                            zCommafyIntC(static_cast<uint64_t>(before - result)).c_str());
        if (haveTimes) {
            moLog("RESTORING FILE TIMESTAMP");
            if (!zFileSetTimes(m_sFile, times))
                moLogError("Failed to set the file times");
        }
    }
    zBatchRemoveWorkFile(temp);
    moLog("%s", kBang);
    moLog("%s", kBatchStepDone);
    moLog(L"PNG_OPTIMIZE: %ls DONE", m_sFile.c_str());
    moLog("%s", kBatchStepReturn);
    return true;
}
