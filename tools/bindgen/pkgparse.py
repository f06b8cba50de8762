"""Reads declaration files (the package-file form: cleaned C++ declarations) into a model.

Forms read: `$#include` lines, `$pfile "name"` (joins a file, root file only), `#define NAME`,
`enum [name] { A, B };` (constants taking the core's enumerator values), classes and structs with
one public base, constructors, destructors, methods (defaults, const, static, `@ luaname`),
variables (`tolua_readonly`), a nested class, global functions and `extern` variables, and the
container template `template <class T> class vector { TOLUA_TEMPLATE_BIND(T, ...) ... };`.
Annotations are comments starting with `//@` and apply to the next declaration (or, at the top
of a class body, to the class). Anything else is refused with its file and line.
"""
import os
import re

ANNOTATIONS = {
    "nodocscripts": 0,  # refused while a script stored in a document runs
    "effect": 1,        # a change to an object of a document: goes through the edit gate
    "count": 1,         # an index argument checked against this method's count
    "variant": 1,       # only in these programs ("editor,reader" / "corpus")
    "overload": 0,      # a further declaration of a name already declared
    "collector": 0,     # Lua may own values of the class (results by value)
    "ownedelsewhere": -1,  # C++ test on `self`: the object belongs to its owner, never deleted by Lua
    "onpush": -1,       # C++ statement on `self` run when an object first reaches a script
    "index": 1,         # the class's values read elements of this pointer type by index ([i], size())
    "takesover": 0,     # the callee takes over its first object argument (made with new)
    "owned": 0,         # the object pointer returned is Lua's to free (until its owner takes it)
    "inside": 0,        # the object pointer returned lies inside self: it dies with self
    "route": 1,         # a method carried out by this C++ function (state, self, the arguments)
    "wrapper": 1,       # the whole wrapper is this hand-written int f(lua_State*, zsLuaFailure&)
    "holds": 1,         # a pointer member that may also hold this base class's objects
}


class PkgError(Exception):
    def __init__(self, path, line, message):
        super().__init__("%s:%d: %s" % (path, line, message))
        self.path, self.line, self.message = path, line, message


class Type:
    """A declared type: base name, template arguments, const, pointer and reference."""

    def __init__(self, name, args=(), const=False, ptr=False, ref=False):
        self.name, self.args, self.const, self.ptr, self.ref = name, list(args), const, ptr, ref

    def spelled(self):
        """The type name as the package registers it: vector<zcEntry*>, pair<int,int>."""
        if not self.args:
            return self.name
        inner = ",".join(a.spelled() + ("*" if a.ptr else "") for a in self.args)
        if inner.endswith(">"):
            inner += " "
        return "%s<%s>" % (self.name, inner)

    def __repr__(self):
        return "%s%s%s%s" % ("const " if self.const else "", self.spelled(), "*" if self.ptr else "", "&" if self.ref else "")


class Param:
    def __init__(self, type_, name, default, line):
        self.type, self.name, self.default, self.line = type_, name, default, line


class Function:
    def __init__(self, kind, name, lua_name, ret, params, const, static, notes, path, line):
        self.kind = kind  # "function", "method", "ctor", "dtor"
        self.name, self.lua_name, self.ret, self.params = name, lua_name, ret, params
        self.const, self.static, self.notes, self.path, self.line = const, static, notes, path, line


class Variable:
    def __init__(self, type_, name, lua_name, readonly, notes, path, line):
        self.type, self.name, self.lua_name, self.readonly = type_, name, lua_name, readonly
        self.notes, self.path, self.line = notes, path, line


class Constant:
    def __init__(self, name, path, line, notes):
        self.name, self.path, self.line, self.notes = name, path, line, notes


class Class:
    def __init__(self, name, base, notes, path, line, outer=None):
        self.name, self.base, self.notes, self.path, self.line = name, base, notes, path, line
        self.outer = outer  # the enclosing Class of a nested one
        self.members = []   # Function, Variable, Class in declaration order
        self.template_elements = None  # for the vector template: its element types

    @property
    def cpp_name(self):
        return self.outer.cpp_name + "::" + self.name if self.outer else self.name


class Family:
    def __init__(self, name, path):
        self.name, self.path = name, path
        self.includes = []
        self.items = []  # Constant, Class, Function, Variable in declaration order


TOKEN = re.compile(r"""\s*(?:(?P<id>[A-Za-z_][A-Za-z0-9_]*(?:::[A-Za-z_][A-Za-z0-9_]*)*)
    |(?P<num>-?[0-9][0-9.]*[a-zA-Z]*)|(?P<str>"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*')
    |(?P<p>::|[{}()<>;,*&=:~@\[\]+\-]))""", re.X)


