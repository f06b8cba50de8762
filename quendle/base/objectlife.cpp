/*
 * Keeps one process-wide hook in an atomic and forwards non-null addresses to it, swallowing what
 * the hook throws.
 */
#include "quendle/base/objectlife.h"

#include <atomic>

namespace {
std::atomic<zLUA_OBJECTDESTROYEDHOOK> g_hook{nullptr};
}  // namespace

void zSetObjectDestroyedHook(zLUA_OBJECTDESTROYEDHOOK hook)
{
    g_hook.store(hook);
}

void zNotifyObjectDestroyed(void* object)
{
    if (zLUA_OBJECTDESTROYEDHOOK hook = g_hook.load(); hook && object) {
        try {
            hook(object);
        } catch (...) {
        }
    }
}
