#pragma once
// Progress of long operations: core code reports through this interface and the programs implement
// it with a progress dialog. Core code never waits on the user through it beyond Update's answer.
#include <chrono>
#include <string>

/// Style bits of a progress display.
enum zeProgressFlags
{
    zPROGRESS_CAN_ABORT = 1,
    zPROGRESS_APP_MODAL = 2,
    zPROGRESS_AUTO_HIDE = 4,
    zPROGRESS_ELAPSED_TIME = 8,
    zPROGRESS_ESTIMATED_TIME = 16,
    zPROGRESS_SMOOTH = 32,
    zPROGRESS_REMAINING_TIME = 64,
    zPROGRESS_CAN_SKIP = 128,
};

class zcProgress
{
public:
    virtual ~zcProgress() = default;
    /// Prepares a display with a title, a text, the maximum position and zeProgressFlags bits.
    virtual void Init(const std::wstring& title, const std::wstring& text, int max, int flags) = 0;
    /// Shows the position and text; false when the user cancelled.
    virtual bool Update(int pos, const std::wstring& text) = 0;
    /// True at most once per 100 ms, so callers in tight loops update rarely.
    virtual bool ShouldUpdate();

private:
    std::chrono::steady_clock::time_point m_LastUpdate{};
    bool m_bUpdatedOnce = false;
};

/// Walks written one after another (the files of a split export) reported as one run: the
/// display is prepared once for the whole count, each walk's own Init is absorbed and its
/// positions follow those of the walks before it. Without a display it reports nothing.
class zcProgressOfParts : public zcProgress
{
public:
    zcProgressOfParts(zcProgress* outer, int total);
    void Init(const std::wstring& title, const std::wstring& text, int max, int flags) override {}
    bool Update(int pos, const std::wstring& text) override;
    bool ShouldUpdate() override;
    /// The walk of a part ended after `count` entries: the next one counts on from there.
    void PartDone(int count) { m_nDone += count; }

private:
    zcProgress* m_pOuter;
    int m_nDone = 0;
};

/// "[position/count]" as a count display's text, padded so that the display keeps its width as
/// the numbers grow.
std::wstring zProgressCountText(int position, int count);

/// A display for work that is often quick: it shows only once the work has run for `delay`.
/// Init is remembered and passed on to `outer` at the first Update after the delay; until then
/// every Update answers true (no cancel). Without a display it reports nothing.
class zcProgressAfter : public zcProgress
{
public:
    zcProgressAfter(zcProgress* outer, std::chrono::milliseconds delay);
    void Init(const std::wstring& title, const std::wstring& text, int max, int flags) override;
    bool Update(int pos, const std::wstring& text) override;
    /// Once shown, the display's own answer; before, at most once per 100 ms.
    bool ShouldUpdate() override;
    /// True once the display was passed on to `outer`.
    bool IsShown() const { return m_bShown; }

private:
    zcProgress* m_pOuter;
    std::chrono::milliseconds m_Delay;
    std::chrono::steady_clock::time_point m_Start = std::chrono::steady_clock::now();
    std::wstring m_sTitle, m_sText;
    int m_nMax = 0;
    int m_nFlags = 0;
    bool m_bShown = false;
};
