#include "editor/shell/editevents.h"

#include <vector>

namespace {

struct PendingEdit
{
    int remainingMs;
    std::function<void()> edit;
};

std::vector<PendingEdit>& Pending()
{
    static std::vector<PendingEdit> pending;
    return pending;
}

} // namespace

void zQueueEditEvent(int delayMs, std::function<void()> edit)
{
    if (edit)
        Pending().push_back({delayMs, std::move(edit)});
}

void zProcessEditEvents(int elapsedMs)
{
    // Take the queue out first: an edit may queue further edits or process the queue itself.
    std::vector<PendingEdit> current;
    current.swap(Pending());
    std::vector<PendingEdit> due;
    std::vector<PendingEdit> waiting;
    for (auto& e : current) {
        e.remainingMs -= elapsedMs;
        (e.remainingMs <= 0 ? due : waiting).push_back(std::move(e));
    }
    // Edits queued meanwhile go after the ones still waiting.
    auto& pending = Pending();
    waiting.insert(waiting.end(), std::make_move_iterator(pending.begin()), std::make_move_iterator(pending.end()));
    pending.swap(waiting);
    for (auto& e : due)
        e.edit();
}

unsigned zGetNumPendingEditEvents()
{
    return static_cast<unsigned>(Pending().size());
}
