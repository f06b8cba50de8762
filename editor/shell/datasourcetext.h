#pragma once
// The data-source string functions live with the recent list and the per-data-source settings,
// which strip credentials with them too.
#include "Shared/recent/datasourcetext.h"
