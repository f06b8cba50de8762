// The search-index switch. Search indexes are not built in this version: asking for them is
// logged and every search keeps running over the entries themselves.
#pragma once

// Applies the "UseBetaSearchIndex" setting: when requested, logs that search indexes are not
// available; g_bUseSearchIndex stays false either way. Returns the value now in force.
bool zApplySearchIndexSetting(bool requested);
