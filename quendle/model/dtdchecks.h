#pragma once
// Existence checks of element and attribute types by ID.
//
// Contract: the element type, or its attribute (of that data type where one is given); null when
// there is none, or for a null definition or element. Callers hold the document's read lock.
#include "quendle/model/modeldefs.h"

class zcDTD;
class zcElement;
class zcAttribute;

zcElement* CheckElementExists(const zcDTD* dtd, moID elemID);
zcAttribute* CheckAttributeExists(const zcElement* elem, moID attrID, zeType type);
zcAttribute* CheckElementAndAttributeExist(const zcDTD* dtd, moID elemID, moID attrID);
zcAttribute* CheckElementAndAttributeExist(const zcDTD* dtd, moID elemID, moID attrID, zeType type);
