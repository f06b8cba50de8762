/*
 * Ties the batch queue to the options store, the corpus and the window. zRegisterBatchTools runs
 * first, because it declares the settings and registers the two menu callbacks, which differ in
 * the flag they give zDoBatchProcess. A batch copies the file names out of the corpus, wraps the
 * dialog, the job factory and the event handling into hooks, and hands them to zRunBatchQueue. Job
 * settings are read when MakeJob is called, so they follow the options store even in the middle of
 * a batch.
 */
#include "corpus/webmedia/batchtools_ui.h"

#include <wx/app.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include "Shared/app/fakeidle_ui.h"
#include "Shared/corpus/corpus.h"
#include "Shared/localisation/translate.h"
#include "Shared/options/options.h"
#include "Shared/plugins/plugins.h"
#include "corpus/base/addonsfolder.h"
#include "corpus/base/convertermode.h"
#include "corpus/base/corpushost.h"
#include "corpus/webmedia/batchjobs.h"
#include "corpus/webmedia/batchqueue.h"
#include "corpus/webmedia/convertformat.h"
#include "corpus/webmedia/h265conv.h"
#include "Shared/corpus/corpusmanager.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/runtime/properties.h"

namespace {

// The path list is read at each call, so a folder entered in the options counts from the next
// search without a restart. With no options store the list is empty.
void SearchTools()
{
    zcOptions* options = zGetOptions();
    const std::wstring paths = options ? options->GetString(L"/ExternalTools", L"Path", L"") : std::wstring();
    zBatchSearchTools(zBatchToolPlaces(zGetAddOnsFolder(false), paths, g_bConverterMode, g_sAppPath));
}

void zBatchProcess()
{
    zDoBatchProcess(false);
}

void zOptimizePNGs()
{
    // The search has to come before the test, which reads the table of programs. A missing
    // pngcrush is reported but does not stop the batch; while a batch is running this warning is
    // left out, and zDoBatchProcess reports the refusal.
    SearchTools();
    if (!zBatchIsRunning() && g_ExternalTools[L"pngcrush"].empty())
        moLogVisibleWarning("OPTIMIZEPNGS:WARNING:pngcrush not found");
    zDoBatchProcess(true);
}

// The video settings as they stand now (each job reads them afresh).
zsH265Settings VideoSettings()
{
    // Without an options store the defaults of zsH265Settings stand. They equal the fallbacks
    // below and the values declared in zRegisterBatchTools, so a default has to be changed in all
    // three places.
    zsH265Settings s;
    if (const zcOptions* o = zGetOptions()) {
        s.sPreset = o->GetString(L"/ffmpeg", L"preset", L"medium");
        s.sCRF = o->GetString(L"/ffmpeg/libx265", L"CRF", L"27.0");
        s.nBitrate = o->GetInt(L"/ffmpeg/libx265", L"bitrate", 300);
        s.nPasses = o->GetInt(L"/ffmpeg/libx265", L"passes", 1);
        s.sPools = o->GetString(L"/ffmpeg/libx265", L"pools", L"");
        s.sTargetPercent = o->GetString(L"/ffmpeg", L"UseTargetBitratePercent", L"-1.0");
    }
    return s;
}

std::unique_ptr<zcBatchJob> MakeJob(const zsBatchJobSpec& spec, const std::wstring& path)
{
    switch (spec.eKind) {
    case zeBatchJobKind::OptimizePNG:
        return std::make_unique<zcBatchJobOptimizePNG>(path);
    case zeBatchJobKind::ConvertFormat: {
        const zcOptions* o = zGetOptions();
        const std::wstring text = o ? o->GetString(L"/convertformat", L"TargetQualityDiffPercent", L"0.55") : L"0.55";
        const std::optional<double> target = zConvertTargetPercent(text);
        // Text such as "0" or "-1" yields no target; the job is still made, with 0.55 instead.
        if (!target)
            moLogError(L"TargetQualityDiffPercent \"%ls\" is no number above 0: %g is used", text.c_str(),
                       kConvertDefaultTarget);
        return std::make_unique<zcBatchJobConvertFormat>(path, spec.sFormat, target.value_or(kConvertDefaultTarget));
    }
    case zeBatchJobKind::H265:
        // An empty recorded bitrate makes zH265PlanFor keep the absolute bitrate setting, even
        // when a target percentage is set.
        return std::make_unique<zcBatchJobH265Conv>(path, VideoSettings(), zGetFileProperty(path, L"bitrate"));
    }
    return nullptr;
}

}  // namespace

