/*
 * Defines the one static export option, off until code sets it.
 */
#include "quendle/io/exportoptions.h"

bool SExportOptions::bShowMaskedEntries = false;
