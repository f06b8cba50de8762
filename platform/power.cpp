/*
 * Works out from small text files whether the machine runs on battery and how full it is, and
 * stores a requested timer period. CheckSystemPowerStatus gathers flags over all supply entries
 * and sets the members after the loop, so a failed check replaces an older result with "unknown".
 * GetStatusText reports the last check and reads nothing itself.
 */
#include "platform/power.h"

#include <atomic>
#include <cctype>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

zcPowerStatus g_PowerStatus;

namespace {

std::string ReadWord(const fs::path& file)
{
    std::ifstream in(file);
    std::string s;
    if (in)
        std::getline(in, s);
    // The cast is needed because isspace is undefined for negative char values.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    return s;
}

int ReadInt(const fs::path& file, int fallback)
{
    const std::string s = ReadWord(file);
    // Nine digits at most, so that the sum below cannot overflow an int. A sign counts as a
    // non-digit: "-5" gives the fallback.
    if (s.empty() || s.size() > 9)
        return fallback;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return fallback;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

bool zcPowerStatus::CheckSystemPowerStatus()
{
    return CheckSystemPowerStatus("/sys/class/power_supply");
}

bool zcPowerStatus::CheckSystemPowerStatus(const fs::path& supplyFolder)
{
    bool mainsFound = false, mainsOnline = false;
    bool batteryFound = false, batteryDischarging = false, lowReported = false;
    int lowestPercent = -1;

    std::error_code ec;
    // A missing folder sets ec, so the loop does not run and the status becomes unknown.
    for (fs::directory_iterator it(supplyFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path dir = it->path();
        const std::string type = ReadWord(dir / "type");
        if (type == "Mains" || type == "USB") {
            mainsFound = true;
            if (ReadInt(dir / "online", 0) == 1)
                mainsOnline = true;
        } else if (type == "Battery") {
            // Batteries of peripherals (mice, headsets) say so in "scope".
            if (ReadWord(dir / "scope") == "Device")
                continue;
            batteryFound = true;
            if (ReadWord(dir / "status") == "Discharging")
                batteryDischarging = true;
            const int percent = ReadInt(dir / "capacity", -1);
            // With batteries at 80 and 35, 35 is kept; values outside 0 to 100 are ignored.
            if (percent >= 0 && percent <= 100 && (lowestPercent < 0 || percent < lowestPercent))
                lowestPercent = percent;
            const std::string level = ReadWord(dir / "capacity_level");
            if (level == "Low" || level == "Critical")
                lowReported = true;
        }
    }

    m_bKnown = mainsFound || batteryFound;
    m_nBatteryPercent = lowestPercent;
    // A mains entry decides by its online state, whatever the battery's status says.
    if (mainsFound)
        m_bOnBattery = batteryFound && !mainsOnline;
    else
        m_bOnBattery = batteryFound && batteryDischarging;
    // 10 counts as low and 11 does not, unless a level was reported; on mains even 5 is not low.
    m_bBatteryLow = m_bOnBattery && (lowReported || (lowestPercent >= 0 && lowestPercent <= 10));
    return m_bKnown;
}

std::wstring zcPowerStatus::GetStatusText() const
{
    if (!m_bKnown)
        return L"unknown";
    if (!m_bOnBattery)
        return L"mains";
    return m_bBatteryLow ? L"battery, low" : L"battery";
}

namespace {
// Atomic, so threads can set and read it without a lock.
std::atomic<int> s_nTimerPeriod{0};
}

void zcTimers::SetTimerPeriod(int milliseconds)
{
    s_nTimerPeriod.store(milliseconds > 0 ? milliseconds : 0);
}

void zcTimers::DoneTimerPeriod()
{
    s_nTimerPeriod.store(0);
}

int zcTimers::GetTimerPeriod()
{
    return s_nTimerPeriod.load();
}
