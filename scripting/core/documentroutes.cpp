/*
 * Answers two script methods outside the model: one always throws, the other forwards to the io
 * layer.
 */
#include "scripting/core/documentroutes.h"

#include <stdexcept>

#include "quendle/io/io.h"

void zScriptUpdateTemplatesBlock(lua_State*, zcDocument*)
{
    throw std::runtime_error("not available in this version");
}

std::wstring zScriptDictionaryDocumentSoundPath(lua_State*, const zcDictionary* self)
{
    return zDocumentSoundPath(self);
}

