#include "Shared/menus/menuimage.h"

#include "quendle/base/globals.h"
#include "quendle/text/path.h"

std::wstring zFindMenuImagePath(const std::wstring& name)
{
    if (name.empty() || name.find(L'/') != std::wstring::npos)
        return name;
    const std::wstring own = zPathCombine(zPathCombine(g_sAppDataPath, L"Images/Menu"), name);
    if (zFileExists(own))
        return own;
    return zPathCombine(zPathCombine(g_sDataPath, L"Images/Menu"), name);
}
