#include "quendle/model/dtdtext.h"

#include "quendle/model/dtd.h"

std::wstring zElementListText(zcDTD* dtd, bool bAttributes) {
  std::wstring text;
  if (!dtd) return text;
  for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
    const zcElement* e = dtd->GetElement(i);
    text += e->GetName();
    text += L"\n";
    for (unsigned a = 0; bAttributes && a < e->GetNumAttributes(); ++a) {
      text += L"\t";
      text += e->GetAttribute(a)->GetName();
      text += L"\n";
    }
  }
  return text;
}
