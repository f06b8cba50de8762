/*
 * Turns the argument at a given index into an object or an int, with null or false when that
 * fails. The text readers check the index through Text and then parse; the variant readers share
 * FromVariant, which also accepts pointers.
 */
#include "editor/control/callargs.h"

#include <climits>
#include <cstdint>

#include "quendle/base/log.h"
#include "quendle/model/noderef.h"
#include "quendle/text/strings.h"

namespace {

// Null means a missing argument only; an empty text that is present still reaches the parser.
const wchar_t* Text(const zStringArgs& args, size_t i)
{
    return i < args.size() ? args[i].c_str() : nullptr;
}

/// The variant's pointer of that tag, or the object its reference text names.
template <class T>
T* FromVariant(const zVariantArgs& args, size_t i, const char* tag, T* (*parse)(const std::wstring&))
{
    if (i >= args.size())
        return nullptr;
    const zcVariant& v = args[i];
    // The tag must belong to T, since the cast itself checks nothing. A pointer variant is never
    // tried as text.
    if (v.IsPointer())
        return static_cast<T*>(v.GetPointerSafe(tag));
    return v.IsString() ? parse(v.GetString()) : nullptr;
}

}  // namespace

zcNode* zArgNode(const zStringArgs& args, size_t i)
{
    return Text(args, i) ? zNodeFromReference(args[i]) : nullptr;
}

zcElement* zArgElement(const zStringArgs& args, size_t i)
{
    return Text(args, i) ? zElementFromReference(args[i]) : nullptr;
}

zcDocument* zArgDocument(const zStringArgs& args, size_t i)
{
    return Text(args, i) ? zDocumentFromHandleText(args[i]) : nullptr;
}

bool zArgInt(const zStringArgs& args, size_t i, int& value)
{
    int64_t n = 0;
    // Parsing in 64 bits lets the range test refuse 3000000000 instead of wrapping it; `value` is
    // untouched on failure.
    if (!Text(args, i) || !zParseInt64(args[i], n) || n < INT_MIN || n > INT_MAX)
        return false;
    value = static_cast<int>(n);
    return true;
}

zcNode* zVarNode(const zVariantArgs& args, size_t i)
{
    return FromVariant<zcNode>(args, i, "zcNode", &zNodeFromReference);
}

zcElement* zVarElement(const zVariantArgs& args, size_t i)
{
    return FromVariant<zcElement>(args, i, "zcElement", &zElementFromReference);
}

zcAttribute* zVarAttribute(const zVariantArgs& args, size_t i)
{
    return FromVariant<zcAttribute>(args, i, "zcAttribute", &zAttributeFromReference);
}

zcDocument* zVarDocument(const zVariantArgs& args, size_t i)
{
    return FromVariant<zcDocument>(args, i, zDOCUMENT_TYPETAG, &zDocumentFromHandleText);
}

