#pragma once
// The work of one editor process on entries several editors share, as a lexicographer does it:
// check an entry out, give it a new sense, now and then save and take over the others' saves.
// The multi-user test forks several of these and checks that no edit is lost; the multi-user
// benchmark forks them to count saves per minute.
#include <cstdint>
#include <iostream>
#include <map>
#include <random>
#include <vector>

#include <unistd.h>

#include "editor/database/odbc.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"

namespace zdtest {

/// What one editor process did: saves committed, senses it added per entry (saved), refusals
/// (and those not naming another holder with state 3), failed saves.
struct EditorProcessReport
{
    int saves = 0, refused = 0, badRefusals = 0, failedSaves = 0;
    std::map<uint32_t, int> added;
};

/// `edits` rounds on random entries of `shared` (from `seed`): a check-out, then a new sense when
/// it was granted; a save after about every third round and after the last, an IOUpdate after
/// about every fifth. What is still unsaved then gets 20 more tries, 0.2 s apart. False when an
/// entry is missing from the document or edits stayed unsaved.
inline bool RunEditorProcess(zcODBC& odbc, zcDocument& doc, const std::vector<uint32_t>& shared, int edits,
                             unsigned seed, EditorProcessReport& report)
{
    const uint32_t me = doc.GetUserManager()->GetCurrentUser()->GetID();
    std::mt19937 random(seed);
    std::map<uint32_t, int> pending;
    const auto save = [&] {
        std::vector<zcEntry*> saved;
        odbc.ClearSaveErrors();
        if (odbc.Save(saved) != 0)
            return false;
        ++report.saves;
        for (auto& [e, k] : pending)
            report.added[e] += k;
        pending.clear();
        doc.ClearDirty();
        return true;
    };
    for (int n = 0; n < edits; ++n) {
        const uint32_t id = shared[random() % shared.size()];
        auto* entry = dynamic_cast<zcEntry*>(doc.FindNodeByID(id));
        if (!entry)
            return false;
        zcCheckout c;
        zeChangedStatus s = CHANGEDSTATUS_NONE;
        if (!odbc.RequestCheckout(entry, &c, &s)) {
            ++report.refused;
            if (c.state != CHECKOUT_CHECKEDOUT || c.userID == 0 || c.userID == me) {
                ++report.badRefusals;
                std::cerr << "refused without the holder: state " << c.state << " user " << c.userID << "\n";
            }
        } else {
            entry->AddChildLast(doc.AllocateElementByID(ELEMID_SENSE));
            entry->SetChanged(true, false);
            ++pending[id];
        }
        if ((random() % 3 == 0 || n == edits - 1) && !save())
            ++report.failedSaves;
        if (random() % 5 == 0)
            odbc.IOUpdate();
    }
    // Whatever is still unsaved (a busy save lock) gets more tries.
    for (int tries = 0; !pending.empty() && tries < 600; ++tries)
        if (!save())
            usleep(200000);
    return pending.empty();
}

}  // namespace zdtest
