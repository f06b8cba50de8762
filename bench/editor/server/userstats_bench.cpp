// The user statistics at size: 100,000 entries of the fixture, each last changed by one of ten
// users on a day of the last three years, gathered per section and drawn as the report page (the
// work of the statistics dialog, counter "report_ms", target under 2 s), beside Python counting
// the same dates per section, day and user from a plain dump written here (counter
// "python_ratio": ours over Python's, both measured in this run).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Shared/editing/nodesetup.h"
#include "Shared/editing/structure.h"
#include "Shared/testdata/fixture.h"
#include "editor/server/userstats.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/utf.h"

namespace {

using Clock = std::chrono::steady_clock;

// Fills a fixture dictionary with change dates and users from a fixed-seed generator and writes
// the same values to a temporary dump, so both sides count identical data. The report is then
// gathered and built from the document in this process, while a Python child process counts the
// dump. Both totals are checked against the number of lines written before a ratio is published,
// since times for unequal work would not compare.
double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

constexpr int kUsers = 10;
// Day offsets run from 0 to 1094, so with today at 2026-12-15 the oldest possible date is
// 2023-12-17.
constexpr int kDays = 3 * 365;

// Looks an attribute up by its default type rather than its name, and gives null when the element
// has none of that kind.
const zcAttribute* FirstOfKind(const zcElement* elem, zeDefaultType kind)
{
    for (unsigned i = 0; i < elem->GetNumAttributes(); ++i)
        if (elem->GetAttribute(i)->GetDefaultType() == kind)
            return elem->GetAttribute(i);
    return nullptr;
}

/// Python's time to count the dump's lines ("section<TAB>date time<TAB>user") per section and day
/// and per section, user and day, in seconds, and the dated lines it counted; -1 when it fails.
double PythonSeconds(const std::filesystem::path& path, long& counted)
{
    // The script sits inside shell double quotes, so it must use only single quotes itself. Its
    // clock starts after the imports and stops before the sum, which leaves interpreter start-up
    // out of the result.
    const std::string command =
        "/usr/bin/python3 -c \"import collections,datetime,sys,time\n"
        "s=time.perf_counter()\n"
        "total=collections.Counter(); per=collections.Counter()\n"
        "first=datetime.date(1900,1,1)\n"
        "for line in open(sys.argv[1],encoding='utf-8'):\n"
        "  sec,when,user=line.rstrip('\\n').split('\\t')\n"
        "  d=datetime.date(int(when[0:4]),int(when[5:7]),int(when[8:10]))\n"
        "  if d<first: continue\n"
        "  total[sec,d]+=1; per[sec,user,d]+=1\n"
        "e=time.perf_counter()\n"
        "print(e-s, sum(total.values()))\" " +
        path.string();
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    char buf[128] = {};
    const bool got = std::fgets(buf, sizeof buf, p) != nullptr;
    // pclose stands first so that the child is reaped even when nothing was read; a script that
    // raised shows up here as a non-zero exit status.
    if (pclose(p) != 0 || !got)
        return -1;
    double seconds = -1;
    return std::sscanf(buf, "%lf %ld", &seconds, &counted) == 2 ? seconds : -1;
}

void BM_UserStatisticsReport(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    // A fixed day keeps the generated dates the same whenever the benchmark runs.
    const int today = zDayNumber(2026, 12, 15);
    double ours = 0, python = 0;
    // counted starts at -1, which can never equal dated, so a failed recount cannot pass the final
    // check.
    long dated = 0, counted = -1;
    size_t pageBytes = 0;
    const auto dump = std::filesystem::temp_directory_path() / ("zd_userstats_bench_" + std::to_string(::getpid()) + ".txt");
    for (auto _ : state) {
        state.PauseTiming();
        zcDocument doc;
        doc.CreateDoc(L"Zedra");
        zBuildFixtureDictionary(doc, entries);
        zcElement* lemma = doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
        zCreateUserTrackingAttributesIfNotExist(&doc);
        const zcAttribute* changed = FirstOfKind(lemma, ATTRDEF_DATECHANGED);
        // Only the change date has this fallback; a missing modifier attribute ends the run below.
        if (!changed)
            changed = zAddAttribute(&doc, lemma, L"Modified", ATTR_CDATA, ATTRDEF_DATECHANGED, nullptr);
        const zcAttribute* by = FirstOfKind(lemma, ATTRDEF_USERCHANGED);
        if (!changed || !by) {
            state.SkipWithError("the entries have no change-date or modifier attribute");
            return;
        }
        std::vector<zsUserRef> users;
        // The ids 1 to 10 must match the user numbers drawn for the entries below.
        for (int u = 1; u <= kUsers; ++u)
            users.emplace_back(uint32_t(u), L"user" + std::to_wstring(u));
        std::ofstream out(dump, std::ios::binary);
        unsigned seed = 11;
        dated = 0;
        zcDictionary* dict = doc.GetDictionary();
        for (int s = 0; s < dict->GetNumLanguages(); ++s)
            for (int i = 0; i < dict->GetLanguage(s)->GetNumEntries(); ++i) {
                zcEntry* e = dict->GetLanguage(s)->GetEntry(i);
                // Unsigned arithmetic wraps, and the shifts below skip the low bits, which repeat
                // quickly in such a generator. From seed 11 the first step gives 3548745448:
                // shifted by 8, modulo 1095, that is 681 days back (2025-02-02); shifted by 20,
                // modulo 10, it is 4, hence user 5.
                seed = seed * 1103515245u + 12345u;
                const std::string when = zDayToISO(today - int((seed >> 8) % kDays)) + " 10:00:00";
                const int user = 1 + int((seed >> 20) % kUsers);
                e->SetAttributeS(changed, zFromUTF8(when).c_str());
                e->SetAttributeI(by, user);
                out << s << '\t' << when << '\t' << user << '\n';
                ++dated;
            }
        // Closing flushes the buffered lines, which Python needs in the file before it opens it.
        out.close();
        state.ResumeTiming();

        const auto t0 = Clock::now();
        std::vector<zsSectionStats> sections;
        for (int s = 0; s < dict->GetNumLanguages(); ++s)
            sections.push_back(zGatherSectionStats(dict->GetLanguage(s), today));
        zsUserChartOptions options;
        options.nUsers = kUsers;
        options.nDays = -1;
        const std::string page = zBuildUserStatsReport(sections, users, options);
        // Taken before the totals are summed, so the check does not count towards the report's
        // time.
        ours = Seconds(t0);
        pageBytes = page.size();
        long gathered = 0;
        for (const zsSectionStats& st : sections)
            for (unsigned n : st.anTotal)
                gathered += n;
        if (gathered != dated) {
            state.SkipWithError("the statistics did not count every dated entry");
            return;
        }

        // Python's run is kept out of the benchmark's own timer, as its time comes back from the
        // script.
        state.PauseTiming();
        python = PythonSeconds(dump, counted);
        state.ResumeTiming();
    }
    std::filesystem::remove(dump);
    // Rejecting zero as well as -1 also protects the division for python_ratio.
    if (python <= 0 || counted != dated) {
        state.SkipWithError("Python's recount failed or counted other entries");
        return;
    }
    state.counters["entries"] = static_cast<double>(dated);
    state.counters["report_ms"] = ours * 1e3;
    state.counters["page_kb"] = static_cast<double>(pageBytes) / 1024;
    state.counters["python_ms"] = python * 1e3;
    state.counters["python_ratio"] = ours / python;
}
BENCHMARK(BM_UserStatisticsReport)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
