"""Turns the model of pkgparse into C++: one source per family, the package open, a manifest.

Output is deterministic: declaration order only, no sets, no time, no absolute paths. A wrapper's
C name comes from its class, its name and its variant number, never from a running count.
"""
import re

import pkgparse
import typetable
from pkgparse import PkgError

# `//@effect` tags and what the edit gate is told each one changes (scripting/runtime/binding.h).
EFFECTS = {
    "entry": "zLUA_EFFECT_ENTRY",
    "section-entries": "zLUA_EFFECT_SECTION_ENTRIES",
    "structure": "zLUA_EFFECT_STRUCTURE",
    "styles": "zLUA_EFFECT_STYLES",
    "settings": "zLUA_EFFECT_SETTINGS",
    "document-life": "zLUA_EFFECT_DOCUMENT_LIFE",
    "free": "zLUA_EFFECT_FREE",
    "command": "zLUA_EFFECT_COMMAND",
}


def effect_of(tag, path, line):
    if tag not in EFFECTS:
        raise PkgError(path, line, "unknown effect tag '%s' (one of %s)" % (tag, ", ".join(sorted(EFFECTS))))
    return EFFECTS[tag]


def gate_call(effect, name, obj, value=0, target=0):
    return "zLuaEffectOf(L, %s, \"%s\", %d, %d, %d)" % (effect, name, obj, value, target)

RUNTIME_HEADER = "scripting/runtime/binding.h"


def lua_name_of(spelled):
    """vector<zcEntry*> -> vector_zcEntry__; pair<int,int> -> pair_int_int_."""
    return re.sub(r"[<>,* ]", "_", spelled).replace("__ _", "___").replace(" ", "")


def c_ident(text):
    return re.sub(r"[^A-Za-z0-9]", "_", text)


def cpp_type(t, with_qual=True):
    if t.args:
        inner = ", ".join(cpp_type(a) for a in t.args)
        base = "%s<%s>" % (typetable.TEMPLATES[t.name], inner)
    else:
        base = typetable.cpp_of(t.name)
    if with_qual:
        if t.ptr:
            base = ("const " if t.const else "") + base + "*"
        elif t.const:
            base = "const " + base
    return base


class Resolved:
    """What a declared type is for the generator."""

    def __init__(self, kind, type_name=None, cls=None, nocopy=False):
        self.kind = kind  # int uint float bool wide narrow void object
        self.type_name = type_name  # the registered name of an object type
        self.cls = cls
        self.nocopy = nocopy


class Package:
    def __init__(self, families, nocopy=()):
        self.families = families
        self.nocopy = set(nocopy)
        self.classes = {}  # registered type name -> Class, in declaration order
        self.types = {}    # registered type names in first-seen order (dict for order)
        self.vector = None
        self.instances = []  # (Class template, element Type, spelled name)
        self.collect = {}    # type name -> True when Lua may own values of it
        for fam in families:
            for item in fam.items:
                if isinstance(item, pkgparse.Class):
                    if item.template_elements is not None:
                        if self.vector is not None:
                            raise PkgError(item.path, item.line, "the vector template is declared twice")
                        self.vector = item
                        for el in item.template_elements:
                            spelled = "vector<%s%s>" % (el.spelled(), "*" if el.ptr else "")
                            if spelled.endswith(">>"):
                                spelled = spelled[:-1] + " >"
                            self._add_class(spelled, item, fam)
                            self.instances.append((item, el, spelled))
                        continue
                    self._add_class(item.name, item, fam)
                    for m in item.members:
                        if isinstance(m, pkgparse.Class):
                            self._add_class(item.name + "::" + m.name, m, fam)

    def _add_class(self, name, cls, fam):
        if name in self.classes:
            raise PkgError(cls.path, cls.line, "class %s is declared twice" % name)
        self.classes[name] = cls
        cls.family = fam

    def resolve(self, t, path, line):
        if t.args:
            if t.name not in typetable.TEMPLATES:
                raise PkgError(path, line, "unknown type name: " + t.name)
            for a in t.args:
                self.resolve(a, path, line)
            name = t.spelled()
            self.types.setdefault(name, True)
            cls = self.classes.get(name)
            return Resolved("object", name, cls)
        if t.name in ("wchar_t", "char") and t.ptr:
            return Resolved("wide" if t.name == "wchar_t" else "narrow")
        if t.name == "void" and t.ptr:
            return Resolved("userdata")
        if t.name in typetable.SCALARS:
            kind = typetable.SCALARS[t.name][1]
            if t.ptr and kind == "wide":
                raise PkgError(path, line, "a pointer to a string is not bound; use the string")
            return Resolved(kind)
        if t.name in typetable.ENUMS:
            return Resolved("int")
        if t.name in typetable.OPAQUE:
            self.types.setdefault(t.name, True)
            return Resolved("object", t.name)
        if t.name in self.classes:
            self.types.setdefault(t.name, True)
            return Resolved("object", t.name, self.classes[t.name], t.name in self.nocopy)
        raise PkgError(path, line, "unknown type name: " + t.name)


def scalar_check(kind, idx, flags="0"):
    if kind in ("int", "uint", "float", "char"):
        return "zLuaCheckNumber(L, %d, f, %s)" % (idx, flags)
    if kind == "bool":
        return "zLuaCheckBoolean(L, %d, f, %s)" % (idx, flags)
    return "zLuaCheckString(L, %d, f, %s)" % (idx, flags)


