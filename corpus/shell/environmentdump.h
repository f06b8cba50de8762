#pragma once
// The corpus program's version and the environment block it writes to the log at start-up.

/// The program's version text and major version, as the log and the reports name them.
extern const char* const kCorpusVersion;
constexpr int kCorpusMajorVersion = 15;

/// Writes the environment block to the log: a line of 49 dashes, date and time, version, system,
/// locale, build, the path globals, processor, type sizes, memory and disk, another line of
/// dashes. Disk lines only when the program folder's file system answers; process memory lines
/// only when the process's memory can be read.
void zLogCorpusEnvironment();
