/*
 * Looks up element and attribute types by ID, passing null down the chain: a failed element lookup
 * hands null to the attribute step, which yields null in turn, so one test of the result covers
 * every failure.
 */
#include "quendle/model/dtdchecks.h"

#include "quendle/model/dtd.h"

zcElement* CheckElementExists(const zcDTD* dtd, moID elemID) { return dtd ? dtd->GetElementByID(elemID) : nullptr; }

zcAttribute* CheckAttributeExists(const zcElement* elem, moID attrID, zeType type) {
  zcAttribute* attr = elem ? elem->FindAttributeByID(attrID) : nullptr;
  return attr && attr->GetType() == type ? attr : nullptr;
}

zcAttribute* CheckElementAndAttributeExist(const zcDTD* dtd, moID elemID, moID attrID) {
  const zcElement* elem = CheckElementExists(dtd, elemID);
  return elem ? elem->FindAttributeByID(attrID) : nullptr;
}

zcAttribute* CheckElementAndAttributeExist(const zcDTD* dtd, moID elemID, moID attrID, zeType type) {
  return CheckAttributeExists(CheckElementExists(dtd, elemID), attrID, type);
}
