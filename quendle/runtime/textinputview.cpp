/*
 * Passes a request for text values to one process-wide hook.
 */
#include "quendle/runtime/textinputview.h"

#include <atomic>

namespace
{
std::atomic<zcViewTextInput::GetDataHook> g_GetDataHook{nullptr};
} // namespace

bool zcViewTextInput::DoGetData()
{
    // Loaded once, so clearing the hook between the test and the call cannot lead to a null call.
    const GetDataHook hook = g_GetDataHook.load();
    return hook && hook(*this);
}

void zcViewTextInput::SetGetDataHook(GetDataHook hook)
{
    g_GetDataHook.store(hook);
}
