/*
 * Adds the corpus program's settings to a property store, each with a type, a group, a key, a
 * default, a help text and in places a display kind. The work is split in three so that a caller
 * can register the splash switch ahead of the rest. The functions share no state and read nothing
 * back; the store passed in is all they change.
 */
#include "corpus/shell/corpusoptions.h"

#include "platform/officebridge.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/strings.h"

void zRegisterCorpusSplashOption(zcProperties& options)
{
    options.AddProperty(zTYPE_BOOL, L"/App", L"NoSplash", L"0",
                        L"If on, disables displaying of the splash screen on application startup");
}

void zRegisterCorpusOptions(zcProperties& options, bool unicodeFontInstalled)
{
    // Nothing here looks for the font: the caller finds out whether it is installed and passes the
    // answer, which only picks the default name.
    options.AddProperty(zTYPE_STRING, L"/UserInterface/TableDefault", L"Font",
                        unicodeFontInstalled ? L"Arial Unicode MS" : L"Arial",
                        L"Default font for various user interface elements", zMETATYPE_FONT);
    // Defaults go in as text even for a number, hence the conversion of 9.0.
    options.AddProperty(zTYPE_DOUBLE, L"/UserInterface/TableDefault", L"FontSize", zDoubleToString(9.0),
                        L"Default font size for various user interface elements", zMETATYPE_FONTSIZE);
    options.AddProperty(zTYPE_STRING, L"/CorpusConfigure", L"LastFolderAddMulti", L"",
                        L"Remember last-used folder for adding multiple files", zMETATYPE_FOLDER);
    options.AddProperty(zTYPE_BOOL, L"/Search", L"MultiWordCollocates", L"true",
                        L"Include multi-word collocates at position 1 in the search results collocates display");
    options.AddProperty(zTYPE_STRING, ZD_OFFICE_CONNECTION_GROUP, ZD_OFFICE_CONNECTION_KEY, ZD_OFFICE_CONNECTION_DEFAULT,
                        ZD_OFFICE_CONNECTION_HELP);
}

void zRegisterCorpusHelpOptions(zcProperties& options)
{
    options.AddProperty(zTYPE_STRING, L"/Help", L"WebsiteURL", L"https://zedra.example/corpus/",
                        L"The web site Help > Website opens (http or https only)");
    options.AddProperty(zTYPE_STRING, L"/Help", L"SupportURL", L"https://zedra.example/support/",
                        L"The support page Help > Support opens (http or https only)");
}
