#pragma once
// The stress tester's configuration file ("Monkey.txt"): lines of key=value. A line counts when
// it is not empty, holds "=" and does not begin with "#"; key and value are trimmed; keys are
// compared without regard to case; a key given twice takes effect twice, the later line last.
// Keys: user/username, pass/password, datasource, speedpercent (0..100), srand (the seed),
// actionweight ("NAME,weight" or "ID,weight"). Other keys are only logged.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class zcStressActionTable;

struct zsMonkeyConfig
{
    /// The dictionary account a run logs on to a database with.
    std::wstring sUsername = L"Monkey";
    std::wstring sPassword;
    std::wstring sDatasource;
    int nSpeedPercent = 100;
    std::optional<uint32_t> nSeed;  ///< from "srand"
};

/// A whole decimal number (optional sign, nothing else); nullopt otherwise.
std::optional<long long> zStressParseWholeNumber(const std::wstring& text);

/// Applies one line to the configuration and the table's weights; `log` (may be empty) receives
/// "MONKEY CONFIG: key=value" for each line used (a password as "(not shown)"). False when the
/// line is not a key=value line.
bool zApplyMonkeyConfigLine(const std::wstring& line, zsMonkeyConfig& config, zcStressActionTable& table,
                            std::vector<std::wstring>* log = nullptr);

/// Reads the file line by line (any encoding the core's text reader detects); false when it
/// cannot be opened.
bool zReadMonkeyConfigFile(const std::wstring& path, zsMonkeyConfig& config, zcStressActionTable& table,
                           std::vector<std::wstring>* log = nullptr);
