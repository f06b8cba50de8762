/*
 * Re-encodes one video by running ffmpeg into a temporary file and moving the result to its final
 * name once it is complete. The plan decides the output name and whether one or two passes run; an
 * output that already exists ends the job before any work is done. The return value steers the
 * batch: a failed or cancelled encode gives false, while a skipped file, an unusable work folder
 * or a failed move is logged and gives true, so the batch goes on. Once the encoder has started,
 * each way out goes through RemoveWork.
 */
#include "corpus/webmedia/h265conv.h"

#include <filesystem>

#include "corpus/webmedia/batchsteps.h"
#include "platform/filetimes.h"
#include "quendle/base/log.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

const char* const kBang = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!";
// A long film on a slow machine takes hours; a hung encoder still ends some day.
constexpr int kEncodeLimitMs = 24 * 60 * 60 * 1000;

// Removes the job's temporary encode and every pass-statistics file of its unique prefix.
void RemoveWork(const std::wstring& temp, const std::wstring& folder, const std::wstring& prefix)
{
    // Files are matched by the start of their name, so other jobs sharing the folder keep theirs.
    // The prefix must not be empty, since every name starts with an empty one. If the folder
    // cannot be opened, the error code leaves the loop with nothing to visit.
    zBatchRemoveWorkFile(temp);
    std::error_code ec;
    const std::string start = zToUTF8(prefix);
    for (const auto& entry : std::filesystem::directory_iterator(zToUTF8(folder), ec))
        if (entry.path().filename().string().rfind(start, 0) == 0)
            std::filesystem::remove(entry.path(), ec);
}

}  // namespace

bool zcBatchJobH265Conv::DoWork()
{
    const zsH265Plan plan = zH265PlanFor(m_Settings, m_sRecordedBitrate);
    if (plan.bFromSource)
        moLog("TARGETING_AUTO_SMART_REDUCED_BITRATE:%d => %d", plan.nSourceBitrate, plan.nBitrate);
    const int64_t sourceSize = zGetFileSize(m_sFile);
    const std::wstring output = zH265OutputPath(m_sFile, plan);
    if (zFileExists(output)) {
        moLog(L"'%ls' => '%ls' OUTPUT FILE ALREADY EXISTS, SKIPPING", m_sFile.c_str(), output.c_str());
        moLog("%s", kBatchStepReturn);
        return true;
    }
    moLog(L"'%ls' => '%ls' STARTING", m_sFile.c_str(), output.c_str());
    zsFileTimes times;
    // Without readable source times the encode still runs, and the output keeps the times it got
    // when written.
    const bool haveTimes = zBatchReadSourceTimes(m_sFile, times);

    const std::wstring folder = zBatchWorkFolder(L"h265");
    if (folder.empty() || !zEnsureFolderTreeExists(folder)) {
        moLog("ERROR: WITH TEMP OUTPUT FOLDER: CONVERSION FAILED");
        moLog(L"'%ls' => '%ls' DONE", m_sFile.c_str(), output.c_str());
        moLog("%s", kBatchStepReturn);
        return true;
    }
    moLog(L"Using temp output folder: %ls", folder.c_str());
    const std::wstring unique = zBatchUniqueName();
    const std::wstring temp = folder + L"/" + zH265TempName(output, unique);
    // Begins with the unique name because RemoveWork finds the statistics files by that prefix.
    const std::wstring passLog = folder + L"/" + unique + L".pass";
    const std::wstring ffmpeg = zBatchProgram(L"ffmpeg", L"ffmpeg");

    // Only for the log: the outcome is not tested, so a missing ffmpeg shows up as a failed encode
    // below. Both output streams are searched for the version line.
    const zsProgramRun version = zRunProgram({zToUTF8(ffmpeg), "-version"}, 30 * 1000);
    if (!version.asOutput.empty() && version.asOutput[0].find("ffmpeg version") != std::string::npos)
        moLog("%s", version.asOutput[0].c_str());
    if (!version.asErrors.empty() && version.asErrors[0].find("ffmpeg version") != std::string::npos)
        moLog("%s", version.asErrors[0].c_str());
    moLog(L"SETTINGS: crf=%ls preset=%ls pools='%ls' : %ls", plan.sCRF.c_str(), plan.sPreset.c_str(),
          plan.sPools.c_str(), m_sFile.c_str());

    std::vector<std::string> final;
    if (plan.bTwoPass) {
        // Pass 1 gathers the statistics under passLog that pass 2 reads, so both need the same
        // passLog and must run in this order.
        const std::vector<std::string> pass1 = zH265PassArgs(ffmpeg, plan, 1, m_sFile, temp, passLog);
        moLog("EXEC:PASS1:%s", zBatchCommandText(pass1).c_str());
        const zsProgramRun run = zRunProgram(pass1, kEncodeLimitMs, m_fnWait);
        moLog("EXEC:PASS1 COMPLETED [RETURN CODE %d]", run.nExitCode);
        if (!run.Succeeded()) {
            moLog("ERROR: PASS 1 FAILED");
            moLog("CANCELLING");
            RemoveWork(temp, folder, unique);
            return false;
        }
        final = zH265PassArgs(ffmpeg, plan, 2, m_sFile, temp, passLog);
    } else {
        final = zH265OnePassArgs(ffmpeg, plan, m_sFile, temp);
    }
    const zsProgramRun run = zRunProgram(final, kEncodeLimitMs, m_fnWait);
    // Up to here nothing has been written under the output name, so removing the work files is
    // enough and a later run will not skip this video.
    if (!run.Succeeded()) {
        moLog("!!!!!!! RETURN CODE IS NOT 0 !!!!!! [CODE=%d]", run.nExitCode);
        RemoveWork(temp, folder, unique);
        moLog("CANCELLING");
        return false;
    }
    moLog("EXEC_DONE:%s", zBatchCommandText(final).c_str());
    moLog("%s", kBang);

    int64_t size = 0;
    if (!zBatchHasResult(temp, size)) {
        // logged; the source stays as it was
    } else if (!zBatchMoveIntoPlace(temp, output)) {
        moLogError(L"ERROR COPYING TEMP FILE TO ACTUAL OUTPUT FILE (%ls=>%ls)", temp.c_str(), output.c_str());
    } else {
        // Kept signed because an encode can grow: 1,000 bytes becoming 1,200 gives -200, whose
        // sign is printed apart as the formatter is handed an unsigned number.
        const int64_t reduction = sourceSize - size;
        moLog("file size reduction: %s%s byte(s)", reduction < 0 ? "-" : "",
              zCommafyIntC(static_cast<uint64_t>(reduction < 0 ? -reduction : reduction)).c_str());
        // A larger result is reported but kept, as it is already in place.
        if (size > sourceSize) {
            moLog(L"WARNING: file size increased (%ls) (%lld => %lld byte(s))", m_sFile.c_str(),
                  static_cast<long long>(sourceSize), static_cast<long long>(size));
            moLogError("WARNING: file size increased");
        }
        // Set after the move, on the final file.
        if (haveTimes) {
            moLog("RESTORING FILE TIMESTAMP");
            if (!zFileSetTimes(output, times))
                moLog("Failed to SetFileTime");
        }
    }
    // Needed after a successful move too, for the pass statistics are still in the folder.
    RemoveWork(temp, folder, unique);
    moLog("%s", kBang);
    moLog("%s", kBatchStepDone);
    moLog(L"'%ls' => '%ls' DONE", m_sFile.c_str(), output.c_str());
    moLog("%s", kBatchStepReturn);
    return true;
}
