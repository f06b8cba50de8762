/*
 * Forces the global search-index switch off whatever was requested; a request only adds a log
 * line.
 */
#include "quendle/filter/searchindex.h"

#include "quendle/base/globals.h"
#include "quendle/base/log.h"

bool zApplySearchIndexSetting(bool requested) {
  if (requested) moLog("UseBetaSearchIndex is on, but search indexes are not available: searches run without them");
  g_bUseSearchIndex = false;
  return g_bUseSearchIndex;
}
