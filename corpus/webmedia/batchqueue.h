#pragma once
// The queue of the corpus's batch tools: which jobs a file gets, the texts the progress dialog
// and the log show, the search for the external programs, and the run over a list of files.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class zcBatchJob;

enum class zeBatchJobKind
{
    OptimizePNG,    ///< recompress a PNG in place
    ConvertFormat,  ///< convert an image to sFormat
    H265,           ///< re-encode a video
};

struct zsBatchJobSpec
{
    zeBatchJobKind eKind;
    std::wstring sFormat;  ///< the target format word of ConvertFormat, else ""
    bool operator==(const zsBatchJobSpec& o) const { return eKind == o.eKind && sFormat == o.sFormat; }
};

/// The jobs of a file of MIME type `mime`, in run order. PNG-only: one OptimizePNG for
/// "image/png", nothing else. Otherwise: H265 for "video/..."; for "image/jpeg" and "image/png"
/// one ConvertFormat per entry of `targetFormats` split at "," (blanks trimmed, empty entries
/// skipped; a missing setting means "webp" for JPEG and "bpg" for PNG); "png" for BMP, TGA and
/// Photoshop images; nothing for any other type.
std::vector<zsBatchJobSpec> zBatchJobsFor(const std::wstring& mime, bool pngOnly,
                                          const std::optional<std::wstring>& targetFormats);

/// A job's duration "H:MM:SS" (hours modulo 24), e.g. 3725000 ms gives "1:02:05".
std::string zBatchDurationText(uint64_t ms);

/// The progress text before file number `number` (from 1) of `total`:
/// "Busy [number/total] (converted:N) path".
std::wstring zBatchBusyText(int number, int total, int converted, const std::wstring& path);

/// Where the external programs are searched: the tool folder and the configured folders.
struct zsToolPlaces
{
    std::wstring sToolFolder;               ///< "" when there is none
    std::vector<std::wstring> aConfigured;  ///< the "/ExternalTools" "Path" folders, in order
};

/// The places for a run: "<addOns>/Tools" (created) when the add-ons folder exists, and the
/// configured `pathSetting` split at new lines and ";". In converter mode the tool folder is
/// "<programFolder>/Plugins" and the configured folders play no part.
zsToolPlaces zBatchToolPlaces(const std::wstring& addOnsFolder, const std::wstring& pathSetting,
                              bool converterMode, const std::wstring& programFolder);

/// One program the batch tools look for.
struct zsBatchTool
{
    const wchar_t* key;        ///< its key in g_ExternalTools
    const wchar_t* program;    ///< the program's file name
    const wchar_t* subfolder;  ///< its folder inside the tool folder
    bool bSearchPath;          ///< also look on PATH
};
/// The programs, in search order.
const std::vector<zsBatchTool>& zBatchTools();

/// The ";"-separated search list of a tool: "<tool folder>/<subfolder>" (when there is a tool
/// folder), then the configured folders.
std::wstring zBatchSearchList(const zsToolPlaces& places, const std::wstring& subfolder);

/// Looks for every program of zBatchTools and stores what was found (or "") in g_ExternalTools;
/// logs the places and each result.
void zBatchSearchTools(const zsToolPlaces& places);

/// What the queue needs of its surroundings.
struct zsBatchQueueHooks
{
    /// Shows progress; false when the user cancelled.
    std::function<bool(int position, const std::wstring& text)> fnUpdate;
    /// Makes the job of `spec` for the file; null: the kind is not available (the file is passed).
    std::function<std::unique_ptr<zcBatchJob>(const zsBatchJobSpec& spec, const std::wstring& path)> fnMakeJob;
    /// Lets the windows handle their events between two jobs.
    std::function<void()> fnYield;
    /// The MIME type of a file (zGetMIMEType when empty).
    std::function<std::wstring(const std::wstring& path)> fnMime;
    /// The "/convertformat" "TargetFileFormat" setting; nullopt when it is not set.
    std::optional<std::wstring> sTargetFormats;
};

enum class zeBatchEnd
{
    Done,           ///< every file was handled
    NothingToDo,    ///< the list was empty
    Cancelled,      ///< the user cancelled (between two files, or while a job's program ran)
    JobStopped,     ///< a job returned false of its own
    AlreadyRunning, ///< another batch runs; this one started nothing
};

/// Runs the batch over `files` (relative names taken against the program folder): for each file
/// that exists, its jobs one after the other, each logged with its duration. Each step goes to
/// the log; only the end ("DONE!", "CANCELLED", "CANCELLED!"), "Nothing to do" and a refusal
/// are visible warnings, so no box interrupts a running batch. One batch at a time:
/// a call while another runs (from an event handled during its yields) returns AlreadyRunning.
zeBatchEnd zRunBatchQueue(const std::vector<std::wstring>& files, bool pngOnly, const zsBatchQueueHooks& hooks);

/// True while zRunBatchQueue runs.
bool zBatchIsRunning();
