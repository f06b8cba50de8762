#pragma once
// Reading the arguments of named-interface calls. Objects come only as their reference text (see
// quendle/model/noderef.h) or, in variant calls made inside the program, as typed pointer
// variants; a number, an address or any other text where an object belongs gives null. Numbers
// are whole decimal texts. Every reader checks the index, so a short argument list is never read
// past its end.
#include <string>
#include <vector>

#include "Shared/textcommands/refusedcall.h"
#include "quendle/runtime/variant.h"

class zcAttribute;
class zcDocument;
class zcElement;
class zcNode;

using zStringArgs = std::vector<std::wstring>;
using zVariantArgs = std::vector<zcVariant>;

zcNode* zArgNode(const zStringArgs& args, size_t i);
zcElement* zArgElement(const zStringArgs& args, size_t i);
zcDocument* zArgDocument(const zStringArgs& args, size_t i);
/// A whole decimal integer (optional sign) that fits an int; false otherwise or when missing.
bool zArgInt(const zStringArgs& args, size_t i, int& value);

zcNode* zVarNode(const zVariantArgs& args, size_t i);
zcElement* zVarElement(const zVariantArgs& args, size_t i);
zcAttribute* zVarAttribute(const zVariantArgs& args, size_t i);
zcDocument* zVarDocument(const zVariantArgs& args, size_t i);

