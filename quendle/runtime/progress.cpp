/*
 * Limits how often progress is shown, and wraps a display either to join several runs into one or
 * to hold it back until work has lasted a while. Both wrappers accept a null display.
 */
#include "quendle/runtime/progress.h"

bool zcProgress::ShouldUpdate()
{
    auto now = std::chrono::steady_clock::now();
    if (m_bUpdatedOnce && now - m_LastUpdate < std::chrono::milliseconds(100))
        return false;
    m_bUpdatedOnce = true;
    // Moves only when the answer is true: calls at 0, 60 and 120 ms give true, false, true.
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
    // After PartDone(30), position 5 of the next part is shown as 35.
    return !m_pOuter || m_pOuter->Update(m_nDone + pos, text);
}

bool zcProgressOfParts::ShouldUpdate()
{
    return m_pOuter && m_pOuter->ShouldUpdate();
}

zcProgressAfter::zcProgressAfter(zcProgress* outer, std::chrono::milliseconds delay) : m_pOuter(outer), m_Delay(delay)
{
}

void zcProgressAfter::Init(const std::wstring& title, const std::wstring& text, int max, int flags)
{
    m_sTitle = title;
    m_sText = text;
    m_nMax = max;
    m_nFlags = flags;
    // A new Init restarts the delay.
    m_Start = std::chrono::steady_clock::now();
    if (m_bShown)
        m_pOuter->Init(title, text, max, flags);
}

bool zcProgressAfter::Update(int pos, const std::wstring& text)
{
    if (!m_pOuter)
        return true;
    if (!m_bShown) {
        if (std::chrono::steady_clock::now() - m_Start < m_Delay)
            return true;
        m_bShown = true;
        // m_bShown is set only past the null check above, so Init and ShouldUpdate can use
        // m_pOuter once it is true.
        m_pOuter->Init(m_sTitle, m_sText, m_nMax, m_nFlags);
    }
    return m_pOuter->Update(pos, text);
}

std::wstring zProgressCountText(int position, int count)
{
    static const std::wstring pad(42, L' ');
    return L"[" + std::to_wstring(position) + L"/" + std::to_wstring(count) + L"]" + pad;
}

bool zcProgressAfter::ShouldUpdate()
{
    return m_bShown ? m_pOuter->ShouldUpdate() : zcProgress::ShouldUpdate();
}
