#pragma once
// An entry list without a window for the section tests: it keeps the row count and the selected
// row, and a row selected through it reaches the list logic as a user's selection does.
#include <cstddef>

#include "editor/section/sectionentries.h"

struct ListView : zcSectionEntriesView
{
    zcSectionEntries* logic = nullptr;
    size_t rows = 0;
    long selected = -1;
    void SetRowCount(size_t count) override { rows = count; }
    void RefreshRows(long, long) override {}
    long GetSelectedRow() const override { return selected; }
    void SelectRow(long row) override
    {
        selected = row;
        if (logic && row >= 0)
            logic->OnListSelection(row);
    }
};
