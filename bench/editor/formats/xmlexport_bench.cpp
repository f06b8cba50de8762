// The XML exports on 100,000 entries, each beside its reference measured in the same run:
// - formatted XML of every section beside the HTML export of the same sections (the same walk):
//   counter "html_ratio" (ours / HTML, target within 1.5), and "xmllint_s", the time xmllint
//   --noout takes to read the written file (the floor of any XML writer's output);
// - the raw folder export (one file per entry, local disk): "files_per_s" (target 1,000 or more)
//   beside Python writing the same files ("python_files_per_s"), and "folder_checks", the
//   folder checks the target made (one per folder);
// - the one-file raw export beside the native XML exporter on the same document: "xml_ratio"
//   (ours / native, target within 1.5).
// Each export prints its peak resident memory beyond what was resident before it ("peak_MB",
// "html_peak_MB", "native_peak_MB") beside what the document holds ("document_MB").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/common/memory.h"
#include "editor/formats/exporttarget.h"
#include "editor/formats/rawxmlexport.h"
#include "editor/formats/xmlfexport.h"
#include "quendle/export/htmlexport.h"
#include "quendle/io/exportoptions.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/xml/nativexml.h"

namespace fs = std::filesystem;

namespace {

const int kEntries = 100000;

/// A two-section document: headword, pronunciation and a sense with a translation per entry.
std::unique_ptr<zcDocument> MakeDoc(int entries)
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    doc->CreateDefaultZedraDTD();
    doc->CreateDefaultRefLabels();
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->CreateMonolingual(L"Bench", L"English", 0, L"", L"");
    zcLanguage* sections[2] = {dict->GetLanguage(0), dict->AddLanguage(L"German", 0)};
    for (int i = 0; i < entries; ++i) {
        auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        const std::wstring word = L"word" + std::to_wstring(i) + (i % 7 ? L"" : L" & %ispecial%i");
        e->SetLemmaSign(word.c_str());
        e->SetAttributeSByID(ATTRID_ENTRY_PRONUNCIATION, (L"w\u025C\u02D0d" + std::to_wstring(i % 100)).c_str());
        zcNode* sense = doc->AllocateElementByID(ELEMID_SENSE);
        e->AddChildLast(sense);
        zcNode* te = doc->AllocateElementByID(ELEMID_TE);
        te->SetAttributeSByID(0, (L"translation of " + word).c_str());
        sense->AddChildLast(te);
        sections[i % 2]->InsertEntry(e);
    }
    return doc;
}

/// What the document holds (MB), measured as it is built.
double g_fDocumentMB = 0;

zcDocument* Doc()
{
    static std::unique_ptr<zcDocument> doc = [] {
        zdbench::TrimHeap();
        const long before = zdbench::AnonResidentKB();
        auto made = MakeDoc(kEntries);
        g_fDocumentMB = (zdbench::AnonResidentKB() - before) / 1024.0;
        return made;
    }();
    return doc.get();
}

/// Runs f and raises `peak` to the peak resident size (MB) it reached beyond what was resident
/// before it; returns f's seconds.
template <class F>
double Measured(F&& f, double& peak);

std::vector<zcEntry*> AllEntries(zcDocument* doc)
{
    std::vector<zcEntry*> out;
    zcDictionary* dict = doc->GetDictionary();
    for (int s = 0; s < dict->GetNumLanguages(); ++s)
        for (int i = 0; i < dict->GetLanguage(s)->GetNumEntries(); ++i)
            out.push_back(dict->GetLanguage(s)->GetEntry(i));
    return out;
}

