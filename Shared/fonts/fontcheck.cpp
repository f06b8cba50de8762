/*
 * Answers which font families are installed and which characters they can draw, through one
 * fontconfig configuration shared by the process. Config loads it on demand, and each query holds
 * s_mutexConfig while it uses the configuration. The installed-font queries list fonts with
 * FcFontList, while the family queries go through MatchFamily and so accept a substitute.
 * moFontDone releases the configuration, and a later query loads it anew.
 */
#include "Shared/fonts/fontcheck.h"

#include "quendle/base/log.h"
#include "quendle/text/utf.h"

#include <fontconfig/fontconfig.h>

#include <wx/string.h>

#include <algorithm>
#include <map>
#include <cstdlib>
#include <mutex>

std::vector<std::wstring> g_FontFaces;

namespace {

// Guards s_pConfig, s_bExitHandler and s_mapFamilyChars. It is not recursive, so ReleaseConfig,
// which locks it itself, must not be called by code that already holds it.
std::mutex s_mutexConfig;
FcConfig* s_pConfig = nullptr;
bool s_bExitHandler = false;

void ReleaseConfig()
{
    std::lock_guard<std::mutex> lock(s_mutexConfig);
    if (s_pConfig)
        FcConfigDestroy(s_pConfig);
    // Cleared so that the exit handler, running after moFontDone, does not destroy the
    // configuration twice, and so that Config can load it again.
    s_pConfig = nullptr;
}

// The font configuration of the process, loaded on first use; the caller holds s_mutexConfig.
FcConfig* Config()
{
    if (!s_pConfig) {
        s_pConfig = FcInitLoadConfigAndFonts();
        // The flag outlives the configuration: loading again after moFontDone must not register
        // the handler a second time.
        if (!s_bExitHandler) {
            s_bExitHandler = true;
            std::atexit(ReleaseConfig);
        }
    }
    return s_pConfig;
}

// Every family name of every installed font (a font may carry several).
std::vector<std::wstring> ListFamilies(FcConfig* config)
{
    std::vector<std::wstring> out;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    // An empty pattern matches every font; the object set limits the answer to family names.
    FcFontSet* fonts = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        // Steps through the family names of one font until fontconfig has no further value. The
        // string belongs to the pattern, so it is converted before the font set is destroyed.
        for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
            out.push_back(zFromUTF8(reinterpret_cast<const char*>(family)));
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    auto lessNoCase = [](const std::wstring& a, const std::wstring& b) {
        return wxString(a).CmpNoCase(wxString(b)) < 0;
    };
    // std::unique removes only neighbours, so the sort must come first and ignore case just as the
    // equality test does: "Arial" and "ARIAL" end up side by side and one remains.
    std::sort(out.begin(), out.end(), lessNoCase);
    out.erase(std::unique(out.begin(), out.end(),
                          [](const std::wstring& a, const std::wstring& b) {
                              return wxString(a).CmpNoCase(wxString(b)) == 0;
                          }),
              out.end());
    return out;
}

} // namespace

bool moFontInit()
{
    std::vector<std::wstring> faces;
    {
        std::lock_guard<std::mutex> lock(s_mutexConfig);
        FcConfig* config = Config();
        if (!config) {
            moLogError("moFontInit: the font configuration cannot be loaded");
            return false;
        }
        faces = ListFamilies(config);
    }
    // Reached only after a successful load, so a failure leaves the previous list in place.
    g_FontFaces = std::move(faces);
    moLog("moFontInit: %d font families", static_cast<int>(g_FontFaces.size()));
    return true;
}

void moFontDone()
{
    g_FontFaces.clear();
    g_FontFaces.shrink_to_fit();
    ReleaseConfig();
}

bool moFontExists(const std::wstring& face)
{
    if (face.empty())
        return false;
    std::lock_guard<std::mutex> lock(s_mutexConfig);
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
    // FcFontList filters without substituting, so a single hit means that the family itself is
    // installed.
    const bool found = fonts && fonts->nfont > 0;
    if (fonts)
        FcFontSetDestroy(fonts);
    if (objects)
        FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

bool moFontCoversChar(char32_t ch)
{
    std::lock_guard<std::mutex> lock(s_mutexConfig);
    FcConfig* config = Config();
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* chars = FcCharSetCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    bool covered = false;
    // A character set in the pattern selects the fonts that contain at least those characters,
    // here just the one.
    if (config && pattern && chars && objects && FcCharSetAddChar(chars, static_cast<FcChar32>(ch)) &&
        FcPatternAddCharSet(pattern, FC_CHARSET, chars)) {
        if (FcFontSet* fonts = FcFontList(config, pattern, objects)) {
            covered = fonts->nfont > 0;
            FcFontSetDestroy(fonts);
        }
    }
    if (objects)
        FcObjectSetDestroy(objects);
    if (chars)
        FcCharSetDestroy(chars);
    if (pattern)
        FcPatternDestroy(pattern);
    return covered;
}

namespace {
// The matched font of a family name, or null (the caller destroys it).
FcPattern* MatchFamily(FcConfig* config, const std::wstring& family)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return nullptr;
    const std::string name = zToUTF8(family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // Both substitutions must precede FcFontMatch: this one applies the configuration's rules, the
    // next fills in defaults for properties still unset.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
}

// Family name -> the matched font's character set (null: no font matched); kept for the process.
std::map<std::wstring, FcCharSet*> s_mapFamilyChars;
} // namespace

bool moFamilyCoversChar(const std::wstring& family, char32_t ch)
{
    std::lock_guard<std::mutex> lock(s_mutexConfig);
    auto it = s_mapFamilyChars.find(family);
    if (it == s_mapFamilyChars.end()) {
        FcCharSet* chars = nullptr;
        if (FcConfig* config = Config())
            if (FcPattern* match = MatchFamily(config, family)) {
                FcCharSet* found = nullptr;
                // The found set belongs to the match. The copy holds its own reference, so the
                // cached set survives the destruction of the match below.
                if (FcPatternGetCharSet(match, FC_CHARSET, 0, &found) == FcResultMatch && found)
                    chars = FcCharSetCopy(found);
                FcPatternDestroy(match);
            }
        // Null is stored as well: a family that gave no character set is not looked up again and
        // goes on counting as covering every character.
        it = s_mapFamilyChars.emplace(family, chars).first;
    }
    return !it->second || FcCharSetHasChar(it->second, static_cast<FcChar32>(ch));
}

std::string moFamilyMatchFile(const std::wstring& family)
{
    std::lock_guard<std::mutex> lock(s_mutexConfig);
    std::string file;
    if (FcConfig* config = Config())
        if (FcPattern* match = MatchFamily(config, family)) {
            FcChar8* path = nullptr;
            // The path also belongs to the match, so it is copied into the string before the match
            // is destroyed.
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
                file = reinterpret_cast<const char*>(path);
            FcPatternDestroy(match);
        }
    return file;
}
