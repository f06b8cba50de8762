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

zcProgressOfParts::zcProgressOfParts(zcProgress* outer, int total) : m_pOuter(outer)
{
    if (m_pOuter)
        m_pOuter->Init(L"", L"", total, zPROGRESS_CAN_ABORT);
}

bool zcProgressOfParts::Update(int pos, const std::wstring& text)
{
    return !m_pOuter || m_pOuter->Update(m_nDone + pos, text);
}

bool zcProgressOfParts::ShouldUpdate()
{
    return m_pOuter && m_pOuter->ShouldUpdate();
}
