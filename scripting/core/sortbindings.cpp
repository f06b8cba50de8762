/*
 * Wraps the configuration calls of sort methods and sort objects for Lua. Arguments are checked
 * first, then self is fetched, and the wrappers that change something open an effect scope and
 * touch the object only if it allows the call. A failure is written to the zsLuaFailure and ends
 * the wrapper before a result is pushed. ReadCfgBlock and ConfigureSortMethod work on a live sort
 * object, so they also look up the method holding it in the open document, sort its sections again
 * and let the method store the new configuration.
 */
#include "scripting/core/sortbindings.h"

#include <lua.hpp>

#include <string>

#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/sort/sortplugin.h"
#include "quendle/text/stream.h"
#include "scripting/core/scriptgate.h"
#include "scripting/runtime/binding.h"

namespace {

/// The block at `idx` and its size at `idx + 1`: a string (or nil) and a size not above its length.
bool CheckBlock(lua_State* L, int idx, zsLuaFailure& f, const char* name, std::string& block)
{
    // The type is tested exactly, because lua_isstring would also accept a number. The object
    // check below is then called for the failure it records.
    if (!(lua_isnil(L, idx) || lua_type(L, idx) == LUA_TSTRING)) {
        zLuaCheckObject(L, idx, "string", f, zLUA_NIL_REFUSED);
        return zLuaFailArgument(f, name), false;
    }
    if (!zLuaCheckNumber(L, idx + 1, f) || !zLuaCheckNoMore(L, idx + 2, f))
        return zLuaFailArgument(f, name), false;
    size_t length = 0;
    const char* bytes = lua_isnil(L, idx) ? nullptr : lua_tolstring(L, idx, &length);
    const long long size = zLuaToInt64(L, idx + 1);
    // For a string of 10 bytes the sizes 0 to 10 pass and 11 is refused; nil leaves length at 0,
    // so it goes with size 0 alone.
    if (size < 0 || static_cast<unsigned long long>(size) > length) {
        zLuaFailText(f, std::string(name) + ": the size " + std::to_string(size) + " is not within the block's " +
                            std::to_string(length) + " bytes; nothing was changed");
        return false;
    }
    // Takes the first `size` bytes, so "abcdef" with 4 gives "abcd". The explicit size keeps zero
    // bytes inside the block.
    block.assign(bytes ? bytes : "", static_cast<size_t>(size));
    return true;
}

// One body for both setters: Init selects the name used in failures, the method that is called and
// whether a boolean goes back to Lua.
template <bool Init>
int StoreBlock(lua_State* L, zsLuaFailure& f)
{
    const char* name = Init ? "InitUsingCfgData" : "SetCfgData";
    if (!zLuaCheckObject(L, 1, "zcSortMethod", f, zLUA_SELF))
        return zLuaFailArgument(f, name);
    std::string block;
    if (!CheckBlock(L, 2, f, name, block))
        return 0;
    auto* self = static_cast<zcSortMethod*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailSelf(L, f, name);
    bool ok = true;
    {
        zcLuaEffectScope gate(f, zLuaEffectOf(L, zLUA_EFFECT_SETTINGS, name, 1));
        if (!gate.Allowed())
            return 0;
        // An empty block is handed on as null with size 0 and not as a pointer to an empty buffer.
        const void* data = block.empty() ? nullptr : block.data();
        if (Init)
            ok = self->InitUsingCfgData(data, static_cast<unsigned>(block.size()));
        else
            self->SetCfgData(data, static_cast<unsigned>(block.size()));
    }
    if (!Init)
        return 0;
    zLuaPushBoolean(L, ok);
    return 1;
}

int GetCfgData(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "const zcSortMethod", f, zLUA_SELF) || !zLuaCheckNoMore(L, 2, f))
        return zLuaFailArgument(f, "GetCfgData");
    auto* self = static_cast<const zcSortMethod*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailSelf(L, f, "GetCfgData");
    const char* data = static_cast<const char*>(self->GetCfgData());
    // The stored size sets the length, not a terminator, so zero bytes inside the block reach Lua.
    lua_pushlstring(L, data ? data : "", data ? self->GetCfgSize() : 0);
    return 1;
}

