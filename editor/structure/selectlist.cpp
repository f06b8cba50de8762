/*
 * Maps a chooser row to a list ID, rejecting rows below 1 before the unsigned cast.
 */
#include "editor/structure/selectlist.h"

#include "quendle/model/dtd.h"

moID zListIDForChooserRow(zcDTD* dtd, int row)
{
    if (!dtd || row <= 0)
        return 0;
    const zcAttrList* list = dtd->GetAttrList(static_cast<unsigned>(row - 1));
    return list ? list->GetID() : 0;
}
