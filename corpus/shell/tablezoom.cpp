/*
 * Computes the next table font size; Out from 3.5 gives 3, since 2.5 falls below the smallest
 * size.
 */
#include "corpus/shell/tablezoom.h"

double zTableZoomStep(zeTableZoom step, double current)
{
    switch (step) {
    case zeTableZoom::Default:
        return kTableFontSizeDefault;
    case zeTableZoom::In:
        return current + 1.0;
    case zeTableZoom::Out:
        break;
    }
    const double smaller = current - 1.0;
    return smaller < kTableFontSizeSmallest ? kTableFontSizeSmallest : smaller;
}
