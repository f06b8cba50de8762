/*
 * Looks up interface texts in g_LocEngine; zTranslateWith then puts its argument into the text by
 * plain replacement, not by formatting.
 */
#include "Shared/localisation/translate.h"

#include "quendle/loc/locengine.h"
#include "quendle/text/strings.h"

std::wstring zTranslate(const char* key)
{
    return g_LocEngine.FindTranslation(key);
}

std::wstring zTranslate(const std::string& key)
{
    return g_LocEngine.FindTranslation(key);
}

std::wstring zTranslateWith(const char* key, const std::wstring& argument)
{
    std::wstring text = zTranslate(key);
    zStrReplaceW(text, L"%s", argument, false);
    return text;
}
