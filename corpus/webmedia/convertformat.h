#pragma once
// The image job of the batch tools: one source image converted to one target format beside it.
#include "corpus/webmedia/batchjobs.h"

/// Converts `file` to "<file>.<format>". For "webp", "bpg" and "jpg" the encoder's quality is
/// searched (zcQualitySearch) until the decoded result differs from the source by the target
/// percentage within the tolerance, or the closest of the tried results is taken; "lossless.webp"
/// and other words are one run. Every encoding and measurement lies in the job's work folder and
/// is gone when the job ends; the result replaces the output only once complete, with the
/// source's access and modification times. A failed run leaves the output as it was (or the last
/// good result) and the batch goes on; false only when the user cancelled a program's run.
class zcBatchJobConvertFormat : public zcBatchJob
{
public:
    zcBatchJobConvertFormat(std::wstring file, std::wstring format, double targetPercent = 0.55)
        : zcBatchJob(std::move(file)), m_sFormat(std::move(format)), m_dTargetPercent(targetPercent)
    {
    }
    bool DoWork() override;

private:
    std::wstring m_sFormat;
    double m_dTargetPercent;
};