class Reader:
    """Tokens of one file with their lines; annotations collected on the way."""

    def __init__(self, path):
        self.path = path
        self.tokens = []  # (kind, text, line, notes)
        self.includes = []
        self.pfiles = []
        self.defines = []
        with open(path, encoding="utf-8") as f:
            text = f.read()
        pending = {}
        in_block = False
        for number, raw in enumerate(text.split("\n"), 1):
            line = raw
            if in_block:
                end = line.find("*/")
                if end < 0:
                    continue
                line = line[end + 2:]
                in_block = False
            stripped = line.strip()
            if stripped.startswith("$#include"):
                self.includes.append((stripped[len("$#include"):].strip(), number))
                continue
            if stripped.startswith("$pfile"):
                m = re.match(r'\$pfile\s+"([^"]+)"\s*$', stripped)
                if not m:
                    raise PkgError(path, number, "$pfile needs a quoted file name")
                self.pfiles.append((m.group(1), number))
                continue
            if stripped.startswith("$"):
                raise PkgError(path, number, "unsupported directive: " + stripped.split()[0])
            if stripped.startswith("#define"):
                m = re.match(r"#define\s+([A-Za-z_][A-Za-z0-9_]*)\s*$", stripped)
                if not m:
                    raise PkgError(path, number, "#define names a constant of the core only (no value)")
                self.tokens.append(("define", m.group(1), number, pending))
                pending = {}
                continue
            if stripped.startswith("#"):
                raise PkgError(path, number, "unsupported preprocessor line")
            if stripped.startswith("//@"):
                m = re.match(r"//@([a-z]+)\s*(.*)$", stripped)
                if not m or m.group(1) not in ANNOTATIONS:
                    raise PkgError(path, number, "unknown annotation: " + stripped)
                key, value = m.group(1), m.group(2).strip()
                want = ANNOTATIONS[key]
                if want == 0 and value:
                    raise PkgError(path, number, "annotation //@%s takes no value" % key)
                if want != 0 and not value:
                    raise PkgError(path, number, "annotation //@%s needs a value" % key)
                if want == 1 and len(value.split()) != 1:
                    raise PkgError(path, number, "annotation //@%s takes one word" % key)
                pending = dict(pending)
                pending[key] = value if want else True
                pending_line = number
                continue
            cut = line.find("//")
            if cut >= 0:
                line = line[:cut]
            while "/*" in line:
                start = line.find("/*")
                end = line.find("*/", start + 2)
                if end < 0:
                    line = line[:start]
                    in_block = True
                    break
                line = line[:start] + " " + line[end + 2:]
            pos = 0
            while pos < len(line):
                if not line[pos:].strip():
                    break
                m = TOKEN.match(line, pos)
                if not m or m.end() == pos:
                    raise PkgError(path, number, "unexpected text: " + line[pos:].strip()[:20])
                kind = m.lastgroup
                self.tokens.append((kind, m.group(kind), number, pending))
                pending = {}
                pos = m.end()
        if pending:
            raise PkgError(path, pending_line, "an annotation with no declaration after it")
        self.pos = 0

    def peek(self, k=0):
        i = self.pos + k
        return self.tokens[i] if i < len(self.tokens) else ("eof", "", self.tokens[-1][2] if self.tokens else 1, {})

    def next(self):
        t = self.peek()
        self.pos += 1
        return t

    def expect(self, text):
        t = self.next()
        if t[1] != text:
            raise PkgError(self.path, t[2], "expected '%s', found '%s'" % (text, t[1]))
        return t

    def fail(self, message, token=None):
        token = token or self.peek()
        raise PkgError(self.path, token[2], message)


def parse_type(r):
    """[const] name [<args>] [const] [*] [&]"""
    const = False
    if r.peek()[1] == "const":
        r.next()
        const = True
    t = r.next()
    if t[0] != "id":
        r.fail("a type name expected, found '%s'" % t[1], t)
    name = t[1]
    if name == "unsigned" and r.peek()[1] in ("int", "long"):
        name += " " + r.next()[1]
    args = []
    if r.peek()[1] == "<":
        r.next()
        while True:
            a = parse_type(r)
            if a.ref:
                r.fail("a template argument cannot be a reference")
            args.append(a)
            if r.peek()[1] == ",":
                r.next()
                continue
            r.expect(">")
            break
    if r.peek()[1] == "const":
        r.next()
        const = True
    ptr = ref = False
    if r.peek()[1] == "*":
        r.next()
        ptr = True
        if r.peek()[1] == "*":
            r.fail("pointers to pointers are not bound")
    if r.peek()[1] == "&":
        r.next()
        ref = True
    typ = Type(name, args, const, ptr, ref)
    typ.line = t[2]
    return typ


