// Saving 1, 100 and 1,000 changed entries of a 100,000-entry dictionary on the run's PostgreSQL
// server, beside psql running the statements the save sent (taken from the connection's statement
// log, in one transaction) from a script; and the up-to-date check after another editor saved 100
// entries, beside psql running its statements. Counters: seconds per save or check and the ratio
// to psql.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/editor/database/benchdict.h"
#include "editor/database/odbc.h"
#include "platform/odbc/dbconnection.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

using zdbench::kEntries;
using zdbench::RunFolder;
using zdbench::PsqlSeconds;
using zdbench::ScriptFromLog;
using zdbench::Seconds;

/// The generated dictionary with the account Admin in the PostgreSQL server under "zs_", written
/// once and then dated back as a dictionary in use: its entries last saved a day ago, the document
/// an hour ago (the up-to-date check reads every entry saved within its overlap window before the
/// document's stamp, which would otherwise be all of them); empty when that failed.
const std::wstring& Source()
{
    static const std::wstring source = []() -> std::wstring {
        if (!zdbench::PgServer().WhyNot().empty())
            return {};
        auto doc = zdbench::MakeDocument(kEntries);
        if (!doc->GetUserManager()->AddUser(L"Admin", L"Vortu", L"Admin", L"Admin") ||
            !doc->GetUserManager()->Logon(L"Admin", L"Vortu"))
            return {};
        zcODBC writer;
        writer.SetDoc(doc.get());
        if (writer.SaveAs(L"zdpg|zs_") != 1)
            return {};
        writer.DetachDoc();
        const bool aged = zdbench::PgServer().Psql(
            "UPDATE zs_entries SET modified = modified - interval '1 day';\n"
            "UPDATE zs_info SET document_modified = document_modified - interval '1 hour';\n");
        return aged ? L"zdpg|zs_" : L"";
    }();
    return source;
}

bool Open(zcODBC& driver, zcDocument& doc)
{
    driver.AttachDoc(&doc);
    driver.SetAuthCredentials(L"Admin", L"Vortu");
    if (driver.OpenDatasource(Source()) <= 0)
        return false;
    int progress = 0, rc;
    std::wstring status;
    while ((rc = driver.LoadDictionary(progress, status)) > 0) {
    }
    return rc == 0;
}

/// Checks out `count` entries spread over the section (from `offset`) and adds a sense to each.
bool ChangeEntries(zcODBC& driver, zcDocument& doc, int count, int offset)
{
    zcLanguage* section = doc.GetDictionary()->GetLanguage(0);
    const int step = std::max(1, section->GetNumEntries() / std::max(1, count));
    for (int i = 0; i < count; ++i) {
        zcEntry* entry = section->GetEntry((offset + i * step) % section->GetNumEntries());
        zcCheckout checkout;
        zeChangedStatus changed;
        if (!driver.RequestCheckout(entry, &checkout, &changed))
            return false;
        zcNode* sense = doc.AllocateElementByID(ELEMID_SENSE);
        sense->AddChildLast(doc.AllocateTextNodeWithValue(L"a new sense"));
        entry->AddChildLast(sense);
        entry->SetChanged(true, false);
    }
    return true;
}

void BM_SaveChangedEntriesPostgreSQL(benchmark::State& state)
{
    if (Source().empty()) {
        state.SkipWithError("no PostgreSQL server, or the dictionary could not be written");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const fs::path log = RunFolder() / "save.sql.log";
    double ours = 0, peer = 0;
    int round = 0;
    for (auto _ : state) {
        zcDocument doc;
        zcODBC driver;
        if (!Open(driver, doc) || !ChangeEntries(driver, doc, count, round++ * 7)) {
            state.SkipWithError("the dictionary could not be opened or its entries checked out");
            break;
        }
        driver.GetConnection()->SetSqlLog(log.wstring());
        std::vector<zcEntry*> saved;
        int rc = -1;
        const double t = Seconds([&] { rc = driver.Save(saved); });
        driver.GetConnection()->SetSqlLog(L"");
        if (rc != 0 || static_cast<int>(saved.size()) != count) {
            state.SkipWithError("the save failed");
            break;
        }
        state.SetIterationTime(t);
        ours += t;
        const std::string script = ScriptFromLog(log);
        const double replay = script.empty() ? -1 : PsqlSeconds(script);
        if (replay < 0) {
            state.SkipWithError("psql could not run the save's statements");
            break;
        }
        peer += replay;
        driver.DetachDoc();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["seconds_per_save"] = n > 0 ? ours / n : 0;
    state.counters["ratio_to_psql"] = peer > 0 ? ours / peer : 0;
}
BENCHMARK(BM_SaveChangedEntriesPostgreSQL)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

/// The up-to-date check of an editor after another editor saved 100 entries: the new rows are
/// read through the modified-time index.
void BM_CheckDocUpToDatePostgreSQL(benchmark::State& state)
{
    if (Source().empty()) {
        state.SkipWithError("no PostgreSQL server, or the dictionary could not be written");
        return;
    }
    const fs::path log = RunFolder() / "check.sql.log";
    double ours = 0, peer = 0;
    int round = 0;
    zcDocument doc;
    zcODBC driver;
    if (!Open(driver, doc)) {
        state.SkipWithError("the dictionary could not be opened");
        return;
    }
    for (auto _ : state) {
        {
            zcDocument otherDoc;
            zcODBC other;
            std::vector<zcEntry*> saved;
            if (!Open(other, otherDoc) || !ChangeEntries(other, otherDoc, 100, 3 + round++ * 11) || other.Save(saved) != 0) {
                state.SkipWithError("the other editor could not save");
                break;
            }
            other.DetachDoc();
        }
        driver.GetConnection()->SetSqlLog(log.wstring());
        bool invalidated = false, ok = false;
        const double t = Seconds([&] { ok = driver.CheckDocUpToDate(nullptr, invalidated); });
        driver.GetConnection()->SetSqlLog(L"");
        if (!ok || !invalidated) {
            state.SkipWithError("the check did not take the other editor's save over");
            break;
        }
        state.SetIterationTime(t);
        ours += t;
        const std::string script = ScriptFromLog(log);
        const double replay = script.empty() ? -1 : PsqlSeconds(script);
        if (replay < 0) {
            state.SkipWithError("psql could not run the check's statements");
            break;
        }
        peer += replay;
    }
    driver.DetachDoc();
    const double n = static_cast<double>(state.iterations());
    state.counters["seconds_per_check"] = n > 0 ? ours / n : 0;
    state.counters["ratio_to_psql"] = peer > 0 ? ours / peer : 0;
}
BENCHMARK(BM_CheckDocUpToDatePostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
