#pragma once
// The machine's power supply as the kernel reports it under /sys/class/power_supply, and the
// system timer period that the programs ask for in normal (not power-saving) mode.
#include <filesystem>
#include <string>

/// Power supply of the machine, read by CheckSystemPowerStatus. Until the first successful check,
/// and on machines without any supply entries, the status is unknown: neither on battery nor low.
class zcPowerStatus
{
public:
    /// Reads /sys/class/power_supply. False when nothing could be read (status unknown).
    bool CheckSystemPowerStatus();
    /// Reads the entries of a folder laid out as /sys/class/power_supply (each supply a folder
    /// with "type", "online", "status", "capacity", "capacity_level", "scope" files).
    bool CheckSystemPowerStatus(const std::filesystem::path& supplyFolder);

    /// True when a mains supply or a system battery was found.
    bool IsKnown() const { return m_bKnown; }
    /// True when the machine runs from its battery: no mains supply is online and a system
    /// battery is present (discharging, when there is no mains entry at all).
    bool IsOnBattery() const { return m_bOnBattery; }
    /// True when running on battery and a system battery is at 10 % or less, or reports a low or
    /// critical level.
    bool IsBatteryLow() const { return m_bBatteryLow; }
    /// Charge of the system battery in per cent (the lowest when several), -1 when unknown.
    int GetBatteryPercent() const { return m_nBatteryPercent; }
    /// "unknown", "mains" or "battery" (with ", low" when low), for the log and the title.
    std::wstring GetStatusText() const;

private:
    bool m_bKnown = false;
    bool m_bOnBattery = false;
    bool m_bBatteryLow = false;
    int m_nBatteryPercent = -1;
};

/// The process's power status.
extern zcPowerStatus g_PowerStatus;

/// The system timer period that the program asked for, in milliseconds (0: none). The kernel's
/// timers need no period request here, so this only keeps the program's wish for the title and
/// the power-saving mode to read.
class zcTimers
{
public:
    static void SetTimerPeriod(int milliseconds);
    /// Ends the requested period (the same as SetTimerPeriod(0)).
    static void DoneTimerPeriod();
    static int GetTimerPeriod();
};
