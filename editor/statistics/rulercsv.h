#pragma once
// Ruler percentages as CSV files, typed percentages, and the links of the ruler tool's page.
//
// Contract:
// - A ruler's CSV text is one line "letter,percentage\n" per letter, in UTF-8 with no header; the
//   percentage has six decimals and a decimal point whatever the user's locale. A letter holding
//   a comma, a quote, a line break or a space at either end is written as a quoted field.
// - Reading (zRulerFromCSV) splits records as the CSV import does. Every letter starts at 0; a
//   record "name,value" gives the first letter (in letter order) whose text begins the name,
//   compared case-sensitively, the value when the whole value is a decimal number (a blank
//   before it allowed, none after it; a decimal point, never the locale's comma). Records without
//   a name or a value are skipped; a record whose value does not convert leaves its letter at 0
//   and is listed by its line number. The bytes are read as text files are: in the encoding of
//   their byte-order mark, else UTF-16 or UTF-8 when their content shows it, else in the fallback
//   encoding (zENCODING_NONE: the program's default, g_nEncoding). Bytes holding a zero outside
//   UTF-16 are not a text and change nothing.
// - Nothing here throws; the functions use no global state.
#include "quendle/text/encoding.h"

#include <string>
#include <string_view>
#include <vector>

class zcRuler;

/// The ruler's CSV text.
std::string zRulerToCSV(const zcRuler& ruler);

/// What reading a CSV text did.
struct zsRulerCSVRead
{
    std::vector<int> aBadLines;  ///< lines (from 1) whose value did not convert
    int nSet = 0;                ///< records that set a letter's percentage
};

/// Reads the CSV text's percentages into the ruler (see the contract). False, with the ruler
/// unchanged, when the bytes are not a text.
bool zRulerFromCSV(std::string_view bytes, zcRuler& ruler, zsRulerCSVRead& result, int fallbackEncoding = zENCODING_NONE);

/// A typed percentage: true when the whole text (blanks around allowed) is a number from 0 to 100
/// written with a decimal point or with the user's decimal separator `localeDecimal`.
bool zRulerParsePercentage(std::wstring_view text, wchar_t localeDecimal, float& value);

/// A percentage as the tool shows and writes it: "%f" with a decimal point.
std::wstring zRulerPercentText(double percent);

/// The links of the ruler tool's page ("zedra://RulerTool.<command>(<argument>)").
enum class zeRulerLink
{
    NotRuler,            ///< another link: not the tool's
    SetCurrentLanguage,  ///< argument: the section index
    SetCurrentRuler,     ///< argument: the ordinal among the section's rulers
    ViewRuler,
    ViewGraph,
    Unknown              ///< the tool's prefix with another or a malformed command: handled, does nothing
};
/// The link's command and its integer argument (0 when there is none).
zeRulerLink zParseRulerLink(std::wstring_view url, int& argument);
