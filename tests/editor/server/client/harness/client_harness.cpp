// One window-free client of a served dictionary, as a process of its own: it opens the source
// with a real client driver and its own document, then makes edits (every fifth a new entry, the
// others a changed headword of an entry it checks out), saving each and polling now and then.
// It writes what it saved and what it was refused, waits for the signal that every client is
// done, polls once more and writes the entries it shows.
//
// usage: zd_client_harness <url> <user> <password> <edits> <seed> <folder> <name>
//   <folder>/<name>.log   "saved <id> <monotonic ns> <headword>", "new <id> <ns> <headword>",
//                         "refused <id> <holder>", "failed <id>", then "done"
//   <folder>/<name>.view  "<id>\t<headword>" of every entry of the first section, by ID
// The final poll waits for <folder>/final (at most 300 s).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Shared/http/http.h"
#include "editor/server/clientio.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"

namespace {

long long NowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 8) {
        std::fprintf(stderr, "usage: %s <url> <user> <password> <edits> <seed> <folder> <name>\n", argv[0]);
        return 2;
    }
    const std::wstring url = zFromUTF8(argv[1]);
    const std::wstring user = zFromUTF8(argv[2]);
    const int edits = std::atoi(argv[4]);
    std::mt19937 random(static_cast<unsigned>(std::atoi(argv[5])));
    const std::filesystem::path folder = argv[6];
    const std::string name = argv[7];
    std::ofstream log(folder / (name + ".log"));
    if (!CURLInit())
        return 3;
    zSetNetConnections({{0, L""}});
    zSetHTTPTimeout(60);
    int rc = 0;
    {
        zcDocument doc;
        zcClientIO io;
        io.SetWarningSink([&](const std::wstring& w) { log << "warning " << zToUTF8(w) << "\n"; });
        io.AttachDoc(&doc);
        io.SetAuthCredentials(user, zFromUTF8(argv[3]));
        int progress = 0;
        std::wstring status;
        if (io.OpenDatasource(url) <= 0 || io.LoadDictionary(progress, status) < 0) {
            log << "open failed\n";
            io.DetachDoc();
            return 4;
        }
        zcLanguage* section = doc.GetSection(0);
        for (int i = 0; i < edits && section; ++i) {
            std::vector<zcEntry*> none;
            if (i % 5 == 4) {
                zcNode* node = doc.AllocateElementByID(ELEMID_ENTRY);
                if (!node) {
                    log << "failed 0\n";
                    continue;
                }
                auto* entry = static_cast<zcEntry*>(node);
                const std::wstring lemma = L"new " + user + L" " + std::to_wstring(i);
                entry->SetLemmaSign(lemma.c_str());
                section->InsertEntry(entry);
                entry->SetNew(true, false);
                if (io.Save(none) < 0) {
                    log << "failed " << entry->GetID() << "\n";
                } else {
                    doc.ClearDeleted();
                    log << "new " << entry->GetID() << " " << NowNs() << " " << zToUTF8(lemma) << "\n";
                }
                continue;
            }
            const int n = section->GetNumEntries();
            zcEntry* entry = n > 0 ? section->GetEntry(static_cast<int>(random() % static_cast<unsigned>(n))) : nullptr;
            if (!entry || entry->IsNew())
                continue;
            zcCheckout checkout;
            zeChangedStatus changed = CHANGEDSTATUS_NONE;
            if (!io.RequestCheckout(entry, &checkout, &changed)) {
                log << "refused " << entry->GetID() << " " << checkout.userID << "\n";
                continue;
            }
            const std::wstring lemma = L"edit " + user + L" " + std::to_wstring(i);
            entry->SetLemmaSign(lemma.c_str());
            entry->SetChanged(true, false);
            // The time before the save orders the saves of one entry: another client's check-out of
            // it came after this one's, and its save after that. A time taken after the save
            // returned does not (the process may wait to run while the other client saves).
            const long long checkedOutAt = NowNs();
            if (io.Save(none) < 0)
                log << "failed " << entry->GetID() << "\n";
            else
                log << "saved " << entry->GetID() << " " << checkedOutAt << " " << zToUTF8(lemma) << "\n";
            if (i % 10 == 0)
                io.PollForUpdates();
        }
        log << "done" << std::endl;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (!std::filesystem::exists(folder / "final") && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!io.PollForUpdates())
            rc = 5;
        std::map<moID, std::wstring> view;
        for (int k = 0; k < doc.GetNumSections(); ++k)
            if (zcLanguage* s = doc.GetSection(static_cast<unsigned>(k)); s && k == 0)
                for (int i = 0; i < s->GetNumEntries(); ++i)
                    view[s->GetEntry(i)->GetID()] = s->GetEntry(i)->GetLemmaSignL();
        std::ofstream out(folder / (name + ".view"));
        for (const auto& [id, lemma] : view)
            out << id << "\t" << zToUTF8(lemma) << "\n";
        io.DetachDoc();
    }
    CURLDone();
    return rc;
}