int InitializeSort(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "zcSort", f, zLUA_SELF))
        return zLuaFailArgument(f, "InitializeSort");
    std::string block;
    if (!CheckBlock(L, 2, f, "InitializeSort", block))
        return 0;
    auto* self = static_cast<zcSort*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailSelf(L, f, "InitializeSort");
    int rc = 0;
    {
        zcLuaEffectScope gate(f, zLuaEffectOf(L, zLUA_EFFECT_SETTINGS, "InitializeSort", 1));
        if (!gate.Allowed())
            return 0;
        rc = self->InitializeSort(block.empty() ? nullptr : block.data(), static_cast<unsigned>(block.size()));
    }
    zLuaPushInteger(L, rc);
    return 1;
}

/// The sort object at 1 as self, outside scripts stored in documents (a document may not open the
/// plug-in's dialog or write its configuration).
zcSort* SortSelf(lua_State* L, zsLuaFailure& f, const char* name, int args)
{
    // `args` is 0 or 1. With 1 a string is required at index 2; the check for surplus arguments
    // starts behind it, at 2 or 3.
    if (!zLuaCheckObject(L, 1, "zcSort", f, zLUA_SELF) ||
        (args == 1 && !(lua_type(L, 2) == LUA_TSTRING || zLuaCheckObject(L, 2, "string", f, zLUA_NIL_REFUSED))) ||
        !zLuaCheckNoMore(L, 2 + args, f)) {
        zLuaFailArgument(f, name);
        return nullptr;
    }
    if (zLuaInDocumentScript()) {
        zLuaFailText(f, std::string(name) + " is not available to scripts stored in documents");
        return nullptr;
    }
    auto* self = static_cast<zcSort*>(zLuaToObject(L, 1));
    if (!self)
        zLuaFailSelf(L, f, name);
    return self;
}

/// The open document's method holding the sort object, or null.
zcSortMethod* MethodOf(const zcSort* sort, zcDocument*& doc)
{
    // Filled in for the caller, which uses it without a null test: a method is returned only when
    // `doc` is set.
    doc = zApp() ? zApp()->GetCurrentDoc() : nullptr;
    for (unsigned i = 0; doc && i < doc->GetNumSortMethods(); ++i)
        if (doc->GetSortMethod(i) && doc->GetSortMethod(i)->GetSort() == sort)
            return doc->GetSortMethod(i);
    return nullptr;
}

/// The configuration the sort object writes, as a Lua string.
int SaveCfgBlock(lua_State* L, zsLuaFailure& f)
{
    zcSort* self = SortSelf(L, f, "SaveCfgBlock", 0);
    if (!self)
        return 0;
    zcMemoryOutStream out;
    self->SaveCfgBlock(&out);
    lua_pushlstring(L, out.GetData(), out.GetSize());
    return 1;
}

