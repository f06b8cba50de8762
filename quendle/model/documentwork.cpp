#include "quendle/model/documentwork.h"

#include <map>
#include <mutex>
#include <set>

#include "quendle/runtime/work.h"

namespace {

struct SDocumentWork
{
    bool bClosing = false;
    std::set<zcWork*> aWork;
};

std::mutex& Mutex()
{
    static std::mutex m;
    return m;
}

std::map<zcDocument*, SDocumentWork>& Table()
{
    static std::map<zcDocument*, SDocumentWork> t;
    return t;
}

}  // namespace

bool zAddDocumentWork(zcDocument* doc, zcWork* work)
{
    if (!doc || !work)
        return false;
    std::lock_guard<std::mutex> lock(Mutex());
    SDocumentWork& entry = Table()[doc];
    if (entry.bClosing)
        return false;
    entry.aWork.insert(work);
    return true;
}

void zRemoveDocumentWork(zcDocument* doc, zcWork* work)
{
    std::lock_guard<std::mutex> lock(Mutex());
    const auto it = Table().find(doc);
    if (it == Table().end())
        return;
    it->second.aWork.erase(work);
    if (!it->second.bClosing && it->second.aWork.empty())
        Table().erase(it);
}

size_t zCancelDocumentWork(zcDocument* doc)
{
    if (!doc)
        return 0;
    std::lock_guard<std::mutex> lock(Mutex());
    SDocumentWork& entry = Table()[doc];
    entry.bClosing = true;
    for (zcWork* work : entry.aWork)
        work->RequestCancel();
    return entry.aWork.size();
}

size_t zCountDocumentWork(zcDocument* doc)
{
    std::lock_guard<std::mutex> lock(Mutex());
    const auto it = Table().find(doc);
    return it == Table().end() ? 0 : it->second.aWork.size();
}

void zForgetDocumentWork(zcDocument* doc)
{
    std::lock_guard<std::mutex> lock(Mutex());
    Table().erase(doc);
}
