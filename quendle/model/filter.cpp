/*
 * Tears down a filter tree recursively, announcing each filter before its operands go.
 */
#include "quendle/model/filter.h"

#include "quendle/base/objectlife.h"

zcFilter::~zcFilter() {
  zNotifyObjectDestroyed(this);
  for (zcFilter* f : m_apFilters) delete f;
}
