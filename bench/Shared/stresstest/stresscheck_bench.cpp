// The stress tester's checks after one action, on the short fixture of 117,000 entries beside one
// of 1,000 entries:
//   bench_shared_stresstest [large entries (default 117000)] [small entries (default 1000)] [actions (default 300)]
// For each size it builds the fixture, starts a checker on it (the whole document recorded once),
// then runs the same mix of window-free edits a stress run makes (a flag toggled and announced, a
// new entry, a headword changed, an entry deleted), each followed by the check of what it could
// have changed, and prints the mean, the median and the slowest check after one action, the actions per second
// (edit and check), and the time of one whole check. Last it prints the ratio of the mean checks
// (the goal is within 3).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Shared/stresstest/consistency.h"
#include "Shared/testdata/fixture.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

struct Result {
  double meanCheckMs = 0;
  double medianCheckMs = 0;
  double maxCheckMs = 0;
  double actionsPerSecond = 0;
  double fullCheckMs = 0;
  size_t failures = 0;
};

// One edit as the editor makes it: changed, marked and announced.
void Act(zcDocument& doc, std::mt19937& rng, int step) {
  zcLanguage* section = doc.GetDictionary()->GetLanguage(static_cast<int>(rng() % 2));
  const int n = section->GetNumEntries();
  if (n < 2) return;
  zcEntry* e = section->GetEntry(static_cast<int>(rng() % static_cast<unsigned>(n)));
  switch (step % 4) {
  case 0:
    e->SetIncomplete(!e->IsIncomplete());
    e->SetChanged(true, false);
    zNodeModified(&doc, e, false, false);
    break;
  case 1: {
    auto* added = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
    added->SetLemmaSign((L"bench" + std::to_wstring(step)).c_str());
    section->InsertEntry(added);
    added->SetNew(true, false);
    break;
  }
  case 2: {
    std::vector<zcEntry*> affected;
    e->SetLemmaSign((std::wstring(e->GetLemmaSignL()) + L"x").c_str());
    section->OnLemmaSignChanged(e, affected, true);
    for (zcEntry* a : affected) a->SetChanged(true, false);
    e->SetChanged(true, false);
    break;
  }
  default:
    // An entry without homonyms, which leaves no group to renumber.
    if (section->GetNumExactHomonyms(e) == 1) doc.DeleteTreeFromDoc(e);
    break;
  }
}

Result Run(int entries, int actions) {
  zcDocument doc;
  const Clock::time_point build = Clock::now();
  zBuildFixtureDictionary(doc, entries, 1, zeFixtureShape::Short);
  std::printf("%7d entries: fixture built in %.0f ms\n", entries, Ms(build));
  zcStressChecker checker;
  const Clock::time_point begin = Clock::now();
  checker.Begin(&doc, 1000000);
  std::printf("%7d entries: checker started (every entry recorded) in %.0f ms\n", entries, Ms(begin));
  Result r;
  std::mt19937 rng(5);
  double checks = 0;
  std::vector<double> each;
  const Clock::time_point run = Clock::now();
  for (int i = 0; i < actions; ++i) {
    Act(doc, rng, i);
    zsConsistencyReport report;
    const Clock::time_point t = Clock::now();
    checker.Check(false, report);
    const double ms = Ms(t);
    checks += ms;
    each.push_back(ms);
    r.maxCheckMs = std::max(r.maxCheckMs, ms);
    r.failures += report.aFailures.size();
  }
  const double total = Ms(run);
  r.meanCheckMs = checks / actions;
  std::sort(each.begin(), each.end());
  r.medianCheckMs = each[each.size() / 2];
  r.actionsPerSecond = actions / (total / 1000.0);
  zsConsistencyReport report;
  const Clock::time_point full = Clock::now();
  checker.Check(true, report);
  r.fullCheckMs = Ms(full);
  r.failures += report.aFailures.size();
  std::printf("%7d entries: check after one action %.4f ms on average, median %.4f ms, slowest %.3f ms; "
              "%.0f actions per second (edit and check); whole check %.0f ms; %zu failures\n",
              entries, r.meanCheckMs, r.medianCheckMs, r.maxCheckMs, r.actionsPerSecond, r.fullCheckMs, r.failures);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int large = argc > 1 ? std::max(2, std::atoi(argv[1])) : 117000;
  const int small = argc > 2 ? std::max(2, std::atoi(argv[2])) : 1000;
  const int actions = argc > 3 ? std::max(1, std::atoi(argv[3])) : 300;
  const Result s = Run(small, actions);
  const Result l = Run(large, actions);
  std::printf("ratio of the checks after one action, %d to %d entries: %.2f on average, %.2f median (goal: within 3)\n",
              large, small, l.meanCheckMs / s.meanCheckMs, l.medianCheckMs / s.medianCheckMs);
  return s.failures + l.failures == 0 ? 0 : 1;
}
