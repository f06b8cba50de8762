#pragma once
// The Tools-menu commands of the client dictionary's conversions (the window side of
// clientconversions.h), shown with the developer option.

/// The first conversion: smart references resolved, after the client check and the confirmations.
void zResolveSmartRefs2016();
/// The second conversion: the examples rebuilt, after the client check and the confirmations.
void zParseExamples2017();
