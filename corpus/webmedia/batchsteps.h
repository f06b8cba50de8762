#pragma once
// The step lines every batch job writes to the log, spelled once for all jobs (the log readers
// of earlier versions look for these words).

/// After a job's work, before its result is reported.
inline constexpr const char* kBatchStepDone = "BLOCK_DONE";
/// The last line of a job's run, whatever its result.
inline constexpr const char* kBatchStepReturn = "DOWORK_RETURN";
