/*
 * Checks what a script asks of a storage driver before the core call runs, and turns a failed
 * check into an exception. The dictionary and load routes start from the document the driver
 * serves; the check-out routes compare the node's document with it. The core is called only after
 * the checks have passed, so a refusal can be reported to the edit gate as a call that changed
 * nothing.
 */
#include "scripting/core/ioroutes.h"

#include <stdexcept>

#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "scripting/core/nodefunctions.h"
#include "scripting/core/scriptgate.h"
#include "scripting/runtime/binding.h"

namespace {

// The gate is told before the throw, which ends the route. Call this only while the core is still
// untouched, or the report would be untrue.
[[noreturn]] void Refuse(const char* text)
{
    zScriptGateCallChangedNothing();
    throw std::runtime_error(text);
}

zcDocument* ServedDoc(const zcIO* self)
{
    zcDocument* doc = self ? self->GetDoc() : nullptr;
    if (!doc)
        Refuse("the driver serves no document");
    return doc;
}

bool IsOpenDocument(const zcDocument* doc)
{
    return zApp() && zApp()->GetCurrentDoc() == doc;
}

}  // namespace

zcDictionary* zScriptIOGetDictionary(lua_State*, const zcIO* self)
{
    return ServedDoc(self)->GetDictionary();
}

void zScriptIOSetDictionary(lua_State*, zcIO* self, zcDictionary* dict)
{
    zcDocument* doc = ServedDoc(self);
    // Tested ahead of the open-document refusal, so that giving the open document its own
    // dictionary again succeeds. The null test keeps nil from matching a document that has no
    // dictionary.
    if (dict && dict == doc->GetDictionary()) {
        zScriptGateCallChangedNothing();
        return;
    }
    if (IsOpenDocument(doc))
        Refuse("the program holds this document, its dictionary is on screen; nothing was changed");
    if (!dict)
        Refuse("no dictionary given");
    // A dictionary that is in no document yet passes.
    if (zGetNodeDoc(dict) && zGetNodeDoc(dict) != doc)
        Refuse("the dictionary belongs to another document; nothing was changed");
    doc->SetDictionary(dict);
}

bool zScriptIOLoadEntry(lua_State*, zcIO* self, zcNode* node, bool& invalidated, bool allowReplace)
{
    zcDocument* doc = ServedDoc(self);
    if (!node)
        Refuse("no node given");
    if (zGetNodeDoc(node) != doc)
        Refuse("the node is not in the driver's document");
    // Both must hold: the document is the open one and this driver is the program's current one.
    // Any other driver loads directly below and reports itself whether the node was replaced.
    if (IsOpenDocument(doc) && zApp()->GetCurrentIO() == self) {
        invalidated = false;
        return zScriptRequestLoad(node);
    }
    return self->LoadEntry(node, invalidated, allowReplace);
}

namespace {

void CheckCheckoutArguments(const zcIO* self, const zcNode* node, const void* record)
{
    if (!node)
        Refuse("no node given");
    if (!record)
        Refuse("no check-out record given (scripts cannot make one); nothing was asked");
    if (zGetNodeDoc(node) != self->GetDoc())
        Refuse("the node is not in the driver's document");
}

}  // namespace

void zScriptIOGetCheckoutStatus(lua_State*, zcIO* self, zcNode* node, zcCheckout* checkout)
{
    CheckCheckoutArguments(self, node, checkout);
    self->GetCheckoutStatus(node, checkout);
}

bool zScriptIORequestCheckout(lua_State*, zcIO* self, zcNode* node, zcCheckout* checkout, zeChangedStatus* status)
{
    CheckCheckoutArguments(self, node, checkout);
    if (!status)
        Refuse("no status given (scripts cannot make one); nothing was asked");
    return self->RequestCheckout(node, checkout, status);
}