def parse_default(r):
    parts = []
    depth = 0
    while True:
        t = r.peek()
        if t[0] == "eof":
            r.fail("unfinished default value")
        if depth == 0 and t[1] in (",", ")"):
            break
        if t[1] == "(":
            depth += 1
        if t[1] == ")":
            depth -= 1
        parts.append(t[1])
        r.next()
    if not parts:
        r.fail("an empty default value")
    text = ""
    for p in parts:
        if text and (re.match(r"\w", p[0]) and re.match(r"\w", text[-1])):
            text += " "
        text += p
    return text


def parse_params(r):
    params = []
    r.expect("(")
    if r.peek()[1] == "void" and r.peek(1)[1] == ")":
        r.next()
    while r.peek()[1] != ")":
        start = r.peek()
        typ = parse_type(r)
        name = None
        if r.peek()[0] == "id":
            name = r.next()[1]
        default = None
        if r.peek()[1] == "=":
            r.next()
            default = parse_default(r)
        params.append(Param(typ, name, default, start[2]))
        if r.peek()[1] == ",":
            r.next()
        elif r.peek()[1] != ")":
            r.fail("',' or ')' expected in a parameter list")
    r.expect(")")
    seen_default = False
    for p in params:
        if p.default is not None:
            seen_default = True
        elif seen_default:
            raise PkgError(r.path, p.line, "a default value on a parameter that is not trailing (before '%s')" % (p.name or p.type))
    return params


def parse_lua_name(r, name):
    if r.peek()[1] == "@":
        r.next()
        t = r.next()
        if t[0] != "id":
            r.fail("a Lua name expected after '@'", t)
        return t[1]
    return name


def parse_member_or_global(r, cls, notes, start):
    """A function, method, constructor, destructor or variable; `cls` None at file level."""
    static = readonly = extern = False
    while r.peek()[1] in ("static", "extern", "tolua_readonly", "virtual", "inline"):
        word = r.next()[1]
        static |= word == "static"
        extern |= word == "extern"
        readonly |= word == "tolua_readonly"
    if cls is not None and r.peek()[1] == "~":
        r.next()
        t = r.next()
        if t[1] != cls.name:
            r.fail("a destructor of another class", t)
        params = parse_params(r)
        if params:
            r.fail("a destructor takes no parameters")
        r.expect(";")
        return Function("dtor", "~" + cls.name, "delete", None, [], False, False, notes, r.path, start[2])
    if cls is not None and r.peek()[1] == cls.name and r.peek(1)[1] == "(":
        r.next()
        params = parse_params(r)
        r.expect(";")
        return Function("ctor", cls.name, "new", None, params, False, False, notes, r.path, start[2])
    typ = parse_type(r)
    if r.peek()[1] == "operator":
        r.fail("operators are not bound in this version")
    t = r.next()
    if t[0] != "id":
        r.fail("a name expected, found '%s'" % t[1], t)
    name = t[1]
    lua_name = parse_lua_name(r, name)
    if r.peek()[1] == "(":
        if readonly or extern:
            r.fail("tolua_readonly and extern apply to variables")
        params = parse_params(r)
        const = False
        if r.peek()[1] == "const":
            r.next()
            const = True
        r.expect(";")
        kind = "method" if cls is not None else "function"
        if cls is None and (static or const):
            r.fail("static and const apply to methods")
        return Function(kind, name, lua_name, typ, params, const, static, notes, r.path, start[2])
    if r.peek()[1] == "[":
        r.fail("arrays are not bound")
    r.expect(";")
    if static:
        r.fail("static variables are not bound")
    return Variable(typ, name, lua_name, readonly, notes, r.path, start[2])


def parse_class(r, notes, outer=None):
    start = r.next()  # class / struct
    t = r.next()
    if t[0] != "id":
        r.fail("a class name expected", t)
    name = t[1]
    if r.peek()[1] == "<":
        # a declared instance such as pair<int,int>
        r.pos -= 1
        typ = parse_type(r)
        name = typ.spelled()
    base = None
    if r.peek()[1] == ":":
        r.next()
        if r.peek()[1] == "public":
            r.next()
        base = parse_type(r).spelled()
        if r.peek()[1] == ",":
            r.fail("more than one base class")
    cls = Class(name, base, dict(notes), r.path, start[2], outer)
    r.expect("{")
    while r.peek()[1] != "}":
        tok = r.peek()
        if tok[0] == "eof":
            r.fail("class %s is not closed" % name, start)
        if tok[1] in ("public", "private", "protected") and r.peek(1)[1] == ":":
            r.fail("access labels are not used: every declared member is bound")
        if tok[1] == "TOLUA_TEMPLATE_BIND":
            r.fail("TOLUA_TEMPLATE_BIND belongs in the container template")
        if tok[1] in ("class", "struct"):
            if outer is not None:
                r.fail("classes nest one level only")
            cls.members.append(parse_class(r, tok[3], cls))
            continue
        cls.members.append(parse_member_or_global(r, cls, tok[3], tok))
    r.expect("}")
    r.expect(";")
    return cls


