// The translation-file drivers on large generated files, each load beside `xmllint --stream
// --noout` on the same file in the same run ("xmllint_ratio": our time / xmllint's; target within
// 4), and each write-back timed with `xmllint --noout` on the written file printed beside it:
// - TBX, 100,000 termEntries × 5 languages (English, Russian, Greek, Chinese, Arabic terms), all
//   languages and a two-language subset: "entries_per_s" and "peak_MB" (the load's own peak
//   resident memory, measured in a child process), then OutputTBX through SaveAs;
// - TMX and XLIFF files of about 25 and 50 MB of the same texts, loaded and saved back (the TMX is
//   one entry holding every unit: twice the size should take twice the time).
// "xmllint_cpu_ratio" compares CPU seconds, which a busy machine distorts less than wall time.
// "write_peak_MB" is the write-back's peak resident memory beyond the loaded document, beside
// "document_MB", what the loaded document holds.
// Every load, the write-backs' included, runs in a fresh child of a parent that loads nothing.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "bench/common/memory.h"
#include "editor/formats/tbximporter.h"
#include "editor/formats/translationimporters.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

double Seconds(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double CPUSeconds(const struct rusage& u)
{
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

/// Wall seconds of a command (0 when it failed); its CPU seconds into `cpu` when given. The
/// machine may be shared: the CPU figures compare fairly where the wall times do not.
double CommandSeconds(const std::string& command, double* cpu = nullptr)
{
    struct rusage before {}, after {};
    ::getrusage(RUSAGE_CHILDREN, &before);
    int rc = 0;
    const double s = Seconds([&] { rc = std::system(command.c_str()); });
    ::getrusage(RUSAGE_CHILDREN, &after);
    if (cpu)
        *cpu = CPUSeconds(after) - CPUSeconds(before);
    return rc == 0 ? s : 0;
}

fs::path Scratch(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / ("zd-bench-tr-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

struct Lang
{
    const char* code;
    const char* word;
};
const Lang kLangs[5] = {{"en", "term"},
                        {"ru", "\xD1\x82\xD0\xB5\xD1\x80\xD0\xBC\xD0\xB8\xD0\xBD"},              // термин
                        {"el", "\xCF\x8C\xCF\x81\xCE\xBF\xCF\x82"},                              // όρος
                        {"zh", "\xE6\x9C\xAF\xE8\xAF\xAD"},                                      // 术语
                        {"ar", "\xD9\x85\xD8\xB5\xD8\xB7\xD9\x84\xD8\xAD"}};                     // مصطلح

void WriteTBX(const fs::path& path, int entries)
{
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"en\">\n"
           "<martifHeader><fileDesc><sourceDesc><p>Generated</p></sourceDesc></fileDesc></martifHeader>\n<text><body>\n";
    for (int i = 0; i < entries; ++i) {
        out << "<termEntry id=\"e" << i << "\"><descrip type=\"subjectField\">field " << (i % 40) << "</descrip>";
        for (const Lang& l : kLangs) {
            out << "<langSet xml:lang=\"" << l.code << "\"><tig><term>" << l.word << " " << i
                << "</term><termNote type=\"partOfSpeech\">noun</termNote></tig>";
            if (i % 3 == 0)
                out << "<tig><term>" << l.word << " " << i << " &amp; synonym</term></tig>";
            out << "</langSet>";
        }
        out << "</termEntry>\n";
    }
    out << "</body></text></martif>\n";
}

void WriteTMX(const fs::path& path, size_t bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\"><header creationtool=\"bench\" "
           "srclang=\"en\" datatype=\"plaintext\" segtype=\"sentence\" adminlang=\"en\" o-tmf=\"none\"/><body>\n";
    for (size_t i = 0; (size_t)out.tellp() < bytes; ++i)
        for (int t = 1; t < 5; ++t) {
            out << "<tu tuid=\"" << i << "-" << t << "\"><tuv xml:lang=\"en\"><seg>The " << kLangs[0].word << " number " << i
                << " &lt;b&gt; in a sentence.</seg></tuv><tuv xml:lang=\"" << kLangs[t].code << "\"><seg>"
                << kLangs[t].word << " " << i << " " << kLangs[t].word << "</seg></tuv></tu>\n";
        }
    out << "</body></tmx>\n";
}

void WriteXLIFF(const fs::path& path, size_t bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.1\" "
           "xmlns=\"urn:oasis:names:tc:xliff:document:1.1\"><file original=\"bench.po\" source-language=\"en\" "
           "target-language=\"ru\" datatype=\"po\"><body>\n";
    for (size_t i = 0; (size_t)out.tellp() < bytes; ++i)
        out << "<trans-unit id=\"" << i << "\"><source>The " << kLangs[0].word << " number " << i
            << " in a sentence.</source><target state=\"translated\">" << kLangs[1].word << " " << i << " "
            << kLangs[1].word << "</target><note>from " << kLangs[4].word << "</note></trans-unit>\n";
    out << "</body></file></xliff>\n";
}

/// What a child measured besides its seconds (MB): the write's peak resident size beyond the
/// loaded document, and the memory the document holds. Set in the child, read back by the parent.
double g_fChildPeakMB = 0, g_fChildDocumentMB = 0;

/// Runs `f` in a child process: the seconds it reports (through a pipe), the child's CPU seconds
/// and peak resident size (KB); false when the child failed. Every load of this file runs in a
/// child forked from a parent that never loaded a document itself: a child of a parent that had
/// loaded (and freed) one would build its tree in the parent's pooled node memory, paying a
/// copy-on-write fault for every page it touches, and measure that instead of the load.
bool RunInChild(const std::function<bool(double&)>& f, double& seconds, long& kb, double& cpu)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        double t = 0;
        const bool ok = f(t);
        const double out[3] = {t, g_fChildPeakMB, g_fChildDocumentMB};
        (void)!::write(fds[1], out, sizeof out);
        ::_exit(ok ? 0 : 1);
    }
    ::close(fds[1]);
    double in[3] = {};
    const bool got = ::read(fds[0], in, sizeof in) == (ssize_t)sizeof in;
    ::close(fds[0]);
    seconds = in[0];
    g_fChildPeakMB = in[1];
    g_fChildDocumentMB = in[2];
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    kb = usage.ru_maxrss;
    cpu = CPUSeconds(usage);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// Runs `load` in a child process: its seconds, its CPU seconds and its peak resident memory
/// above an idle child's (MB); false when the child failed.
bool InChild(const std::function<bool(double&)>& load, double& seconds, double& cpu, double& peakMB)
{
    double idle = 0, idleCPU = 0;
    long baseKB = 0, loadKB = 0;
    if (!RunInChild([](double&) { return true; }, idle, baseKB, idleCPU) || !RunInChild(load, seconds, loadKB, cpu))
        return false;
    cpu -= idleCPU;
    peakMB = (loadKB - baseKB) / 1024.0;
    return true;
}

/// Loads `path` with the driver into a new document: false when the load failed.
bool Load(CXMLImporter* io, const fs::path& path, zcDocument& doc)
{
    io->AttachDoc(&doc);
    io->OpenDatasource(zFromUTF8(path.string()));
    int progress = 0;
    std::wstring status;
    const int rc = io->LoadDictionary(progress, status);
    for (int i = 0; rc != 0 && i < io->GetNumLoadErrors(); ++i)
        std::fprintf(stderr, "load: %ls\n", io->GetLoadError(i));
    return rc == 0;
}

// Arg: 0 all languages, 1 the subset "en, ru".
void BM_TBXLoadAndWrite(benchmark::State& state)
{
    const bool subset = state.range(0) != 0;
    const int n = 100000;
    const fs::path dir = Scratch(subset ? "tbx-subset" : "tbx");
    const fs::path file = dir / "terms.tbx", back = dir / "back.tbx";
    WriteTBX(file, n);
    zsTBXImportSettings settings;
    if (subset) {
        settings.bLoadAllLanguages = false;
        settings.sLanguageList = L" en, ru";
    }
    double seconds = 0, cpu = 0, peak = 0, write = 0;
    for (auto _ : state) {
        const bool ok = InChild(
            [&](double& s) {
                zcDocument doc;
                CTBXImporter io(settings);
                bool loaded = false;
                s = Seconds([&] { loaded = Load(&io, file, doc); });
                return loaded && io.GetEntriesLoaded() >= n;
            },
            seconds, cpu, peak);
        if (!ok) {
            state.SkipWithError("the TBX load failed");
            break;
        }
        // The write-back, in a child of its own too.
        long kb = 0;
        double writeCPU = 0;
        const bool written = RunInChild(
            [&](double& s) {
                zdbench::TrimHeap();
                const long before = zdbench::AnonResidentKB();
                zcDocument doc;
                CTBXImporter io(settings);
                if (!Load(&io, file, doc))
                    return false;
                g_fChildDocumentMB = (zdbench::AnonResidentKB() - before) / 1024.0;
                zdbench::PeakMeter meter;
                meter.Start();
                bool saved = false;
                s = Seconds([&] { saved = io.SaveAs(zFromUTF8(back.string())) == 0; });
                g_fChildPeakMB = meter.PeakBeyondKB() / 1024.0;
                io.DetachDoc();
                return saved;
            },
            write, kb, writeCPU);
        if (!written)
            state.SkipWithError("OutputTBX failed");
    }
    double lintCPU = 0;
    const double lint = CommandSeconds("xmllint --stream --noout '" + file.string() + "' 2>/dev/null", &lintCPU);
    state.counters["file_MB"] = fs::file_size(file) / 1e6;
    state.counters["load_s"] = seconds;
    state.counters["entries_per_s"] = n / seconds;
    state.counters["load_cpu_s"] = cpu;
    state.counters["peak_MB"] = peak;
    if (lint > 0)
        state.counters["xmllint_ratio"] = seconds / lint;
    if (lintCPU > 0)
        state.counters["xmllint_cpu_ratio"] = cpu / lintCPU;
    state.counters["write_s"] = write;
    state.counters["write_peak_MB"] = g_fChildPeakMB;
    state.counters["document_MB"] = g_fChildDocumentMB;
    state.counters["xmllint_noout_written_s"] = CommandSeconds("xmllint --noout '" + back.string() + "' 2>/dev/null");
    fs::remove_all(dir);
}
BENCHMARK(BM_TBXLoadAndWrite)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

// Args: 0 TMX, 1 XLIFF; the file's size in MB (25 and 50: the load time should double, no more).
void BM_TranslationFileLoadAndWrite(benchmark::State& state)
{
    const bool xliff = state.range(0) != 0;
    const size_t megabytes = (size_t)state.range(1);
    const fs::path dir = Scratch(xliff ? "xliff" : "tmx");
    const fs::path file = dir / (xliff ? "units.xlf" : "units.tmx"), back = dir / (xliff ? "back.xlf" : "back.tmx");
    if (xliff)
        WriteXLIFF(file, megabytes << 20);
    else
        WriteTMX(file, megabytes << 20);
    double seconds = 0, cpu = 0, peak = 0, write = 0;
    for (auto _ : state) {
        const bool ok = InChild(
            [&](double& s) {
                zcDocument doc;
                std::unique_ptr<CXMLImporter> io(xliff ? static_cast<CXMLImporter*>(new CXLIFFImporter)
                                                       : static_cast<CXMLImporter*>(new CTMXImporter));
                bool loaded = false;
                s = Seconds([&] { loaded = Load(io.get(), file, doc); });
                io->DetachDoc();
                return loaded;
            },
            seconds, cpu, peak);
        if (!ok) {
            state.SkipWithError("the load failed");
            break;
        }
        long kb = 0;
        double writeCPU = 0;
        const bool written = RunInChild(
            [&](double& s) {
                zdbench::TrimHeap();
                const long before = zdbench::AnonResidentKB();
                zcDocument doc;
                std::unique_ptr<CXMLImporter> io(xliff ? static_cast<CXMLImporter*>(new CXLIFFImporter)
                                                       : static_cast<CXMLImporter*>(new CTMXImporter));
                if (!Load(io.get(), file, doc))
                    return false;
                g_fChildDocumentMB = (zdbench::AnonResidentKB() - before) / 1024.0;
                zdbench::PeakMeter meter;
                meter.Start();
                bool saved = false;
                s = Seconds([&] { saved = io->SaveAs(zFromUTF8(back.string())) == 0; });
                g_fChildPeakMB = meter.PeakBeyondKB() / 1024.0;
                io->DetachDoc();
                return saved;
            },
            write, kb, writeCPU);
        if (!written)
            state.SkipWithError("the load or the write-back failed");
    }
    double lintCPU = 0;
    const double lint = CommandSeconds("xmllint --stream --noout '" + file.string() + "' 2>/dev/null", &lintCPU);
    state.counters["file_MB"] = fs::file_size(file) / 1e6;
    state.counters["load_s"] = seconds;
    state.counters["load_cpu_s"] = cpu;
    state.counters["xmllint_s"] = lint;
    state.counters["peak_MB"] = peak;
    if (lint > 0)
        state.counters["xmllint_ratio"] = seconds / lint;
    if (lintCPU > 0)
        state.counters["xmllint_cpu_ratio"] = cpu / lintCPU;
    state.counters["write_s"] = write;
    state.counters["write_peak_MB"] = g_fChildPeakMB;
    state.counters["document_MB"] = g_fChildDocumentMB;
    state.counters["xmllint_noout_written_s"] = CommandSeconds("xmllint --noout '" + back.string() + "' 2>/dev/null");
    fs::remove_all(dir);
}
BENCHMARK(BM_TranslationFileLoadAndWrite)
    ->ArgsProduct({{0, 1}, {25, 50}})
    ->ArgNames({"xliff", "MB"})
    ->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
