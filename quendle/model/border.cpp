#include "quendle/model/border.h"

#include "quendle/model/style.h"

bool zcBorder::SetColour(const std::wstring& c)
{
    if (!c.empty() && !IsValidColourString(c))
        return false;
    colour = c;
    return true;
}
