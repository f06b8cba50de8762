#include "Shared/fonts/fontcheck.h"

#include "quendle/text/utf.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>

namespace {

// The font configuration of the process, loaded on first use and released at exit.
FcConfig* Config()
{
    static FcConfig* config = [] {
        FcConfig* c = FcInitLoadConfigAndFonts();
        std::atexit([] { FcConfigDestroy(Config()); });
        return c;
    }();
    return config;
}

} // namespace

bool moFontExists(const std::wstring& face)
{
    if (face.empty())
        return false;
    FcConfig* config = Config();
    if (!config)
        return false;
    const std::string name = zToUTF8(face);
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = objects ? FcFontList(config, pattern, objects) : nullptr;
    const bool found = fonts && fonts->nfont > 0;
    if (fonts)
        FcFontSetDestroy(fonts);
    if (objects)
        FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}