void zRegisterBatchTools()
{
    moLog("zRegisterBatchTools");
    if (zcOptions* o = zGetOptions()) {
        o->AddProperty(zTYPE_STRING, L"/ffmpeg", L"preset", L"medium", L"slow,medium,fast etc.");
        o->AddProperty(zTYPE_STRING, L"/ffmpeg/libx265", L"CRF", L"27.0",
                       L"rate factor (28 is typical, lower numbers give higher quality but larger filesize) [float]");
        o->AddProperty(zTYPE_INTEGER, L"/ffmpeg/libx265", L"bitrate", L"300",
                       L"Target bitrate (Kbps) used in 2-pass mode (NB, if UseTargetBitratePercent is greater than "
                       L"zero, this setting may be overridden.)");
        o->AddProperty(zTYPE_INTEGER, L"/ffmpeg/libx265", L"passes", L"1",
                       L"Number of passes (either 2 or if anything other than 2, defaults to 1) - for 1-pass mode "
                       L"CRF is used, for 2-pass mode target bitrate is used");
        o->AddProperty(zTYPE_STRING, L"/ffmpeg/libx265", L"pools", L"",
                       L"[Optional and rarely used/set - wouldn't usually use this] If specify e.g. '3' then should "
                       L"restrict to max 3 cores .. usually you'd leave this string EMPTY, be careful of specifying "
                       L"something in here or you could impact performance");
        o->AddProperty(zTYPE_STRING, L"/ffmpeg", L"UseTargetBitratePercent", L"-1.0",
                       L"(NB, if this is greater than zero, the 'bitrate' setting may be overridden.) If this is "
                       L"greater than zero, represents an approximate percent video bitrate to target of the "
                       L"original bitrate (i.e. retrieves the video's bitrate with ffprobe, then makes approximate "
                       L"adjustment to exclude audio stream). Otherwise, target absolute bitrate in 'bitrate' "
                       L"setting. Note, like the 'bitrate' setting, this only applies in 2-pass mode, it is ignored "
                       L"in 1-pass mode where CRF is still used. This is not an ffmpeg setting or an x265 setting, "
                       L"it's a zdCorpus setting. [float]");
        o->AddProperty(zTYPE_STRING, L"/convertformat", L"TargetQualityDiffPercent", L"0.55", L"float");
        o->AddProperty(zTYPE_STRING, L"/convertformat", L"TargetFileFormat", L"webp",
                       L"Comma separated list of one or more formats. Supports webp,bpg,jpg");
        o->AddProperty(zTYPE_STRING, L"/ExternalTools", L"Path", L"",
                       L"Newline- or semi-colon-separated list of zero or more paths to search for external "
                       L"utilities, e.g. conversion tools (cwebp, bpgenc, etc.)");
    }
    // Comes after the settings are declared, since the search reads "Path" from them.
    SearchTools();
    zRegisterToolPlugin(zBatchProcess, L"Batch process files", L"");
    zRegisterToolPlugin(zOptimizePNGs, L"Optimize PNGs", L"");
}

void zDoBatchProcess(bool pngOnly)
{
    // The window handles events while the queue works (see fnYield), so a menu command can enter
    // this function again in the middle of a run. This test keeps a second queue from starting
    // inside the first.
    if (zBatchIsRunning()) {
        moLogVisibleWarning("A batch is already running");
        return;
    }
    SearchTools();
    zcCorpusHost* host = zGetCorpusHost();
    CCorpus* corpus = host ? host->GetCurrentCorpus() : nullptr;
    if (!corpus)
        return;
    // The batch works on this snapshot: texts added or removed meanwhile do not change it.
    std::vector<std::wstring> files;
    // The lock covers just the copying of names and is released before the dialog opens and the
    // queue starts, so it is not held for the length of a batch. Indexes without a text are
    // skipped.
    corpus->Lock();
    for (size_t i = 0; i < corpus->GetNumTexts(); ++i)
        if (const CText* text = corpus->GetText(i))
            files.push_back(text->GetFilename());
    corpus->Unlock();

    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    const int flags = wxPD_CAN_ABORT | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_SMOOTH | wxPD_REMAINING_TIME;
    std::unique_ptr<zcProgressDialog> dialog;
    // An empty corpus gets no dialog, although the queue is still called with an empty list.
    // fnUpdate uses the dialog without a test, so it may be called only when there are files.
    if (!files.empty()) {
        dialog = std::make_unique<zcProgressDialog>(top, L"", L"", flags);
        dialog->Init(zTranslate("GENERIC_PLEASEWAIT") + std::wstring(133, L' '), L"-", static_cast<int>(files.size()),
                     flags);
    }
    zsBatchQueueHooks hooks;
    hooks.fnUpdate = [&dialog](int position, const std::wstring& text) { return dialog->Update(position, text); };
    hooks.fnMakeJob = MakeJob;
    hooks.fnYield = [] {
        moLog("YIELD");
        // The second argument lets a yield inside another yield return quietly instead of being
        // reported as an error. With a null window, wxWidgets disables the program's windows
        // during this call.
        wxSafeYield(nullptr, true);
        moLog("YIELD: done");
        zFakeIdleProcessMessageLoopFor([] { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }, 5);
    };
    // Read once before the queue starts: a format list edited during the run counts from the next
    // batch, unlike the settings that MakeJob reads.
    if (zcOptions* o = zGetOptions())
        hooks.sTargetFormats = o->GetString(L"/convertformat", L"TargetFileFormat", L"");
    zRunBatchQueue(files, pngOnly, hooks);
    if (dialog)
        dialog->Done();
}
