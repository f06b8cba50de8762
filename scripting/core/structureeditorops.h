/*
 * Builds the one table of function pointers through which the script routes reach the structure
 * editor. As the table is made in an inline function, only code that includes this header needs
 * the editor's functions at link time. A program hands the table to zSetStructureEditorOps; until
 * then the routes that depend on it refuse their calls.
 */
#pragma once
// The table of the structure editor's operations for the script routes (structureroutes.h),
// built where the editor's or the reader's structure editor is linked: the programs' packages and
// the tests.
#include "editor/structure/childrelations.h"
#include "editor/structure/dtdattributes.h"
#include "editor/structure/dtdelements.h"
#include "editor/structure/entities.h"
#include "editor/structure/lists.h"
#include "editor/structure/reftypes.h"
#include "scripting/core/structureroutes.h"

// The table is built by the lambda on the first call and lives until the program ends, so its
// address can be kept, which is what zSetStructureEditorOps does.
inline const zsStructureEditorOps& zStructureEditorOpsOfEditor()
{
    static const zsStructureEditorOps ops = [] {
        // A member without a line below keeps the default from zsStructureEditorOps, so an
        // operation added there needs its assignment here too.
        zsStructureEditorOps o;
        o.removeElement = &zDTDRemoveElement;
        o.renameElement = &zDTDRenameElement;
        o.setElementID = &zDTDSetElementID;
        o.deleteAttribute = &zDTDDeleteAttribute;
        o.renameAttribute = &zDTDRenameAttribute;
        o.moveAttribute = &zDTDMoveAttribute;
        o.changeAttributeType = &zDTDChangeAttributeType;
        o.setDefaultType = &zDTDSetDefaultType;
        o.setAttributeDefault = &zDTDSetAttributeDefault;
        o.attachList = &zDTDAttachList;
        o.detachList = &zDTDDetachList;
        o.setAttributeID = &zDTDSetAttributeID;
        o.removeList = &zDTDRemoveList;
        o.removeListItem = &zListRemoveItem;
        o.reorderListItems = &zListReorderItems;
        o.removeLabelSet = &zListRemoveLabelSet;
        o.addChildRelation = &zAddChildRelation;
        o.removeChildRelation = &zRemoveChildRelation;
        o.moveChildRelation = &zMoveChildRelation;
        o.setChildConstraint = &zSetChildConstraint;
        o.setElementAllowsText = &zSetElementAllowsText;
        o.removeEntity = &zDTDRemoveEntity;
        o.deleteRefType = &zDeleteRefType;
        o.swapRefTypes = &zSwapRefTypes;
        o.removeRefLabelSet = &zRemoveRefLabelSet;
        o.addList = &zDTDAddList;
        o.addRefType = &zAddRefType;
        return o;
    }();
    return ops;
}
