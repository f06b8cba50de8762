#pragma once
// What the language selector offers and says, without a window.
#include <string>
#include <vector>

#include "quendle/runtime/event.h"

class zcLanguageDatabase;

/// Triggered by a language selector control when its choice changes; the sender (a) is the
/// control, no data.
extern zcEvent Evt_LangSelector_Changed;

/// The items of the language choice after its prompt: the languages in current use in list order,
/// each preceded by the kept whole tags in current use whose names sort at or before it (by
/// zeStrcmp); kept tags that sort after the last language follow at the end.
std::vector<std::wstring> zLanguageChoiceNames(const zcLanguageDatabase& db);

/// The explanation the language panel shows for a name and the code chosen for it.
std::wstring zLanguagePanelInfo(const std::wstring& name, const std::wstring& code, bool rightToLeft);
