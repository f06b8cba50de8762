#include "quendle/model/filter.h"

zcFilter::~zcFilter() {
  for (zcFilter* f : m_apFilters) delete f;
}
