#pragma once
// The options dialog's working copy and what its buttons and its language choice do to the live
// settings. The dialog edits only g_OptionsCopy; OK copies it into g_Options and stores it, Cancel
// leaves it. The interface language and the usage-log participation take effect at once.
// GUI thread only.
#include "Shared/options/appoptions.h"

#include <string>

/// The copy of g_Options the options dialog edits; meaningful from zBeginOptionsEdit until the
/// dialog closes.
extern COptions g_OptionsCopy;
/// Set by the fonts page when a face or size changed; cleared by zBeginOptionsEdit.
extern bool g_bOptionsFontsChanged;

/// Opening the dialog: g_OptionsCopy takes every field of g_Options; the font flag is cleared.
void zBeginOptionsEdit();

/// OK: g_Options takes every field of g_OptionsCopy and is stored (SaveOptions); the interface
/// fonts are announced (Evt_OptionsFontsChanged with `sender`) only when a font changed; the AI
/// key is read again and the copies of "ShowWordCount" and "AutoCheckout" refreshed from the
/// options store. An interval outside the dialog's range (never let through by the dialog) is
/// stored as the default, so the live settings never hold an interval of 0.
void zApplyOptionsEdit(void* sender);

/// Makes `catalogue` (a program catalogue's name, a user catalogue's full path, or "" for English)
/// the interface language: stored in "/Localisation" "CatalogFile" at once, the catalogues loaded
/// again (zLocalisationLoadCatalogs) and Evt_InterfaceLanguageChanged announced once, with
/// `sender`. The catalogue in use already (zSameCatalogue: "" and "English" are one) changes nothing: false. A catalogue
/// whose file has gone is stored as chosen but leaves the texts English.
bool zSwitchInterfaceLanguage(const std::wstring& catalogue, void* sender);

/// Whether the message that a language change needs a restart is due: true the first time it is
/// asked in a run, false afterwards.
bool zRestartMessageDue();
