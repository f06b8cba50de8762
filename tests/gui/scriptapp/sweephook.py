#!/usr/bin/env python3
"""Writes the "OnDocumentOpen" hook of the sweep: between the log lines "SWEEP-BEGIN" and
"SWEEP-END" it calls every registration the generator lists as refused to document scripts
(each must raise "<name> is not available to scripts stored in documents"), then every other
global function and every method of the package's classes, with arguments made from each
parameter's declared type: the open document's objects where the type is one of theirs, "" and
then the probe path for texts, 0 for numbers, false for booleans, nil for anything else. Each call is protected; the hook
logs how many calls it made and the refusals that did not come.

    sweephook.py <decl/zedra.pkg> <Zedra_docscripts.txt> <probe path>

With ZD_SWEEP_LOG_CALLS set, each call is logged first ("CALL <name>"): to find one that fails.
"""
import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "bindgen"))
import pkgparse  # noqa: E402
import typetable  # noqa: E402

# The document's objects, by the declared type name.
FIXTURE = {
    "zcDocument": "doc", "zcLanguage": "sec", "zcEntry": "ent", "zcNode": "ent", "zcElementNode": "ent",
    "zcDTD": "dtd", "zcStyles": "styles", "zcElement": "elem", "zcAttribute": "attr",
    "zcStyle": "style", "zcOrder": "order",
}
# The tracer the sweep runs under counts as an attached debugger: zLuaBreakpoint would stop there.
SKIP = {"zLuaBreakpoint"}


def argument(param, text):
    t = param.type
    if t.name in FIXTURE:
        return FIXTURE[t.name]
    kind = typetable.SCALARS.get(t.name, (None, None))[1]
    if kind in ("wide", "narrow"):
        return text
    if kind in ("int", "uint", "float", "char") or t.name in typetable.ENUMS:
        return "0"
    if kind == "bool":
        return "false"
    return "nil"


def functions(items, owner=None):
    for item in items:
        if isinstance(item, pkgparse.Function):
            yield owner, item
        elif isinstance(item, pkgparse.Class) and item.template_elements is None:
            yield from functions(item.members, item)


def main(root, docscripts, probe):
    with open(docscripts, encoding="utf-8") as f:
        refused = [l.strip() for l in f if l.strip() and not l.startswith("#")]
    out = ["function main()",
           "  local doc = g_pDoc",
           "  local function try(f, ...) if f then return pcall(f, ...) end end",
           "  local _, s = try(doc and doc.GetSection, doc, 0) local sec = s",
           "  local _, e = try(sec and sec.GetEntry, sec, 0) local ent = e",
           "  local _, d = try(doc and doc.GetDTD, doc) local dtd = d",
           "  local _, st = try(doc and doc.GetStyleSet, doc, 0) local styles = st",
           "  local _, el = try(ent and ent.GetElement, ent) local elem = el",
           "  local _, at = try(elem and elem.GetAttribute, elem, 0) local attr = at",
           "  local _, sy = try(styles and styles.GetStyle, styles, 0) local style = sy",
           "  local _, od = try(doc and doc.GetOrderByIndex, doc, 0) local order = od",
           "  local missing, calls = {}, 0",
           "  zLuaLog('SWEEP-BEGIN')",
           "  local function refuse(path, f, hidden)",
           "    calls = calls + 1",
           "    local ok, err = pcall(f)",
           "    -- a class the document's environment does not show at all is as unreachable",
           "    if hidden then return end",
           "    if ok or not tostring(err):find('is not available to scripts stored in documents', 1, true) then",
           "      missing[#missing + 1] = path",
           "    end",
           "  end"]
    for name in refused:
        if "." in name:
            cls, member = name.split(".", 1)
            out.append("  refuse('%s', function() return %s.%s() end, %s == nil)" % (name, cls, member, cls))
        else:
            out.append("  refuse('%s', function() return %s() end)" % (name, name))
    out.append("  local function call(path, f, ...) calls = calls + 1 %s try(f, ...) end" % (
        "zLuaLog('CALL ' .. path)" if os.environ.get("ZD_SWEEP_LOG_CALLS") else ""))
    out.append("  local function member(t, n) if not t then return nil end "
               "local ok, v = pcall(function() return t[n] end) return ok and v or nil end")
    refused_set = set(refused)
    families = pkgparse.parse_package(root)
    # Texts: "" first, then a path in the check's own folder (a call that writes would leave it).
    for text in ("''", "'%s'" % probe.replace("'", "")):
        for fam in families:
            for owner, fn in functions(fam.items):
                if fn.kind in ("ctor", "dtor"):
                    continue
                lua = fn.lua_name or fn.name
                path = "%s.%s" % (owner.name, lua) if owner else lua
                if path in refused_set or path in SKIP or fn.notes.get("variant") == "corpus":
                    continue
                args = [argument(p, text) for p in fn.params]
                if owner:
                    self_arg = FIXTURE.get(owner.name, "nil")
                    out.append("  call('%s', member(%s, '%s'), %s)" % (path, owner.name, lua, ", ".join([self_arg] + args)))
                else:
                    out.append("  call('%s', %s%s)" % (path, lua, (", " + ", ".join(args)) if args else ""))
    out += ["  zLuaLog('SWEEP-END calls=' .. calls .. ' refusals-missing=' .. table.concat(missing, ','))",
            "  return ''",
            "end"]
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3])
