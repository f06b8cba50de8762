#pragma once
// The several-clients run shared by the client tests: four zd_client_harness processes (the
// accounts "editor", "other", "third" and "fourth") make `edits` edits each against the server at
// `url`, then the test checks (GoogleTest) that no edit is lost (the served document holds the
// latest saved headword of every entry), new entries got distinct IDs, refusals named their
// holder, every client shows the served entries, and node IDs stay unique.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "editor/server/entrystream.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"

namespace zdtest {

struct HarnessRecord
{
    moID id = 0;
    long long ns = 0;
    std::string lemma;
};

/// The run; returns the latest saved headword of each entry a client saved or made.
inline std::map<moID, std::string> RunFourHarnessClients(const std::wstring& url, zcDocument* served, int edits)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zd_client_harness_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // One account each (a check-out belongs to a user).
    const char* users[][2] = {{"editor", "s3cret pass"}, {"other", "pw2"}, {"third", "pw4"}, {"fourth", "pw5"}};
    std::vector<FILE*> procs;
    for (int k = 0; k < 4; ++k) {
        const std::string cmd = "timeout -k 10 600 '" + std::string(ZD_CLIENT_HARNESS) + "' '" + zToUTF8(url) + "' '" +
                                users[k][0] + "' '" + users[k][1] + "' " + std::to_string(edits) + " " +
                                std::to_string(k + 1) + " '" + folder.string() + "' c" + std::to_string(k) + " 2>&1";
        procs.push_back(popen(cmd.c_str(), "r"));
        if (!procs.back()) {
            ADD_FAILURE() << "the harness could not start";
            return {};
        }
    }
    auto done = [&](int k) {
        std::ifstream in(folder / ("c" + std::to_string(k) + ".log"));
        std::string line, last;
        while (std::getline(in, line))
            last = line;
        return last == "done";
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(400);
    while (std::chrono::steady_clock::now() < until && !(done(0) && done(1) && done(2) && done(3)))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ofstream(folder / "final") << "go\n";
    for (FILE* p : procs) {
        std::string out;
        char buf[256];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        EXPECT_EQ(pclose(p), 0) << out;
    }
    // The latest save of each entry is what the server holds; new entries all arrived with
    // distinct IDs; refusals named their holder.
    std::map<moID, HarnessRecord> latest;
    std::set<moID> newIDs;
    int saved = 0, refused = 0, created = 0;
    for (int k = 0; k < 4; ++k) {
        std::ifstream in(folder / ("c" + std::to_string(k) + ".log"));
        std::string kind;
        while (in >> kind) {
            std::string rest;
            std::getline(in, rest);
            std::istringstream fields(rest);
            if (kind == "saved" || kind == "new") {
                HarnessRecord r;
                fields >> r.id >> r.ns;
                std::getline(fields, r.lemma);
                r.lemma = r.lemma.substr(1);
                if (kind == "new") {
                    ++created;
                    EXPECT_TRUE(newIDs.insert(r.id).second) << "ID " << r.id << " handed out twice";
                } else {
                    ++saved;
                }
                if (!latest.count(r.id) || latest[r.id].ns < r.ns)
                    latest[r.id] = r;
            } else if (kind == "refused") {
                ++refused;
                moID id = 0, holder = 0;
                fields >> id >> holder;
                EXPECT_NE(holder, 0u) << "a refusal names the holder";
            } else if (kind == "failed") {
                ADD_FAILURE() << "client c" << k << " failed to save entry" << rest;
            }
        }
    }
    EXPECT_EQ(created, 4 * (edits / 5));
    EXPECT_GT(saved, edits);
    for (const auto& [id, r] : latest) {
        zcEntry* e = zFindSectionEntry(served, id);
        if (!e) {
            ADD_FAILURE() << "entry " << id << " is not served";
            continue;
        }
        EXPECT_EQ(zToUTF8(e->GetLemmaSignL()), r.lemma) << "entry " << id;
    }
    // Every client shows the server's entries.
    std::ostringstream view;
    {
        std::map<moID, std::wstring> sorted;
        zcLanguage* section = served->GetSection(0);
        for (int i = 0; i < section->GetNumEntries(); ++i)
            sorted[section->GetEntry(i)->GetID()] = section->GetEntry(i)->GetLemmaSignL();
        for (const auto& [id, lemma] : sorted)
            view << id << "\t" << zToUTF8(lemma) << "\n";
    }
    for (int k = 0; k < 4; ++k) {
        std::ifstream in(folder / ("c" + std::to_string(k) + ".view"));
        std::stringstream got;
        got << in.rdbuf();
        EXPECT_EQ(got.str(), view.str()) << "client c" << k;
    }
    // Node IDs stay unique in the served document.
    std::vector<zcNode*> duplicates;
    served->FindDuplicateIDs(duplicates);
    EXPECT_TRUE(duplicates.empty());
    std::printf("saved %d, new %d, refused %d\n", saved, created, refused);
    std::filesystem::remove_all(folder);
    std::map<moID, std::string> lemmas;
    for (const auto& [id, r] : latest)
        lemmas[id] = r.lemma;
    return lemmas;
}

}  // namespace zdtest
