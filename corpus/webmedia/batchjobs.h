#pragma once
// The jobs of the corpus's batch tools: one job works on one source file, synchronously.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/childprocess.h"

struct zsFileTimes;

/// One piece of work on one corpus file. DoWork runs it to its end; false stops the whole batch
/// (the user cancelled the program it ran, or a failure that later files would repeat).
class zcBatchJob
{
public:
    explicit zcBatchJob(std::wstring file) : m_sFile(std::move(file)) {}
    virtual ~zcBatchJob() = default;
    virtual bool DoWork() { return true; }
    /// Called while an external program of the job runs (see zRunProgram); false ends it.
    void SetWaitHook(zfnProgramWait hook) { m_fnWait = std::move(hook); }

protected:
    std::wstring m_sFile;  ///< absolute path of the source file
    zfnProgramWait m_fnWait;
};

/// Recompresses a PNG file in place with the external PNG optimiser ("pngcrush" of
/// g_ExternalTools, else that name on PATH). The source is replaced, atomically and with its
/// access and modification times, only by a complete result that is smaller; in every other case
/// it stays byte for byte as it was. No temporary file is left behind. Returns false only when
/// the optimiser's run was cancelled through the wait hook.
class zcBatchJobOptimizePNG : public zcBatchJob
{
public:
    using zcBatchJob::zcBatchJob;
    bool DoWork() override;
};

/// The folder of one job kind's work files: <user cache>/zdCorpus/batch/<kind> ("" when the home
/// folder is unknown). Not created here.
std::wstring zBatchWorkFolder(const std::wstring& kind);

/// Puts the finished work file `from` at `to` (replacing it) and removes `from`: a rename on the
/// same file system, else a copy written aside at `to` and renamed into place. `to` is either as
/// it was or the complete file. False when neither worked (`from` is then left).
bool zBatchMoveIntoPlace(const std::wstring& from, const std::wstring& to);

/// The program of a g_ExternalTools key: its located path, else `name` (found on PATH).
std::wstring zBatchProgram(const std::wstring& key, const std::wstring& name);

/// A command's arguments joined by blanks, for the log (never run as a command line).
std::string zBatchCommandText(const std::vector<std::string>& args);

/// A unique text for work file names: a new GUID's, else one made of the process and a counter.
std::wstring zBatchUniqueName();

/// Reads the access and modification times of the source `file` into `times`, so that the job's
/// result can be given them, and logs whether it could. False when they could not be read.
bool zBatchReadSourceTimes(const std::wstring& file, zsFileTimes& times);

/// Whether the work file `temp` holds a result: its size in `size` when it exists and is not
/// empty; otherwise the error is logged and the result is false.
bool zBatchHasResult(const std::wstring& temp, int64_t& size);

/// Removes the work file `path` if it exists; a failure to remove it is logged as an error.
void zBatchRemoveWorkFile(const std::wstring& path);
