#pragma once
// The crawler's submitted text: one URL per line, a numeric range "|first,last|" expanded.
#include <cstdint>
#include <string>
#include <vector>

/// Ranges wider than this are started only after the user agrees.
constexpr uint64_t kURLRangeAskAbove = 10000;

/// The lines of a submitted text, "\r\n", "\r" and "\n" all ending a line; empty lines dropped.
std::vector<std::wstring> zSplitURLLines(const std::wstring& text);

/// The first "|first,last|" of a line. Numbers are decimal digits; a range whose last number is
/// below the first, or whose numbers do not fit 64 bits, is found but not valid and starts
/// nothing. When the first number is written with a leading "0" and is above 0, each number is
/// padded with zeros in front to that many digits ("|08,120|" gives 08, 09, 10, ..., 120).
struct zcURLRange
{
    bool bFound = false;
    bool bValid = false;
    std::wstring sBefore;
    std::wstring sAfter;
    uint64_t nFirst = 0;
    uint64_t nLast = 0;
    size_t nWidth = 0;

    /// Number of URLs of a valid range (0 when not valid).
    uint64_t Count() const { return bValid && nLast - nFirst < UINT64_MAX ? nLast - nFirst + 1 : 0; }
    /// True for a valid range of more than kURLRangeAskAbove numbers.
    bool NeedsAsking() const { return bValid && nLast - nFirst >= kURLRangeAskAbove; }
    /// The line with n written in place of the range.
    std::wstring URL(uint64_t n) const;
};

zcURLRange zFindURLRange(const std::wstring& line);

/// Every URL of a line in order: the line itself without a range, the expanded numbers with a
/// valid one, none with an invalid one.
std::vector<std::wstring> zExpandURLLine(const std::wstring& line);
