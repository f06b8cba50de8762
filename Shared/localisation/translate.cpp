#include "Shared/localisation/translate.h"

#include "quendle/loc/locengine.h"

std::wstring zTranslate(const char* key)
{
    return g_LocEngine.FindTranslation(key);
}

std::wstring zTranslate(const std::string& key)
{
    return g_LocEngine.FindTranslation(key);
}