def scalar_to(kind, idx, cpp, absent=None):
    if kind == "int":
        v = "zLuaToInt(L, %d%s)" % (idx, ", " + absent if absent else "")
        return "static_cast<%s>(%s)" % (cpp, v)
    if kind == "uint":
        v = "zLuaToUnsigned(L, %d%s)" % (idx, ", " + absent if absent else "")
        return "static_cast<%s>(%s)" % (cpp, v)
    if kind == "float":
        return "static_cast<%s>(zLuaToNumber(L, %d%s))" % (cpp, idx, ", " + absent if absent else "")
    if kind == "char":
        return "zLuaToChar(L, %d%s)" % (idx, ", " + absent if absent else "")
    if kind == "bool":
        return "zLuaToBoolean(L, %d%s)" % (idx, ", " + absent if absent else "")
    if kind == "wide":
        return "zLuaToWide(L, %d%s)" % (idx, ", L" + absent if absent else "")
    return "zLuaToNarrow(L, %d%s)" % (idx, ", " + absent if absent else "")


def scalar_push(kind, expr):
    if kind in ("int", "uint", "char"):
        return "zLuaPushInteger(L, static_cast<long long>(%s));" % expr
    if kind == "float":
        return "zLuaPushNumber(L, static_cast<double>(%s));" % expr
    if kind == "bool":
        return "zLuaPushBoolean(L, %s);" % expr
    if kind == "wide":
        return "zLuaPushWide(L, %s);" % expr
    if kind == "userdata":
        return "zLuaPushAddress(L, %s);" % expr
    return "zLuaPushNarrow(L, %s);" % expr


