#pragma once
// What the list chooser answers: its rows are "create new" (row 0) and then the DTD's lists in
// DTD order, so row r stands for the list at index r - 1.
#include "quendle/model/modeldefs.h"

class zcDTD;

/// The list ID the chooser's row `row` stands for: 0 for row 0 (create a new list), otherwise
/// the ID of the DTD's list at index row - 1; 0 as well for a row past the lists.
moID zListIDForChooserRow(zcDTD* dtd, int row);
