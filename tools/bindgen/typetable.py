"""The one table from the declaration files' type names to the program's C++ types.

Every name a declaration uses must be here or be a class the declarations define; anything else
is refused with its file and line. A kind says how a value crosses into and out of Lua.
"""

# kind: int (signed, truncated toward zero), uint (the whole unsigned 32-bit range), float,
# char (one character: a number, see zLuaToChar), bool, wide (UTF-8 in Lua, a wide string in the program), narrow (bytes unchanged), object.
SCALARS = {
    "int": ("int", "int"),
    "long": ("long", "int"),
    "short": ("short", "int"),
    "char": ("char", "int"),
    "wchar_t": ("wchar_t", "char"),
    "unsigned": ("unsigned", "uint"),
    "unsigned int": ("unsigned", "uint"),
    "unsigned long": ("unsigned long", "uint"),
    "moUINT": ("unsigned", "uint"),
    "moID": ("uint32_t", "uint"),
    "uint32_t": ("uint32_t", "uint"),
    "intptr_t": ("intptr_t", "int"),
    "float": ("float", "float"),
    "double": ("double", "float"),
    "bool": ("bool", "bool"),
    "wxString": ("std::wstring", "wide"),
    "std::wstring": ("std::wstring", "wide"),
    "wstring": ("std::wstring", "wide"),
    "string": ("std::string", "narrow"),
    "std::string": ("std::string", "narrow"),
    "void": ("void", "void"),
}

# Enumerations of the core: numbers in Lua, their enumerator type in the program.
ENUMS = [
    "zeType", "zeDefaultType", "zeChildRelationConstraint", "zeAlignment", "zeAutoNumberStyle",
    "zeSpecialType", "zeClipType", "zeVarType", "zeMetatype", "zeBorderStyle", "zeUnit",
]

# Types scripts hold but cannot look into (no class of their own): declared name -> C++ type.
# `by_value`: a value of it may be owned by Lua (freed with its destructor).
OPAQUE = {
    "zGUID": "zGUID",
    "zINT64": "int64_t",
    "moUINT64": "uint64_t",
    "wxDateTime": "zcDateTime",
    "zeChangedStatus": "zeChangedStatus",
    "zcDocumentBase": "zcDocumentBase",
    "zcApplication": "zcApplication",
    "wxFrame": "wxFrame",
    "CZDWindow": "CZDWindow",
    "wxWindow": "wxWindow",
    "wxMenu": "wxMenu",
    "wxBitmap": "wxBitmap",
    "zsSearchContext": "zsSearchContext",
    "SFormat": "zsFormatSettings",
    "zTEXT_HANDLE": "zHANDLE",
    "zsHighlight": "zsHighlight",
    "zUTF32CHAR": "char32_t",
    "zcUserManager": "zcUserManager",
    "zcNodeSet": "std::set<zcNode*>",
    "zcRefLabelSet": "zcRefLabelSet",
    "IO_ALLOCATER": "IO_ALLOCATER",
    "IO_EXPORTPROC": "IO_EXPORTPROC",
    "zcCheckout": "zcCheckout",
    "zcProgress": "zcProgress",
    "moPROC_EVENTHANDLER": "moPROC_EVENTHANDLER",
}

# Opaque 64-bit integers taken by value: their checks also accept a Lua integer.
INTEGERS64 = {"zINT64", "moUINT64"}

# Templates whose instances the declarations may name; the C++ spelling of each.
TEMPLATES = {"vector": "std::vector", "pair": "std::pair", "set": "std::set"}


def cpp_of(name):
    """The C++ spelling of a declared type name without const, pointer or reference."""
    if name in SCALARS:
        return SCALARS[name][0]
    if name in OPAQUE:
        return OPAQUE[name]
    return name