class Emitter:
    def __init__(self, package, package_name):
        self.pkg = package
        self.name = package_name
        self.variants = {}  # (table, lua name) -> next variant number
        self.counts = {"classes": 0, "functions": 0, "variables": 0, "constants": 0,
                       "global_functions": 0, "member_variables": 0, "global_variables": 0}
        self.manifest = []  # lines describing every registration, in order
        self.nodocscripts = []  # "Class.name" or "name" of each registration refused to document scripts

    # ---- per family ---------------------------------------------------------------------
    def family_source(self, fam):
        self.out = []
        self.regs = []
        self.fam = fam
        for item in fam.items:
            if isinstance(item, pkgparse.Constant):
                self.regs.append("{zsLuaRegistration::CONSTANT, nullptr, \"%s\", nullptr, nullptr, static_cast<long long>(%s), nullptr, 0}" % (item.name, item.name))
                self.counts["constants"] += 1
                self.manifest.append("constant %s" % item.name)
            elif isinstance(item, pkgparse.Class):
                if item.template_elements is not None:
                    for tmpl, el, spelled in self.pkg.instances:
                        self.vector_class(tmpl, el, spelled)
                else:
                    self.class_(item, item.name)
            elif isinstance(item, pkgparse.Variable):
                self.global_variable(item)
            elif isinstance(item, pkgparse.Function):
                self.function(item, None)
        head = ["// Generated from %s by tools/bindgen: do not edit." % fam.path_rel,
                "#include \"%s\"" % RUNTIME_HEADER, ""]
        for inc in fam.includes:
            head.insert(-1, "#include %s" % inc)
        head += ["#include <optional>", "#include <string>", "#include <type_traits>", "#include <vector>", "", "namespace {", ""]
        body = self.out
        tail = ["", "const zsLuaRegistration kItems[] = {"]
        tail += ["    %s," % r for r in self.regs]
        tail += ["};", "", "}  // namespace", "",
                 "void zLuaFamily_%s(lua_State* L)" % c_ident(fam.name), "{",
                 "    zLuaRegisterAll(L, kItems, sizeof kItems / sizeof kItems[0]);", "}", ""]
        if not self.regs:
            tail[1:4] = []
            tail[-3] = "    (void)L;"
        return "\n".join(head + body + tail)

    def note_type(self, name):
        self.pkg.types.setdefault(name, True)

    # ---- classes ------------------------------------------------------------------------
    def class_(self, cls, type_name, outer_type=None):
        cpp = cls.cpp_name if not cls.name.startswith(("vector<", "pair<")) else cpp_type(parse_spelled(type_name))
        ident = c_ident(type_name)
        self.note_type(type_name)
        base = cls.base
        if base:
            self.pkg.resolve(parse_spelled(base), cls.path, cls.line)
        ctors = [m for m in cls.members if isinstance(m, pkgparse.Function) and m.kind == "ctor"]
        dtor = any(isinstance(m, pkgparse.Function) and m.kind == "dtor" for m in cls.members)
        collector = bool(ctors) or dtor or cls.notes.get("collector") or self.pkg.collect.get(type_name)
        lines = []
        if collector:
            lines += ["void Collect_%s(void* p) { delete static_cast<%s*>(p); }" % (ident, cpp)]
        owned = cls.notes.get("ownedelsewhere")
        if owned:
            lines += ["bool OwnedElsewhere_%s(void* p)" % ident, "{",
                      "    const auto* self = static_cast<const %s*>(p);" % cpp,
                      "    return %s;" % owned, "}"]
        onpush = cls.notes.get("onpush")
        if onpush:
            lines += ["void Pushed_%s(void* p)" % ident, "{",
                      "    auto* self = static_cast<%s*>(p);" % cpp, "    %s;" % onpush, "}"]
        root = self.root_of(type_name)
        if root and root != type_name:
            rcpp = self.pkg.classes[root].cpp_name
            lines += ["bool IsA_%s(void* p)" % ident, "{",
                      "    if constexpr (std::is_polymorphic_v<%s>)" % rcpp,
                      "        return dynamic_cast<%s*>(static_cast<%s*>(p)) != nullptr;" % (cpp, rcpp),
                      "    else", "        return false;", "}"]
        lines += ["zsLuaClass Class_%s()" % ident, "{", "    zsLuaClass c;",
                  "    c.pLuaName = \"%s\";" % (lua_name_of(cls.name) if outer_type else lua_name_of(type_name)),
                  "    c.pType = \"%s\";" % type_name]
        if base:
            lines.append("    c.pBase = \"%s\";" % base)
        if outer_type:
            lines.append("    c.pOuter = \"%s\";" % outer_type)
        if collector:
            lines.append("    c.fnCollector = Collect_%s;" % ident)
        if owned:
            lines.append("    c.fnOwnedElsewhere = OwnedElsewhere_%s;" % ident)
        if onpush:
            lines.append("    c.fnPushed = Pushed_%s;" % ident)
        if root and root != type_name:
            lines += ["    if (std::is_polymorphic_v<%s>) {" % rcpp,
                      "        c.pCastRoot = \"%s\";" % root, "        c.fnIsA = IsA_%s;" % ident, "    }"]
        lines += ["    return c;", "}", "const zsLuaClass kClass_%s = Class_%s();" % (ident, ident), ""]
        index = cls.notes.get("index")
        if index:
            # A read-only list of pointers: elements by index, checked against size().
            el = index.rstrip("*")
            if not index.endswith("*") or self.pkg.resolve(pkgparse.Type(el), cls.path, cls.line).kind != "object":
                raise PkgError(cls.path, cls.line, "//@index names a pointer to a bound class")
            lines += ["int Run_%s_geti_00(lua_State* L, zsLuaFailure& f)" % ident, "{",
                      "    if (!zLuaCheckObject(L, 1, zLUA_TYPE(\"const %s\"), f, zLUA_SELF) || !zLuaCheckNumber(L, 2, f) || !zLuaCheckNoMore(L, 3, f))" % type_name,
                      "        return zLuaFailArgument(f, \".geti\");",
                      "    const auto* self = static_cast<const %s*>(zLuaToObject(L, 1, f));" % cpp,
                      "    if (!self)", "        return zLuaFailSelf(L, f, \"operator[]\");",
                      "    const long long i = zLuaToInt64(L, 2);",
                      "    if (!zLuaCheckIndex(f, i, static_cast<long long>(self->size()), \".geti\"))", "        return 0;",
                      "    zLuaPushObject(L, const_cast<%s*>((*self)[static_cast<size_t>(i)]), zLUA_TYPE(\"%s\"));" % (typetable.cpp_of(el), el),
                      "    return 1;", "}", "",
                      "int Run_%s_seti_00(lua_State* L, zsLuaFailure& f)" % ident, "{",
                      "    (void)L;",
                      "    return zLuaFailText(f, \"%s: the list is read-only\");" % lua_name_of(type_name), "}", ""]
        self.out += lines
        self.regs.append("{zsLuaRegistration::CLASS, nullptr, nullptr, nullptr, nullptr, 0, &kClass_%s, 0}" % ident)
        self.counts["classes"] += 1
        self.manifest.append("class %s type=%s base=%s collector=%s ctor=%s delete=%s" % (
            lua_name_of(cls.name) if outer_type else lua_name_of(type_name), type_name, base or "-",
            "yes" if collector else "no", len(ctors), "yes" if dtor else "no"))
        if index:
            self.regs.append("{zsLuaRegistration::INDEXING, \"%s\", nullptr, zLuaEntry<Run_%s_geti_00>, zLuaEntry<Run_%s_seti_00>, 0, nullptr, 0}" % (type_name, ident, ident))
            self.counts["functions"] += 2
            self.manifest.append("  function .geti\n  function .seti")
        effect = cls.notes.get("effect")
        for m in cls.members:
            if isinstance(m, pkgparse.Class):
                self.class_(m, type_name + "::" + m.name, type_name)
            elif isinstance(m, pkgparse.Variable):
                self.member_variable(cls, type_name, cpp, m, effect)
            elif m.kind == "dtor":
                self.regs.append("{zsLuaRegistration::DELETE, \"%s\", \"delete\", nullptr, nullptr, 0, nullptr, 0}" % type_name)
                self.counts["functions"] += 1
                self.manifest.append("  function delete")
            else:
                self.function(m, (cls, type_name, cpp), effect)

    def is_node(self, type_name):
        """Whether the class is the core's node or derives from it (the gate's target)."""
        seen = set()
        while type_name and type_name not in seen:
            if type_name == "zcNode":
                return True
            seen.add(type_name)
            cls = self.pkg.classes.get(type_name)
            type_name = cls.base if cls is not None else None
        return False

    def root_of(self, type_name):
        seen = type_name
        while True:
            cls = self.pkg.classes.get(seen)
            if cls is None or not cls.base:
                return seen if cls is not None else None
            if cls.base not in self.pkg.classes:
                return seen
            seen = cls.base

    # ---- variables ----------------------------------------------------------------------
    def member_variable(self, cls, type_name, cpp, var, class_effect):
        r = self.pkg.resolve(var.type, var.path, var.line)
        ident = "%s_%s" % (c_ident(type_name), var.name)
        self_line = ["    auto* self = static_cast<%s*>(zLuaToObject(L, 1, f));" % cpp,
                     "    if (!self)", "        return zLuaFailVariableSelf(L, f, \"%s\");" % var.lua_name]
        field = "self->%s" % var.name
        effect = var.notes.get("effect") or class_effect
        effect = effect_of(effect, var.path, var.line) if effect else None
        holds = var.notes.get("holds")
        if holds:
            held = self.pkg.resolve(pkgparse.Type(holds, ptr=True), var.path, var.line)
            if r.kind != "object" or not var.type.ptr or not r.cls or not held.cls or not self.derives(r.type_name, held.type_name):
                raise PkgError(var.path, var.line, "//@holds names a base class of the pointer member's class")
            push = self.held_push(r, held, field)
        else:
            push = self.push_value(r, var.type, field, member=True, member_name=var.lua_name, member_effect=effect)
        self.out += ["int Get_%s(lua_State* L, zsLuaFailure& f)" % ident, "{"] + self_line + push + \
            ["    return 1;", "}", ""]
        setter = None
        if not var.readonly and not (var.type.const and not var.type.ptr) and not (var.type.name in ("wchar_t", "char") and var.type.ptr):
            setter = "zLuaEntry<Set_%s>" % ident
            if holds:
                # The member's C++ type is the base class: any object of it may be assigned.
                body = (["    if (!zLuaCheckObject(L, 2, \"%s\", f))" % held.type_name, "        return zLuaFailAssignment(f);"],
                        ["    %s = static_cast<%s*>(zLuaToObject(L, 2));" % (field, held.cls.cpp_name)])
            else:
                body = self.assign_value(r, var.type, field, 2)
            gate = []
            if effect:
                gate = ["    zcLuaEffectScope gate(f, %s);" % gate_call(effect, var.lua_name, 1, 2),
                        "    if (!gate.Allowed())", "        return 0;"]
            self.out += ["int Set_%s(lua_State* L, zsLuaFailure& f)" % ident, "{"] + self_line + body[0] + gate + body[1] + ["    return 0;", "}", ""]
        self.regs.append("{zsLuaRegistration::VARIABLE, \"%s\", \"%s\", zLuaEntry<Get_%s>, %s, 0, nullptr, 0}" % (
            type_name, var.lua_name, ident, setter or "nullptr"))
        self.counts["variables"] += 1
        self.counts["member_variables"] += 1
        self.manifest.append("  variable %s %s %s%s" % (type_name, var.lua_name, self.kind_text(r, var.type), "" if setter else " readonly"))

    def global_variable(self, var):
        r = self.pkg.resolve(var.type, var.path, var.line)
        ident = "global_%s" % var.lua_name
        self.out += ["int Get_%s(lua_State* L, zsLuaFailure& f)" % ident, "{", "    (void)f;"] + \
            self.push_value(r, var.type, var.name, member=False) + ["    return 1;", "}", ""]
        setter = None
        if not var.readonly:
            setter = "zLuaEntry<Set_%s>" % ident
            body = self.assign_value(r, var.type, var.name, 2)
            gate = []
            effect = var.notes.get("effect")
            if effect:
                gate = ["    zcLuaEffectScope gate(f, %s);" % gate_call(effect_of(effect, var.path, var.line), var.lua_name, 0, 2),
                        "    if (!gate.Allowed())", "        return 0;"]
            self.out += ["int Set_%s(lua_State* L, zsLuaFailure& f)" % ident, "{"] + body[0] + gate + body[1] + ["    return 0;", "}", ""]
        forget = ""
        if setter and r.kind == "object" and var.type.ptr:
            # What a script stored here and then deleted must not stay behind.
            self.out += ["void Forget_%s(void* object)" % ident, "{",
                         "    if (static_cast<const void*>(%s) == object)" % var.name, "        %s = nullptr;" % var.name, "}", ""]
            forget = ", Forget_%s" % ident
        self.regs.append("{zsLuaRegistration::VARIABLE, nullptr, \"%s\", zLuaEntry<Get_%s>, %s, 0, nullptr, 0%s}" % (
            var.lua_name, ident, setter or "nullptr", forget))
        self.counts["variables"] += 1
        self.counts["global_variables"] += 1
        self.manifest.append("variable - %s %s%s" % (var.lua_name, self.kind_text(r, var.type), "" if setter else " readonly"))

    def held_push(self, r, held, expr):
        """A member declared as a pointer to r's class that may hold any object of held's class:
        pushed as r's class only when it is one (a wrong class would let a script call methods of a
        class the object is not of)."""
        base, cpp = held.cls.cpp_name, r.cls.cpp_name
        return ["    const auto* held = static_cast<const %s*>(%s);" % (base, expr),
                "    static_assert(std::is_polymorphic_v<%s>, \"//@holds needs a polymorphic base\");" % base,
                "    if (held && !dynamic_cast<const %s*>(held))" % cpp,
                "        zLuaPushObject(L, const_cast<%s*>(held), \"%s\");" % (base, held.type_name),
                "    else",
                "        zLuaPushObject(L, const_cast<%s*>(static_cast<const %s*>(held)), \"%s\");" % (cpp, cpp, r.type_name)]

    def derives(self, type_name, base):
        """Whether `base` is `type_name` or one of its declared bases."""
        seen = type_name
        while seen and seen != base:
            cls = self.pkg.classes.get(seen)
            seen = cls.base if cls is not None else None
        return seen == base

    def kind_text(self, r, t):
        if r.kind == "object":
            return r.type_name + ("*" if t.ptr else "")
        return {"int": "number", "uint": "number", "char": "number", "float": "number", "bool": "boolean",
                "wide": "string", "narrow": "narrowstring"}[r.kind]

    def push_value(self, r, t, expr, member, member_name=None, member_effect=None):
        if r.kind == "object":
            if t.ptr:
                return ["    zLuaPushObject(L, const_cast<%s*>(static_cast<const %s*>(%s)), zLUA_TYPE(\"%s%s\"));" % (
                    cpp_type(t, False), cpp_type(t, False), expr, "const " if t.const else "", r.type_name)]
            if member:
                return ["    zLuaPushMember(L, const_cast<%s*>(&%s), zLUA_TYPE(\"%s\"), 1, \"%s\", %s);" % (
                    cpp_type(t, False), expr, r.type_name, member_name, member_effect or "zLUA_EFFECT_OF_MEMBER")]
            return ["    zLuaPushObject(L, const_cast<%s*>(&%s), zLUA_TYPE(\"%s\"));" % (cpp_type(t, False), expr, r.type_name)]
        if r.kind in ("wide", "narrow") and t.ptr:
            return ["    %s" % ("zLuaPushWide(L, %s);" % expr if r.kind == "wide" else "zLuaPushNarrow(L, %s);" % expr)]
        return ["    " + scalar_push(r.kind, "%s" % expr)]

    def assign_value(self, r, t, expr, idx):
        """(checks, assignment) lines of a setter reading argument `idx`."""
        if r.kind == "object":
            if t.ptr:
                check = ["    if (!zLuaCheckObject(L, %d, zLUA_TYPE(\"%s\"), f))" % (idx, r.type_name), "        return zLuaFailAssignment(f);"]
                return check, ["    %s = static_cast<%s>(zLuaToObject(L, %d, f));" % (expr, cpp_type(t), idx)]
            check = ["    if (!zLuaCheckObject(L, %d, zLUA_TYPE(\"%s\"), f, zLUA_NIL_REFUSED))" % (idx, r.type_name), "        return zLuaFailAssignment(f);"]
            return check, ["    %s = *static_cast<const %s*>(zLuaToObject(L, %d, f));" % (expr, cpp_type(t, False), idx)]
        check = ["    if (!%s)" % scalar_check(r.kind, idx), "        return zLuaFailAssignment(f);"]
        if r.kind in ("int", "uint", "float"):
            value = scalar_to(r.kind, idx, "std::remove_reference_t<decltype(%s)>" % expr)
        else:
            value = scalar_to(r.kind, idx, "")
        return check, ["    %s = %s;" % (expr, value)]

    # ---- functions ----------------------------------------------------------------------
    def variant_of(self, table, lua_name, fn):
        key = (table, lua_name)
        n = self.variants.get(key, 0)
        if n and not fn.notes.get("overload"):
            raise PkgError(fn.path, fn.line, "'%s' is registered again without //@overload" % lua_name)
        self.variants[key] = n + 1
        return n

    def function(self, fn, owner, class_effect=None):
        table = owner[1] if owner else None
        lua_name = "new" if fn.kind == "ctor" else fn.lua_name
        variant = self.variant_of(table, lua_name, fn)
        ident = "%s_%s_%02d" % (c_ident(table) if table else "global", c_ident(lua_name), variant)
        prev = "%s_%s_%02d" % (c_ident(table) if table else "global", c_ident(lua_name), variant - 1) if variant else None
        report = lua_name
        wrapper = fn.notes.get("wrapper")
        if wrapper:
            # Written by hand (its own checks, gate and results): registered and counted here.
            if fn.kind not in ("method", "function") or fn.notes.get("overload") or fn.notes.get("route") or fn.notes.get("effect"):
                raise PkgError(fn.path, fn.line,
                               "//@wrapper applies to a method or a global function without //@route, //@effect or //@overload")
            self.register(fn, table, lua_name, wrapper)
            return
        checks, fetch, call_args, outs = [], [], [], []
        obj_params = []  # (stack index, type) of the object arguments
        idx = 1
        if fn.kind == "ctor":
            checks.append("zLuaCheckClassTable(L, 1, \"%s\", f)" % table)
            idx = 2
        elif fn.kind == "method" and not fn.static:
            checks.append("zLuaCheckObject(L, 1, zLUA_TYPE(\"%s%s\"), f, zLUA_SELF)" % ("const " if fn.const else "", table))
            idx = 2
        elif fn.kind == "method" and fn.static:
            checks.append("zLuaCheckClassTable(L, 1, \"%s\", f)" % table)
            idx = 2
        for i, p in enumerate(fn.params):
            r = self.pkg.resolve(p.type, fn.path, p.line)
            opt = "zLUA_OPTIONAL" if p.default is not None else "0"
            var = "a%d" % (i + 1)
            if r.kind == "object" and r.type_name in typetable.INTEGERS64 and not p.type.ptr and not (p.type.ref and not p.type.const):
                if p.default is not None:
                    raise PkgError(fn.path, p.line, "a 64-bit integer has no default in this version")
                checks.append("zLuaCheckInteger64(L, %d, \"%s\", f)" % (idx, r.type_name))
                fetch.append("    %s %s = static_cast<%s>(zLuaToInteger64(L, %d));" % (
                    typetable.cpp_of(p.type.name), var, typetable.cpp_of(p.type.name), idx))
                call_args.append(var)
            elif r.kind == "userdata":
                checks.append("zLuaCheckUserdata(L, %d, f, %s)" % (idx, opt))
                fetch.append("    void* %s = zLuaToUserdata(L, %d);" % (var, idx))
                call_args.append(var)
            elif r.kind == "object":
                obj_params.append((idx, r.type_name))
                flags = opt
                if not p.type.ptr:
                    flags = "zLUA_NIL_REFUSED" if opt == "0" else opt + " | zLUA_NIL_REFUSED"
                checks.append("zLuaCheckObject(L, %d, zLUA_TYPE(\"%s%s\"), f, %s)" % (idx, "const " if p.type.const else "", r.type_name, flags))
                base = cpp_type(p.type, False)
                if p.type.ptr:
                    absent = p.default if p.default not in (None, "NULL", "0") else "nullptr"
                    fetch.append("    auto* %s = static_cast<%s%s*>(zLuaToObject(L, %d, f, const_cast<%s*>(static_cast<const %s*>(%s))));" % (
                        var, "const " if p.type.const else "", base, idx, base, base, absent))
                    call_args.append(var)
                else:
                    if p.default is not None:
                        raise PkgError(fn.path, p.line, "an object taken by value or reference has no default in this version")
                    fetch.append("    auto* %s = static_cast<%s%s*>(zLuaToObject(L, %d, f));" % (var, "const " if p.type.const else "", base, idx))
                    call_args.append("*" + var)
            else:
                checks.append(scalar_check(r.kind, idx, opt))
                cpp = cpp_type(p.type, False)
                if r.kind in ("wide", "narrow"):
                    absent = p.default
                    if absent in ("NULL", "0", "nullptr"):
                        absent = '""'
                    if r.kind == "wide":
                        holder = "std::wstring" if not p.type.ptr else "const wchar_t*"
                        extra = ", L" + absent if absent and not absent.startswith("L") else (", " + absent if absent else "")
                        if not p.type.ptr:
                            # decoded into a pooled string: no allocation per call
                            fetch.append("    zcLuaWideArgument %sHeld(L, %d%s);" % (var, idx, extra))
                            holder, val = "std::wstring&", "%sHeld.Text()" % var
                        else:
                            val = "zLuaToWide(L, %d%s)" % (idx, extra)
                    else:
                        holder = "std::string"
                        val = "zLuaToNarrow(L, %d%s)" % (idx, ", " + absent if absent else "")
                    fetch.append("    %s %s = %s;" % (holder, var, val))
                    call_args.append(var + (".c_str()" if (p.type.ptr and holder == "std::string") else ""))
                else:
                    if p.default is not None:
                        absent = "static_cast<%s>(%s)" % ({"int": "int", "uint": "unsigned", "float": "double", "bool": "bool", "char": "wchar_t"}[r.kind], p.default)
                    else:
                        absent = None
                    fetch.append("    %s %s = %s;" % (cpp, var, scalar_to(r.kind, idx, cpp, absent)))
                    call_args.append(var)
                if p.type.ref and not p.type.const:
                    if r.kind == "wide":
                        # Most callees leave the text as it came: its argument goes back unencoded.
                        outs.append("    zLuaPushWideBack(L, %s, %d);" % (var, idx))
                    else:
                        outs.append(self.push_value(r, Type_plain(), var, False)[0])
            idx += 1
        checks.append("zLuaCheckNoMore(L, %d, f)" % idx)
        fail = "return %s(L, f);" % ("Run_" + prev) if prev else "return zLuaFailArgument(f, \"%s\");" % report
        lines = ["int Run_%s(lua_State* L, zsLuaFailure& f)" % ident, "{",
                 "    if (!(%s))" % ("\n          && ".join(checks)), "        " + fail]
        lines += fetch
        effect = fn.notes.get("effect") or (class_effect if fn.kind == "method" and not fn.const and not fn.static else None)
        if fn.kind == "method" and not fn.static:
            lines += ["    auto* self = static_cast<%s%s*>(zLuaToObject(L, 1, f));" % ("const " if fn.const else "", owner[2]),
                      "    if (!self)", "        return zLuaFailSelf(L, f, \"%s\");" % fn.name]
        count = fn.notes.get("count")
        if count and owner:
            lines += ["    if (!zLuaCheckIndex(f, zLuaToInt64(L, 2), static_cast<long long>(self->%s()), \"%s\"))" % (count, lua_name), "        return 0;"]
        taken = obj_params[0][0] if fn.notes.get("takesover") and obj_params else 0
        if taken:
            lines += ["    if (!zLuaCheckTakeOver(L, %d, f, \"%s\"))" % (taken, lua_name), "        return 0;"]
        if effect:
            # The change runs inside the gate's span; results are pushed after it ends.
            if fn.kind == "method" and not fn.static:
                obj = 1
            else:
                obj = obj_params[0][0] if obj_params else 0
            target = next((i for i, t in obj_params if i != obj and self.is_node(t)), 0)
            lines += ["    std::optional<zcLuaEffectScope> gate(std::in_place, f, %s);" % gate_call(
                          effect_of(effect, fn.path, fn.line), lua_name, obj, 0, target),
                      "    if (!gate->Allowed())", "        return 0;"]
        args = ", ".join(call_args)
        pushed = len(outs)
        if fn.kind == "ctor":
            lines += ["    zLuaPushNew(L, new %s(%s), zLUA_TYPE(\"%s\"));" % (owner[2], args, table)]
            pushed = 1
        else:
            callee = ("self->%s" % fn.name) if fn.kind == "method" and not fn.static else (
                "%s::%s" % (owner[2], fn.name) if owner else fn.name)
            route = fn.notes.get("route")
            if route:
                if fn.kind != "method" or fn.static:
                    raise PkgError(fn.path, fn.line, "//@route applies to a method of an object")
                callee, args = route, ", ".join(["L", "self"] + call_args)
            ret = fn.ret
            void = ret.name == "void" and not ret.ptr
            call_expr = "%s(%s)" % (callee, args)
            if effect:
                lines.append("    %s%s;" % ("" if void else "auto&& result = ", call_expr))
                if taken:
                    lines.append("    if (gate->Allowed())")
                    lines.append("        zLuaTakenOver(L, %d);" % taken)
                lines.append("    gate.reset();")
                call_expr = "result"
            if void:
                if not effect:
                    lines.append("    %s;" % call_expr)
            else:
                r = self.pkg.resolve(ret, fn.path, fn.line)
                if r.kind == "object" and ret.ptr and fn.notes.get("owned"):
                    lines.append("    zLuaPushOwned(L, %s, zLUA_TYPE(\"%s\"));" % (call_expr, r.type_name))
                elif r.kind == "object" and not ret.ptr and not ret.ref:
                    lines.append("    zLuaPushOwned(L, new %s(%s), zLUA_TYPE(\"%s%s\"));" % (
                        cpp_type(ret, False), call_expr, "const " if ret.const else "", r.type_name))
                elif r.kind == "object" and ret.ref and fn.kind == "method" and not fn.static:
                    # A reference into the object: its value dies with the object.
                    lines.append("    zLuaPushMember(L, const_cast<%s*>(&%s), zLUA_TYPE(\"%s%s\"), 1);" % (
                        cpp_type(ret, False), call_expr, "const " if ret.const else "", r.type_name))
                elif r.kind == "object" and ret.ptr and fn.notes.get("inside"):
                    lines.append("    zLuaPushMember(L, const_cast<%s*>(%s), zLUA_TYPE(\"%s%s\"), 1);" % (
                        cpp_type(ret, False), call_expr, "const " if ret.const else "", r.type_name))
                elif r.kind == "object":
                    addr = "&" if ret.ref else ""
                    lines.append("    zLuaPushObject(L, const_cast<%s*>(%s%s), zLUA_TYPE(\"%s%s\"));" % (
                        cpp_type(ret, False), addr, call_expr, "const " if ret.const else "", r.type_name))
                else:
                    lines.append("    " + self.push_value(r, ret, call_expr, False)[0].strip())
                pushed += 1
            if taken and not effect:
                lines.append("    zLuaTakenOver(L, %d);" % taken)
        lines += outs
        lines += ["    return %d;" % pushed, "}", ""]
        self.out += lines
        self.register(fn, table, lua_name, "Run_" + ident)

    def register(self, fn, table, lua_name, entry):
        """The registration of a function's wrapper `entry`, its count and its manifest line."""
        flags = "zLUA_NOT_IN_DOCUMENT_SCRIPTS" if fn.notes.get("nodocscripts") else "0"
        if fn.notes.get("nodocscripts"):
            shown = "new" if fn.kind == "ctor" else lua_name
            self.nodocscripts.append("%s.%s" % (table, shown) if table else shown)
        if fn.kind == "ctor":
            self.regs.append("{zsLuaRegistration::CONSTRUCTOR, \"%s\", \"new\", zLuaEntry<%s>, nullptr, 0, nullptr, %s}" % (table, entry, flags))
            self.counts["functions"] += 3
            self.manifest.append("  function new\n  function new_local\n  function .call")
        else:
            self.regs.append("{zsLuaRegistration::FUNCTION, %s, \"%s\", zLuaEntry<%s>, nullptr, 0, nullptr, %s}" % (
                "\"%s\"" % table if table else "nullptr", lua_name, entry, flags))
            self.counts["functions"] += 1
            if not table:
                self.counts["global_functions"] += 1
            self.manifest.append(("  " if table else "") + "function " + lua_name)

    # ---- containers ---------------------------------------------------------------------
    def vector_class(self, tmpl, el, spelled):
        r = self.pkg.resolve(el, tmpl.path, tmpl.line)
        lua = lua_name_of(spelled)
        ident = c_ident(spelled)
        cpp = "std::vector<%s>" % cpp_type(el)
        self.note_type(spelled)
        nocopy = r.kind == "object" and not el.ptr and (r.nocopy)
        refuse = "return zLuaFailText(f, \"%s: these objects cannot be copied\");" % lua
        if r.kind == "object" and not el.ptr and not nocopy:
            self.pkg.collect[r.type_name] = True

        def self_of(name, const=False):
            return ["    auto* self = static_cast<%s%s*>(zLuaToObject(L, 1, f));" % ("const " if const else "", cpp),
                    "    if (!self)", "        return zLuaFailSelf(L, f, \"%s\");" % name]

        def el_check(idx):
            if nocopy:
                return "true"  # refused whatever the value
            if r.kind == "object":
                return "zLuaCheckObject(L, %d, zLUA_TYPE(\"%s\"), f%s)" % (idx, r.type_name, "" if el.ptr else ", zLUA_NIL_REFUSED")
            return scalar_check(r.kind, idx)

        def el_value(idx):
            if r.kind == "object":
                if el.ptr:
                    return "static_cast<%s>(zLuaToObject(L, %d, f))" % (cpp_type(el), idx)
                return "*static_cast<const %s*>(zLuaToObject(L, %d, f))" % (cpp_type(el, False), idx)
            if r.kind in ("wide",):
                return "std::wstring(zLuaToWide(L, %d))" % idx
            if r.kind == "narrow":
                return "zLuaToNarrow(L, %d)" % idx
            return scalar_to(r.kind, idx, cpp_type(el))

        def el_push(expr, const):
            if r.kind == "object":
                if el.ptr:
                    return "zLuaPushObject(L, const_cast<%s*>(%s), zLUA_TYPE(\"%s%s\"));" % (cpp_type(el, False), expr, "const " if const else "", r.type_name)
                return "zLuaPushOwned(L, new %s(%s), zLUA_TYPE(\"%s%s\"));" % (cpp_type(el, False), expr, "const " if const else "", r.type_name)
            if r.kind == "narrow":
                return "zLuaPushNarrow(L, (%s).c_str());" % expr
            return scalar_push(r.kind, expr)

        o = self.out
        o += ["// %s" % spelled]
        o += ["void Collect_%s(void* p) { delete static_cast<%s*>(p); }" % (ident, cpp),
              "const zsLuaClass kClass_%s = [] {" % ident, "    zsLuaClass c;",
              "    c.pLuaName = \"%s\";" % lua, "    c.pType = \"%s\";" % spelled,
              "    c.fnCollector = Collect_%s;" % ident, "    return c;", "}();", ""]
        def gate(name, value=0):
            # A vector inside an object the script did not make may be part of a document.
            return ["    zcLuaEffectScope gate(f, %s);" % gate_call("zLUA_EFFECT_OF_MEMBER", name, 1, value),
                    "    if (!gate.Allowed())", "        return 0;"]

        o += ["int Run_%s_clear_00(lua_State* L, zsLuaFailure& f)" % ident, "{",
              "    if (!zLuaCheckObject(L, 1, zLUA_TYPE(\"%s\"), f, zLUA_SELF) || !zLuaCheckNoMore(L, 2, f))" % spelled,
              "        return zLuaFailArgument(f, \"clear\");"] + self_of("clear") + gate("clear") + ["    self->clear();", "    return 0;", "}", ""]
        o += ["int Run_%s_size_00(lua_State* L, zsLuaFailure& f)" % ident, "{",
              "    if (!zLuaCheckObject(L, 1, zLUA_TYPE(\"const %s\"), f, zLUA_SELF) || !zLuaCheckNoMore(L, 2, f))" % spelled,
              "        return zLuaFailArgument(f, \"size\");"] + self_of("size", True) + [
              "    zLuaPushInteger(L, static_cast<long long>(self->size()));", "    return 1;", "}", ""]
        for variant, const in ((0, True), (1, False)):
            fail = "return Run_%s_geti_00(L, f);" % ident if variant else "return zLuaFailArgument(f, \".geti\");"
            o += ["int Run_%s_geti_%02d(lua_State* L, zsLuaFailure& f)" % (ident, variant), "{",
                  "    if (!zLuaCheckObject(L, 1, zLUA_TYPE(\"%s%s\"), f, zLUA_SELF) || !zLuaCheckNumber(L, 2, f) || !zLuaCheckNoMore(L, 3, f))" % ("const " if const else "", spelled),
                  "        " + fail] + self_of("operator[]", const)
            if nocopy:
                o += ["    " + refuse]
            else:
                o += ["    const long long i = zLuaToInt64(L, 2);",
                      "    if (!zLuaCheckIndex(f, i, static_cast<long long>(self->size()), \".geti\"))", "        return 0;",
                      "    " + el_push("(*self)[static_cast<size_t>(i)]", const), "    return 1;"]
            o += ["}", ""]
        o += ["int Run_%s_seti_00(lua_State* L, zsLuaFailure& f)" % ident, "{",
              "    if (!zLuaCheckObject(L, 1, zLUA_TYPE(\"%s\"), f, zLUA_SELF) || !zLuaCheckNumber(L, 2, f) || !%s || !zLuaCheckNoMore(L, 4, f))" % (spelled, el_check(3)),
              "        return zLuaFailArgument(f, \".seti\");"] + self_of("operator&[]")
        if nocopy:
            o += ["    " + refuse]
        else:
            o += ["    const long long i = zLuaToInt64(L, 2);",
                  "    if (!zLuaCheckIndex(f, i, static_cast<long long>(self->size()), \".seti\"))", "        return 0;"] + gate(".seti", 3) + [
                  "    (*self)[static_cast<size_t>(i)] = %s;" % el_value(3), "    return 0;"]
        o += ["}", ""]
        o += ["int Run_%s_push_back_00(lua_State* L, zsLuaFailure& f)" % ident, "{",
              "    if (!zLuaCheckObject(L, 1, zLUA_TYPE(\"%s\"), f, zLUA_SELF) || !%s || !zLuaCheckNoMore(L, 3, f))" % (spelled, el_check(2)),
              "        return zLuaFailArgument(f, \"push_back\");"] + self_of("push_back")
        if nocopy:
            o += ["    " + refuse]
        else:
            o += gate("push_back", 2) + ["    self->push_back(%s);" % el_value(2), "    return 0;"]
        o += ["}", ""]
        o += ["int Run_%s_new_00(lua_State* L, zsLuaFailure& f)" % ident, "{",
              "    if (!zLuaCheckClassTable(L, 1, \"%s\", f) || !zLuaCheckNoMore(L, 2, f))" % spelled,
              "        return zLuaFailArgument(f, \"new\");",
              "    zLuaPushNew(L, new %s(), zLUA_TYPE(\"%s\"));" % (cpp, spelled), "    return 1;", "}", ""]
        R = self.regs
        R.append("{zsLuaRegistration::CLASS, nullptr, nullptr, nullptr, nullptr, 0, &kClass_%s, 0}" % ident)
        for name, fn in (("clear", "clear_00"), ("size", "size_00")):
            R.append("{zsLuaRegistration::FUNCTION, \"%s\", \"%s\", zLuaEntry<Run_%s_%s>, nullptr, 0, nullptr, 0}" % (spelled, name, ident, fn))
        R.append("{zsLuaRegistration::INDEXING, \"%s\", nullptr, zLuaEntry<Run_%s_geti_00>, zLuaEntry<Run_%s_seti_00>, 0, nullptr, 0}" % (spelled, ident, ident))
        R.append("{zsLuaRegistration::INDEXING, \"%s\", nullptr, zLuaEntry<Run_%s_geti_01>, nullptr, 0, nullptr, 0}" % (spelled, ident))
        R.append("{zsLuaRegistration::FUNCTION, \"%s\", \"push_back\", zLuaEntry<Run_%s_push_back_00>, nullptr, 0, nullptr, 0}" % (spelled, ident))
        R.append("{zsLuaRegistration::CONSTRUCTOR, \"%s\", \"new\", zLuaEntry<Run_%s_new_00>, nullptr, 0, nullptr, 0}" % (spelled, ident))
        R.append("{zsLuaRegistration::DELETE, \"%s\", \"delete\", nullptr, nullptr, 0, nullptr, 0}" % spelled)
        self.counts["classes"] += 1
        self.counts["functions"] += 10
        self.manifest.append("class %s type=%s base=- collector=yes ctor=1 delete=yes" % (lua, spelled))
        for name in ("clear", "size", ".geti", ".seti", ".geti", "push_back", "new", "new_local", ".call", "delete"):
            self.manifest.append("  function " + name)


class Type_plain:
    ptr = False
    const = False


def parse_spelled(spelled):
    """A Type from a registered name such as vector<zcEntry*> or zcCloneContext::zcField."""
    m = re.match(r"^([A-Za-z_][A-Za-z0-9_:]*)(?:<(.*)>)?$", spelled.strip())
    if not m:
        raise ValueError(spelled)
    args = []
    if m.group(2) is not None:
        depth, cur = 0, ""
        for ch in m.group(2):
            if ch == "," and depth == 0:
                args.append(cur)
                cur = ""
                continue
            depth += ch == "<"
            depth -= ch == ">"
            cur += ch
        args.append(cur)
        parsed = []
        for a in args:
            a = a.strip()
            ptr = a.endswith("*")
            t = parse_spelled(a.rstrip("*").strip())
            t.ptr = ptr
            parsed.append(t)
        args = parsed
    return pkgparse.Type(m.group(1), args)
