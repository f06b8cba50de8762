/*
 * Checks a border's colour text before storing it and reports a refusal either as false or as an
 * exception.
 */
#include "quendle/model/border.h"

#include <stdexcept>

#include "quendle/model/style.h"

bool zcBorder::SetColour(const std::wstring& c)
{
    if (!c.empty() && !IsValidColourString(c))
        return false;
    colour = c;
    return true;
}

void zcBorder::SetColourChecked(const std::wstring& c)
{
    if (!SetColour(c))
        throw std::invalid_argument("a colour is six hexadecimal digits or empty; the border is unchanged");
}
