#include "scripting/core/documentroutes.h"

#include <stdexcept>

void zScriptUpdateTemplatesBlock(lua_State*, zcDocument*)
{
    throw std::runtime_error("not available in this version");
}
