/*
 * Builds each listing by appending a name and a line break per entry to one string, so a listing
 * with entries ends in a line break.
 */
#include "quendle/model/dtdtext.h"

#include "quendle/model/dtd.h"

std::wstring zElementListText(zcDTD* dtd, bool bAttributes) {
  std::wstring text;
  if (!dtd) return text;
  for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
    const zcElement* e = dtd->GetElement(i);
    text += e->GetName();
    text += L"\n";
    // The flag sits in the loop condition, so without it the attributes are not even counted.
    for (unsigned a = 0; bAttributes && a < e->GetNumAttributes(); ++a) {
      text += L"\t";
      text += e->GetAttribute(a)->GetName();
      text += L"\n";
    }
  }
  return text;
}

std::wstring zAttributeListText(const zcElement* elem) {
  std::wstring text;
  for (unsigned a = 0; elem && a < elem->GetNumAttributes(); ++a) {
    text += elem->GetAttribute(a)->GetName();
    text += L"\n";
  }
  return text;
}

std::wstring zAllowedChildElementsListText(const zcElement* elem) {
  std::wstring text;
  for (unsigned c = 0; elem && c < elem->GetNumChildren(); ++c) {
    // A child that does not resolve still gets its line break, which keeps line positions equal to
    // child indexes.
    if (const zcElement* child = elem->GetChildElement(c)) text += child->GetName();
    text += L"\n";
  }
  return text;
}