/// Reads a configuration the object wrote; when it differs from the one held, on its document's
/// method the sections it sorts are sorted again and the method stores it, as the sort-method
/// editor does.
int ReadCfgBlock(lua_State* L, zsLuaFailure& f)
{
    zcSort* self = SortSelf(L, f, "ReadCfgBlock", 1);
    if (!self)
        return 0;
    size_t length = 0;
    const char* bytes = lua_tolstring(L, 2, &length);
    const std::string block(bytes ? bytes : "", length);
    bool ok = false;
    {
        zcLuaEffectScope gate(f, zLuaEffectOf(L, zLUA_EFFECT_SETTINGS, "ReadCfgBlock", 1));
        if (!gate.Allowed())
            return 0;
        zcMemoryOutStream before, after;
        // The configuration is written out before and after the read and the two texts are
        // compared, since the result of the read tells whether the block was accepted and not
        // whether it made a difference.
        self->SaveCfgBlock(&before);
        zcMemoryInStream in(block);
        ok = self->ReadCfgBlock(&in);
        self->SaveCfgBlock(&after);
        zcDocument* doc = nullptr;
        // Set only if the read succeeded, the text differs and the open document has a method
        // holding this object. An object outside the document that did change enters neither
        // branch, so the call stays recorded as a change.
        if (zcSortMethod* method = ok && after.GetString() != before.GetString() ? MethodOf(self, doc) : nullptr) {
            zcDictionary* dict = doc->GetDictionary();
            for (int i = 0; dict && i < dict->GetNumLanguages(); ++i)
                if (dict->GetLanguage(i)->GetSectionSortMethod() == method)
                    dict->GetLanguage(i)->ResortEntries(true, true, true);
            method->UpdateCfgData();
            // Without the flag the next save of a database-held document would leave the sort
            // methods out.
            doc->m_bSortingChanged = true;
        } else if (after.GetString() == before.GetString()) {
            zScriptGateCallChangedNothing();
        }
    }
    zLuaPushBoolean(L, ok);
    return 1;
}

/// The plug-in's own dialog; accepted on its document's method, the sections it sorts are sorted
/// again and the method stores the new configuration, as the sort-method editor does.
int ConfigureSortMethod(lua_State* L, zsLuaFailure& f)
{
    zcSort* self = SortSelf(L, f, "ConfigureSortMethod", 0);
    if (!self)
        return 0;
    bool ok = false;
    {
        zcLuaEffectScope gate(f, zLuaEffectOf(L, zLUA_EFFECT_SETTINGS, "ConfigureSortMethod", 1));
        if (!gate.Allowed())
            return 0;
        // The dialog runs without the document's lock: the windows behind it read the document.
        zScriptGateReleaseCallLock();
        ok = self->ConfigureSortMethod(nullptr);
        zcDocument* doc = nullptr;
        if (zcSortMethod* method = ok ? MethodOf(self, doc) : nullptr) {
            // The call's lock was given up for the dialog, so the re-sort and the store need a
            // write lock of their own.
            zcDocumentWriteLock lock(doc);
            zcDictionary* dict = doc->GetDictionary();
            for (int i = 0; dict && i < dict->GetNumLanguages(); ++i)
                if (dict->GetLanguage(i)->GetSectionSortMethod() == method)
                    dict->GetLanguage(i)->ResortEntries(true, true, true);
            method->UpdateCfgData();
            doc->m_bSortingChanged = true;
        } else if (!ok) {
            // Only a dialog that was not accepted counts as no change; one accepted for an object
            // outside the document stays recorded.
            zScriptGateCallChangedNothing();
        }
    }
    zLuaPushBoolean(L, ok);
    return 1;
}

}  // namespace

int zLuaSortMethodInitUsingCfgData(lua_State* L, zsLuaFailure& f)
{
    return StoreBlock<true>(L, f);
}

int zLuaSortMethodSetCfgData(lua_State* L, zsLuaFailure& f)
{
    return StoreBlock<false>(L, f);
}

int zLuaSortMethodGetCfgData(lua_State* L, zsLuaFailure& f)
{
    return GetCfgData(L, f);
}

int zLuaSortInitializeSort(lua_State* L, zsLuaFailure& f)
{
    return InitializeSort(L, f);
}

int zLuaSortConfigureSortMethod(lua_State* L, zsLuaFailure& f)
{
    return ConfigureSortMethod(L, f);
}

int zLuaSortSaveCfgBlock(lua_State* L, zsLuaFailure& f)
{
    return SaveCfgBlock(L, f);
}

int zLuaSortReadCfgBlock(lua_State* L, zsLuaFailure& f)
{
    return ReadCfgBlock(L, f);
}
