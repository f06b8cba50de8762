#pragma once
// The video job of the batch tools: one video re-encoded to H.265 with AAC sound beside it.
#include "corpus/webmedia/batchjobs.h"
#include "corpus/webmedia/convertrules.h"

/// Re-encodes `file` with ffmpeg ("ffmpeg" of g_ExternalTools, else on PATH) to
/// "<file><settings tag>.h265.mp4": one pass at the rate factor, or two passes towards the bitrate
/// of zH265PlanFor (`recordedBitrate`: the source's bitrate the corpus recorded, "" when none).
/// Skips a video whose output exists. The encode is written in the job's work folder and moved
/// beside the source only when complete, with the source's access and modification times; the
/// encoder's pass statistics stay in the work folder and are removed. False (the batch stops) when
/// a run failed or was cancelled; the work folder then holds nothing of the job either.
class zcBatchJobH265Conv : public zcBatchJob
{
public:
    zcBatchJobH265Conv(std::wstring file, zsH265Settings settings, std::wstring recordedBitrate)
        : zcBatchJob(std::move(file)), m_Settings(std::move(settings)), m_sRecordedBitrate(std::move(recordedBitrate))
    {
    }
    bool DoWork() override;

private:
    zsH265Settings m_Settings;
    std::wstring m_sRecordedBitrate;
};