template <class F>
double Seconds(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

template <class F>
double Measured(F&& f, double& peak)
{
    zdbench::PeakMeter meter;
    meter.Start();
    const double seconds = Seconds(f);
    peak = std::max(peak, meter.PeakBeyondKB() / 1024.0);
    return seconds;
}

fs::path Dir(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / ("zd-bench-xml-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void BM_FormattedXMLBesideHTML(benchmark::State& state)
{
    zcDocument* doc = Doc();
    const fs::path dir = Dir("xmlf");
    zcDictionary* dict = doc->GetDictionary();
    const zsXMLFNames names = zXMLFFormattingNames(doc->GetDTD());
    double ours = 0, html = 0, lint = 0, peak = 0, htmlPeak = 0;
    int runs = 0;
    for (auto _ : state) {
        ours += Measured([&] {
            for (int s = 0; s < dict->GetNumLanguages(); ++s)
                if (!zExportSectionXMLF(doc, dict->GetLanguage(s), (dir / (std::to_string(s) + ".xml")).wstring(),
                                        SExportOptions(), names, {}))
                    state.SkipWithError("the formatted XML export failed");
        }, peak);
        html += Measured([&] {
            for (int s = 0; s < dict->GetNumLanguages(); ++s)
                if (!Test_ExportHTML(doc, dict->GetLanguage(s), (dir / (std::to_string(s) + ".html")).wstring()))
                    state.SkipWithError("the HTML export failed");
        }, htmlPeak);
        lint += Seconds([&] {
            if (std::system(("xmllint --noout '" + (dir / "0.xml").string() + "' '" + (dir / "1.xml").string() + "'").c_str()))
                state.SkipWithError("xmllint refused the formatted XML");
        });
        ++runs;
    }
    state.counters["entries_per_s"] = benchmark::Counter((double)kEntries * runs / ours);
    state.counters["html_ratio"] = ours / html;
    state.counters["html_s"] = html / runs;
    state.counters["xmllint_s"] = lint / runs;
    state.counters["peak_MB"] = peak;
    state.counters["html_peak_MB"] = htmlPeak;
    state.counters["document_MB"] = g_fDocumentMB;
    fs::remove_all(dir);
}
BENCHMARK(BM_FormattedXMLBesideHTML)->Unit(benchmark::kMillisecond)->Iterations(1);

/// The disk target counting its folder checks.
class CCountingTarget : public CExportTargetDisk
{
public:
    bool EnsureFolderExists(const std::wstring& folder) override
    {
        ++m_nChecks;
        return CExportTargetDisk::EnsureFolderExists(folder);
    }
    int m_nChecks = 0;
};

void BM_RawFolderExport(benchmark::State& state)
{
    zcDocument* doc = Doc();
    const std::vector<zcEntry*> entries = AllEntries(doc);
    double ours = 0, python = 0;
    int runs = 0, checks = 0;
    for (auto _ : state) {
        const fs::path dir = Dir("raw");
        CCountingTarget target;
        target.SetFolder(dir.string());
        zsRawXMLReport report;
        ours += Seconds([&] { zExport_RawXMLEntries(doc, entries, &target, true, &report); });
        checks = target.m_nChecks;
        if (report.nExported != (int)entries.size())
            state.SkipWithError("not every entry was written");
        // Python writes the same files (names and contents read first, outside the timing).
        const fs::path copy = Dir("raw-python");
        const std::string script = (copy / "write.py").string();
        std::ofstream(script) << "import os, sys, time\n"
                                 "src, dst = sys.argv[1], sys.argv[2]\n"
                                 "data = [(n, open(os.path.join(src, n), 'rb').read()) for n in os.listdir(src)]\n"
                                 "t0 = time.perf_counter()\n"
                                 "for n, b in data:\n"
                                 "    with open(os.path.join(dst, n), 'wb') as f: f.write(b)\n"
                                 "print(time.perf_counter() - t0)\n";
        FILE* pipe = ::popen(("python3 '" + script + "' '" + dir.string() + "' '" + copy.string() + "'").c_str(), "r");
        char line[64] = {};
        if (pipe && std::fgets(line, sizeof line, pipe))
            python += std::atof(line);
        if (pipe)
            ::pclose(pipe);
        fs::remove_all(dir);
        fs::remove_all(copy);
        ++runs;
    }
    state.counters["files_per_s"] = benchmark::Counter((double)entries.size() * runs / ours);
    if (python > 0)
        state.counters["python_files_per_s"] = benchmark::Counter((double)entries.size() * runs / python);
    state.counters["folder_checks"] = checks;
}
BENCHMARK(BM_RawFolderExport)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RawOneFileBesideNativeXML(benchmark::State& state)
{
    zcDocument* doc = Doc();
    const std::vector<zcEntry*> entries = AllEntries(doc);
    const fs::path dir = Dir("one");
    double ours = 0, native = 0, peak = 0, nativePeak = 0;
    int runs = 0;
    for (auto _ : state) {
        ours += Measured([&] {
            if (zExport_RawXMLEntriesAsOneFile((dir / "one.xml").wstring(), doc, entries) != 1)
                state.SkipWithError("the one-file export failed");
        }, peak);
        native += Measured([&] {
            zsExportRequest request{(dir / "native.xml").wstring(), nullptr, nullptr};
            if (Export_XML(doc, SExportOptions(), &request) < 0)
                state.SkipWithError("the native XML export failed");
        }, nativePeak);
        ++runs;
    }
    state.counters["peak_MB"] = peak;
    state.counters["native_peak_MB"] = nativePeak;
    state.counters["document_MB"] = g_fDocumentMB;
    state.counters["entries_per_s"] = benchmark::Counter((double)entries.size() * runs / ours);
    state.counters["xml_ratio"] = ours / native;
    state.counters["native_s"] = native / runs;
    fs::remove_all(dir);
}
BENCHMARK(BM_RawOneFileBesideNativeXML)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
