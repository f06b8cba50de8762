// The options dialog's language switch beside a plain catalogue load, measured in the same run on
// the same files: the shipped English catalogue and a catalogue translating every one of its keys.
// - "switch_ms": zSwitchInterfaceLanguage to that catalogue and back to English (both loads of each
//   switch, the configuration write, the one announcement), with a handler of the announcement
//   that builds every menu title and item text as the main window applies them;
// - "load_ms": LoadLocStrings of the same catalogue, twice, over the English base;
// - "ratio" = switch_ms / load_ms (target 3 or less).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Shared/localisation/catalogs.h"
#include "editor/settings/optionsedit.h"
#include "editor/shell/uilanguage.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace
{
template <class F>
double Millis(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

/// A catalogue translating every key of the English one ("<original> (T)").
fs::path WriteFullTranslation(const fs::path& folder)
{
    zcLocalisationEngine english;
    english.LoadLocStrings(zFromUTF8((fs::path(ZD_BENCH_CATALOGS) / "English.lang").string()), true, true);
    for (size_t i = 0; i < english.GetNumLocStrings(); ++i) {
        zsLocString& s = english.GetLocString(i);
        s.sTranslation = s.sOriginal + L" (T)";
    }
    const fs::path path = folder / "Full.lang";
    english.SaveLocStrings(zFromUTF8(path.string()), true);
    return path;
}

void BM_LanguageSwitch(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / ("zd-langbench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path full = WriteFullTranslation(folder);
    g_sCatalogFolder = zFromUTF8((fs::path(ZD_BENCH_CATALOGS) / "").string());
    g_sCatalogFolderUser = zFromUTF8(folder.string());
    g_sCatalogFile.clear();
    zLocalisationLoadCatalogs(g_LocEngine);

    size_t texts = 0;
    int owner = 0;
    Evt_InterfaceLanguageChanged.AddHandler(&owner, [&](zcEvent*, void*, void*) {
        texts += zBuildMenuRelabelTable(g_LocEngine, L"Zedra", true, false).size();
        texts += zBuildTopMenuTitles(g_LocEngine, false).size();
    });
    const std::wstring fullPath = zFromUTF8(full.string());
    const std::wstring englishPath = g_sCatalogFolder + L"English.lang";
    double switchMs = 0, loadMs = 0;
    int rounds = 0;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i, ++rounds) {
            switchMs += Millis([&] {
                zSwitchInterfaceLanguage(fullPath, nullptr);
                zSwitchInterfaceLanguage(L"", nullptr);
            });
            zcLocalisationEngine plain;
            plain.LoadLocStrings(englishPath, true, true);
            loadMs += Millis([&] {
                plain.LoadLocStrings(fullPath, false, false);
                plain.LoadLocStrings(fullPath, false, false);
            });
        }
    }
    Evt_InterfaceLanguageChanged.RemoveHandler(&owner);
    state.counters["keys"] = static_cast<double>(g_LocEngine.GetNumLocStrings());
    state.counters["texts_built"] = static_cast<double>(texts) / rounds;
    state.counters["switch_ms"] = switchMs / rounds;
    state.counters["load_ms"] = loadMs / rounds;
    state.counters["ratio"] = loadMs > 0 ? switchMs / loadMs : 0;
    fs::remove_all(folder);
}
} // namespace

BENCHMARK(BM_LanguageSwitch)->Unit(benchmark::kMillisecond)->Iterations(1);
