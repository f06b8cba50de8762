#include "quendle/runtime/progress.h"

bool zcProgress::ShouldUpdate()
{
    auto now = std::chrono::steady_clock::now();
    if (m_bUpdatedOnce && now - m_LastUpdate < std::chrono::milliseconds(100))
        return false;
    m_bUpdatedOnce = true;
    m_LastUpdate = now;
    return true;
}
