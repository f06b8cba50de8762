#pragma once
// Counts assertion reports for the lifetime of the object (instead of the default log output).
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "quendle/base/assert.h"

class AssertCapture : public zcAssertHandler
{
public:
    AssertCapture() { zcErrorHandlers::RegisterAssertHandler(this); }
    ~AssertCapture() override { zcErrorHandlers::UnregisterAssertHandler(this); }
    void OnAssert(const char*, int, const char* message, const wchar_t*) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_aMessages.push_back(message ? message : "");
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_aMessages.size();
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_aMessages;
};
