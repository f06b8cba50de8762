#include "Shared/fonts/fontcheck.h"

#include "quendle/text/utf.h"

#include <fontconfig/fontconfig.h>

bool moFontExists(const std::wstring& face)
{
    if (face.empty())
        return false;
    static const bool initialised = FcInit() == FcTrue;
    if (!initialised)
        return false;
    const std::string name = zToUTF8(face);
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    const bool found = fonts && fonts->nfont > 0;
    if (fonts)
        FcFontSetDestroy(fonts);
    if (objects)
        FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}