def parse_template(r, notes):
    start = r.next()  # template
    r.expect("<")
    r.expect("class")
    param = r.next()[1]
    r.expect(">")
    if r.peek()[1] not in ("class", "struct"):
        r.fail("a class template expected")
    r.next()
    t = r.next()
    if t[1] != "vector":
        r.fail("only the vector template is bound", t)
    r.expect("{")
    r.expect("TOLUA_TEMPLATE_BIND")
    r.expect("(")
    if r.next()[1] != param:
        r.fail("TOLUA_TEMPLATE_BIND names the template's parameter first")
    elements = []
    while r.peek()[1] == ",":
        r.next()
        elements.append(parse_type(r))
    r.expect(")")
    cls = Class("vector", None, dict(notes), r.path, start[2])
    cls.template_param = param
    cls.template_elements = elements
    while r.peek()[1] != "}":
        tok = r.peek()
        if tok[1] == "operator":
            # operator[]: the two index entries
            r.next()
            r.expect("[")
            r.expect("]")
            params = parse_params(r)
            const = False
            if r.peek()[1] == "const":
                r.next()
                const = True
            r.expect(";")
            cls.members.append(Function("index", "operator[]", ".geti", None, params, const, False, tok[3], r.path, tok[2]))
            continue
        # `const T& operator[](int) const;` reads its type first
        save = r.pos
        if tok[1] == "const" or tok[1] == param:
            parse_type(r)
            if r.peek()[1] == "operator":
                r.next()
                r.expect("[")
                r.expect("]")
                params = parse_params(r)
                const = False
                if r.peek()[1] == "const":
                    r.next()
                    const = True
                r.expect(";")
                cls.members.append(Function("index", "operator[]", ".geti", None, params, const, False, tok[3], r.path, tok[2]))
                continue
            r.pos = save
        if r.peek()[1] == "~" or (r.peek()[1] == "vector" and r.peek(1)[1] == "("):
            fake = Class("vector", None, {}, r.path, tok[2])
            cls.members.append(parse_member_or_global(r, fake, tok[3], tok))
            continue
        cls.members.append(parse_member_or_global(r, cls, tok[3], tok))
    r.expect("}")
    r.expect(";")
    return cls


def parse_enum(r, notes):
    r.next()  # enum
    if r.peek()[0] == "id":
        r.next()
    r.expect("{")
    out = []
    while r.peek()[1] != "}":
        t = r.next()
        if t[0] != "id":
            r.fail("an enumerator name expected", t)
        if r.peek()[1] == "=":
            r.fail("constants take the core's values: name the enumerator without a value")
        out.append(Constant(t[1], r.path, t[2], dict(notes, **t[3])))
        if r.peek()[1] == ",":
            r.next()
        elif r.peek()[1] != "}":
            r.fail("',' or '}' expected")
    r.expect("}")
    r.expect(";")
    return out


def parse_family(path, name=None):
    r = Reader(path)
    fam = Family(name or os.path.splitext(os.path.basename(path))[0], path)
    fam.includes = [inc for inc, _ in r.includes]
    if r.pfiles:
        raise PkgError(path, r.pfiles[0][1], "$pfile is for the package's root file only")
    while r.peek()[0] != "eof":
        t = r.peek()
        notes = t[3]
        if t[0] == "define":
            r.next()
            fam.items.append(Constant(t[1], path, t[2], notes))
        elif t[1] == "enum":
            fam.items.extend(parse_enum(r, notes))
        elif t[1] in ("class", "struct"):
            fam.items.append(parse_class(r, notes))
        elif t[1] == "template":
            fam.items.append(parse_template(r, notes))
        elif t[1] in ("namespace", "module", "typedef", "union"):
            r.fail("'%s' is not a form the package uses" % t[1])
        else:
            fam.items.append(parse_member_or_global(r, None, notes, t))
    return fam


def parse_package(root):
    """The root file: `$pfile` lines only (and comments); families in their order."""
    r = Reader(root)
    if r.tokens or r.includes:
        t = r.tokens[0] if r.tokens else (None, None, r.includes[0][1])
        raise PkgError(root, t[2], "the root file joins family files with $pfile only")
    folder = os.path.dirname(root)
    families = []
    seen = set()
    for name, line in r.pfiles:
        if name in seen:
            raise PkgError(root, line, "family %s joined twice" % name)
        seen.add(name)
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            raise PkgError(root, line, "no such file: " + name)
        families.append(parse_family(path))
    return families
