#pragma once
// Attribute values read into a caller's buffer, for code that reads many values at once (an
// index of thousands of values, a report built line by line) and wants no text made per value.
#include <string>

class zcAttribute;
class zcNode;

/// Appends to `out` what node->GetAttributeDisplayAsString(attr, sep) returns: the value's text,
/// a list value's item texts joined by `sep` (null: ","), a fixed attribute's default while the
/// value is empty. Nothing is appended for a null node or attribute, or an attribute of another
/// element type.
void zAppendAttributeDisplay(std::wstring& out, const zcNode* node, const zcAttribute* attr,
                             const wchar_t* sep = nullptr);
