/*
 * Turns key=value lines into run settings and action weights. The file reader hands each line to
 * the line parser, which logs it and then picks a target by the lower-cased key. Numbers go
 * through one strict parser, and a number it refuses leaves the earlier setting in place although
 * the line still counts as used.
 */
#include "Shared/stresstest/monkeyconfig.h"

#include <cwchar>

#include "Shared/stresstest/actions.h"
#include "quendle/text/encoding.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"

std::optional<long long> zStressParseWholeNumber(const std::wstring& text)
{
    if (text.empty())
        return std::nullopt;
    wchar_t* end = nullptr;
    // Cleared first because wcstoll sets errno on overflow but does not reset it on success.
    errno = 0;
    const long long v = std::wcstoll(text.c_str(), &end, 10);
    // wcstoll skips leading white space by itself, so that is refused separately; "12x" fails
    // because the end pointer stops at the x.
    if (errno != 0 || !end || *end != L'\0' || end == text.c_str() || iswspace(text[0]))
        return std::nullopt;
    return v;
}

namespace
{

std::wstring Lower(std::wstring s)
{
    for (wchar_t& c : s)
        c = static_cast<wchar_t>(towlower(c));
    return s;
}

void ApplyActionWeight(const std::wstring& value, zcStressActionTable& table)
{
    const size_t comma = value.find(L',');
    if (comma == std::wstring::npos)
        return;
    const std::wstring action = value.substr(0, comma);
    const std::wstring weight = value.substr(comma + 1);
    zcMatch match;
    long long id = -1;
    // An action that matches the digit pattern must then parse as a number throughout, or the line
    // changes nothing; without a match it is looked up by name.
    if (zRegSearch(action, L"[1-9][0-9]*", match)) {
        const auto n = zStressParseWholeNumber(action);
        if (!n)
            return;
        id = *n;
    } else {
        id = table.FindByName(action);
    }
    const auto w = zStressParseWholeNumber(weight);
    if (id < 0 || !w || id > INT32_MAX)
        return;
    // Weights are clamped, not refused: -5 becomes 0, and anything above INT32_MAX becomes
    // INT32_MAX.
    table.SetWeight(static_cast<int>(id), *w < 0 ? 0 : static_cast<int>(std::min<long long>(*w, INT32_MAX)));
}

}  // namespace

bool zApplyMonkeyConfigLine(const std::wstring& line, zsMonkeyConfig& config, zcStressActionTable& table,
                            std::vector<std::wstring>* log)
{
    if (line.empty() || line[0] == L'#')
        return false;
    // Splits at the first "=", so "pass=a=b" gives the value "a=b".
    const size_t eq = line.find(L'=');
    if (eq == std::wstring::npos)
        return false;
    const std::wstring key = zStrTrimmed(line.substr(0, eq));
    const std::wstring value = zStrTrimmed(line.substr(eq + 1));
    const std::wstring k = Lower(key);
    // Logged before the value is examined, so a refused number shows up too.
    if (log)
        log->push_back(L"MONKEY CONFIG: " + key + L"=" + (k == L"pass" || k == L"password" ? L"(not shown)" : value));
    if (k == L"user" || k == L"username") {
        config.sUsername = value;
    } else if (k == L"pass" || k == L"password") {
        config.sPassword = value;
    } else if (k == L"datasource") {
        config.sDatasource = value;
    } else if (k == L"speedpercent") {
        if (auto n = zStressParseWholeNumber(value); n && *n >= 0 && *n <= 100)
            config.nSpeedPercent = static_cast<int>(*n);
    } else if (k == L"srand") {
        // Any 64-bit value is accepted and reduced modulo 2^32: -1 becomes 4294967295.
        if (auto n = zStressParseWholeNumber(value))
            config.nSeed = static_cast<uint32_t>(*n);
    } else if (k == L"actionweight") {
        ApplyActionWeight(value, table);
    }
    return true;
}

bool zReadMonkeyConfigFile(const std::wstring& path, zsMonkeyConfig& config, zcStressActionTable& table,
                           std::vector<std::wstring>* log)
{
    int bom = 0;
    zTEXT_HANDLE file = zOpenTextFile(path, bom, zENCODING_UTF8);
    if (!file)
        return false;
    {
        // The inner block destroys the reader before the handle it reads from is closed.
        zcTextFileLineReader reader(file, bom, zENCODING_UTF8);
        std::wstring line;
        while (reader.ReadLineIntoStr(line))
            zApplyMonkeyConfigLine(line, config, table, log);
    }
    zCloseTextFile(file);
    return true;
}
