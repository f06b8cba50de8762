#pragma once
// A stand-in for the desktop's opener ("xdg-open") that writes down the addresses it is given, so
// a window check sees what would have opened in the desktop's browser or mailer.
#include <string>
#include <vector>

namespace zdgui
{
/// Put first on PATH while it lives; the previous PATH comes back when it goes.
class CFakeOpener
{
public:
    CFakeOpener();
    ~CFakeOpener();
    CFakeOpener(const CFakeOpener&) = delete;
    CFakeOpener& operator=(const CFakeOpener&) = delete;

    /// The addresses opened so far, first first (the opener runs detached: wait for them).
    std::vector<std::string> Opened() const;

private:
    std::string m_sFolder, m_sRecord, m_sOldPath;
};
} // namespace zdgui
