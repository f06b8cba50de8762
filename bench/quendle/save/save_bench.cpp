// Saving one changed entry does not grow with the dictionary:
//   bench_quendle_save [small entries (default 1000)] [large entries (default 1000000)] [saves (default 30)]
// builds the short-entry fixture at each size, writes it as a native file and opens it in a fresh
// document, then changes one entry (its translation, at a different place each time) and saves,
// as often as asked. It prints the median and best save time at each size and their ratio, large
// over small (the aim is at most 2). Every save commits to the disk, so the figures include one
// synchronous write of the file's journal.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Shared/testdata/fixture.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Times {
  bool ok = false;
  double median = 0, best = 0;
};

Times MeasureSaves(int entries, int saves) {
  Times t;
  const std::string path = "/tmp/zdbench-save-" + std::to_string(getpid()) + "-" + std::to_string(entries) + ".zddict";
  {
    auto t0 = Clock::now();
    zcDocument built;
    zBuildFixtureDictionary(built, entries, 1, zeFixtureShape::Short);
    zcZedraFile out;
    out.SetDoc(&built);
    if (out.SaveAs(zFromUTF8(path)) < 0) return t;
    std::printf("%8d entries: built and written in %.1f s", entries, Seconds(t0));
  }
  auto doc = std::make_unique<zcDocument>();
  zcZedraFile io;
  io.AttachDoc(doc.get());
  int progress = 0;
  std::wstring status;
  auto t0 = Clock::now();
  if (io.OpenDatasource(zFromUTF8(path)) < 0 || io.LoadDictionary(progress, status) != 0) return t;
  std::printf(", opened in %.1f s\n", Seconds(t0));
  zcLanguage* section = doc->GetDictionary()->GetLanguage(0);
  const int n = section->GetNumEntries();
  std::vector<double> secs;
  std::vector<zcEntry*> none;
  for (int i = 0; i < saves; ++i) {
    zcEntry* e = section->GetEntry((int)((long long)(i + 1) * 7919 % n));
    zcNode* te = e->GetChild(0)->GetChild(0);
    te->DeleteAllChildren();
    te->AddChildLast(doc->AllocateTextNodeWithValue(L"changed " + std::to_wstring(i)));
    e->SetChanged(true, false);
    auto s0 = Clock::now();
    if (io.Save(none) < 0 || io.GetLastSaveRowCount() != 1) {
      std::printf("the save of one entry failed or wrote %d rows\n", io.GetLastSaveRowCount());
      return t;
    }
    secs.push_back(Seconds(s0));
  }
  io.Close();
  // The document is left to the process exit: freeing it is not part of the measure.
  doc.release();
  std::remove(path.c_str());
  std::sort(secs.begin(), secs.end());
  t.ok = true;
  t.median = secs[secs.size() / 2];
  t.best = secs.front();
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int small = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const int large = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000000;
  const int saves = argc > 3 ? std::max(1, std::atoi(argv[3])) : 30;
  Times a = MeasureSaves(small, saves);
  Times b = MeasureSaves(large, saves);
  if (!a.ok || !b.ok) {
    std::printf("a measure failed\n");
    return 1;
  }
  std::printf("save of one changed entry (%d saves each): median %.2f ms at %d entries, %.2f ms at %d entries\n",
              saves, a.median * 1e3, small, b.median * 1e3, large);
  std::printf("ratio %d / %d entries: median %.2f, best %.2f (aim: at most 2; %ld cores)\n", large, small,
              b.median / a.median, b.best / a.best, sysconf(_SC_NPROCESSORS_ONLN));
  return 0;
}
