"""The generator's own tests: refused forms name file and line; the output is stable."""
import os
import sys
import tempfile
import textwrap
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import bindgen  # noqa: E402
import pkgparse  # noqa: E402


class Package:
    """A package of one family in a temporary folder."""

    def __init__(self, text, families=None):
        self.dir = tempfile.TemporaryDirectory()
        families = families or {"fam.pkg": text}
        with open(os.path.join(self.dir.name, "root.pkg"), "w") as f:
            f.write("".join('$pfile "%s"\n' % n for n in families))
        for name, body in families.items():
            with open(os.path.join(self.dir.name, name), "w") as f:
                f.write(textwrap.dedent(body))

    def generate(self):
        return bindgen.generate(os.path.join(self.dir.name, "root.pkg"), self.dir.name, "Test")

    def close(self):
        self.dir.cleanup()


GOOD = """\
    $#include "core/thing.h"
    enum
    {
        THING_A,
        THING_B
    };
    class Thing
    {
        Thing();
        ~Thing();
        int nValue;
        wxString sName;
        tolua_readonly wxString sCached;
        Thing* pNext;
        vector<int> anItems;
    };
    class Other : public Thing
    {
        //@effect entry
        void SetValue(int n);
        int GetValue() const;
    };
    template <class T>
    class vector
    {
        TOLUA_TEMPLATE_BIND(T, int, Thing*)
        void clear();
        int size() const;
        const T& operator[](int index) const;
        T& operator[](int index);
        void push_back(T val);
        vector();
        ~vector();
    };
    extern Thing* gThing;
    bool zUse(Thing* t, int n = 0, bool b = true);
    //@overload
    bool zUse(const char* text);
"""


class Refusals(unittest.TestCase):
    """Each refused declaration fails with the file and line of the offending text."""

    CASES = [
        ("unknown type name", "class A\n{\n    zcNoSuchType* p;\n};\n", 3, "unknown type name: zcNoSuchType"),
        ("unknown parameter type", "void f(int a,\n       Mystery m);\n", 2, "unknown type name: Mystery"),
        ("duplicate without overload", "void f(int a);\nvoid f(bool b);\n", 2, "registered again without //@overload"),
        ("duplicate method", "class A\n{\n    void m();\n    void m(int n);\n};\n", 4, "registered again without //@overload"),
        ("default before a plain parameter", "void f(int a = 1, int b);\n", 1, "not trailing"),
        ("unknown annotation", "//@nosuchthing\nvoid f();\n", 1, "unknown annotation"),
        ("annotation without a value", "//@effect\nvoid f();\n", 1, "needs a value"),
        ("unknown effect tag", "//@effect nosuchtag\nvoid f();\n", 2, "unknown effect tag 'nosuchtag'"),
        ("annotation at the end", "void f();\n//@overload\n", 2, "no declaration after it"),
        ("enumerator with a literal", "enum\n{\n    A,\n    B = 3\n};\n", 4, "the core's values"),
        ("define with a value", "#define ANSWER 42\n", 1, "no value"),
        ("unsupported directive", "$#define X 1\n", 1, "unsupported directive"),
        ("namespace", "namespace q\n{\n};\n", 1, "not a form the package uses"),
        ("access label", "class A\n{\npublic:\n    int n;\n};\n", 3, "access labels"),
        ("two bases", "class B\n{\n};\nclass A : public B, public B\n{\n};\n", 4, "more than one base"),
        ("class declared twice", "class A\n{\n};\nclass A\n{\n};\n", 4, "declared twice"),
        ("a routed global function", "//@route zDoIt\nvoid zThing(int n);\n", 2, "//@route applies to a method"),
        ("a hand-written constructor", "class A\n{\n    //@wrapper zDoIt\n    A();\n};\n", 4, "//@wrapper applies to a method"),
        ("a hand-written method with a route", "class A\n{\n    //@wrapper zDoIt\n    //@route zDoIt\n    void m();\n};\n", 5,
         "//@wrapper applies to a method or a global function without"),
        ("a hand-written global function with an effect", "//@effect entry\n//@wrapper zDoIt\nvoid zThing(int n);\n", 3,
         "//@wrapper applies to a method or a global function without"),
    ]

    def test_refused_declarations_name_file_and_line(self):
        for label, text, line, message in self.CASES:
            with self.subTest(label):
                pkg = Package(text)
                try:
                    with self.assertRaises(pkgparse.PkgError) as caught:
                        pkg.generate()
                    self.assertTrue(caught.exception.path.endswith("fam.pkg"), caught.exception.path)
                    self.assertEqual(caught.exception.line, line, str(caught.exception))
                    self.assertIn(message, caught.exception.message)
                finally:
                    pkg.close()

    def test_the_command_line_reports_file_and_line_and_writes_nothing(self):
        pkg = Package("class A\n{\n    Unknown u;\n};\n")
        out = os.path.join(pkg.dir.name, "out")
        try:
            from io import StringIO
            err, saved = StringIO(), sys.stderr
            sys.stderr = err
            try:
                status = bindgen.main(["--root", os.path.join(pkg.dir.name, "root.pkg"), "--source-root", pkg.dir.name,
                                       "--out", out, "--package", "Test"])
            finally:
                sys.stderr = saved
            self.assertEqual(status, 1)
            self.assertIn("fam.pkg:3: error: unknown type name: Unknown", err.getvalue())
            self.assertFalse(os.path.exists(out))
        finally:
            pkg.close()


class Output(unittest.TestCase):
    def setUp(self):
        self.pkg = Package(GOOD)

    def tearDown(self):
        self.pkg.close()

    def test_counts_and_manifest(self):
        files = self.pkg.generate()
        manifest = files["Test_manifest.txt"]
        # Thing, Other, two vectors; constants; variables (5 members and one global); functions:
        # Thing new/new_local/.call and delete, two methods, ten per vector, two global variants.
        self.assertIn("counts classes=4 functions=28 variables=6 constants=2", manifest)
        self.assertIn("  variable Thing sCached string readonly", manifest)
        self.assertIn("  variable Thing anItems vector<int>", manifest)
        self.assertIn("class Other type=Other base=Thing collector=no", manifest)
        self.assertIn("class vector_Thing__ type=vector<Thing*> base=- collector=yes ctor=1 delete=yes", manifest)

    def test_the_registrations_refused_to_document_scripts_are_listed(self):
        pkg = Package("""\
            $#include "core/thing.h"
            class Thing
            {
                //@nodocscripts
                void Open(int n);
                void Read(int n);
            };
            //@nodocscripts
            bool zRun(string text);
            //@overload
            //@nodocscripts
            bool zRun(string text, int n);
            int zHarmless(int n);
            """)
        try:
            files = pkg.generate()
        finally:
            pkg.close()
        listed = [l for l in files["Test_docscripts.txt"].splitlines() if not l.startswith("#")]
        self.assertEqual(listed, ["Thing.Open", "zRun", "zRun"])
        self.assertIn("zLUA_NOT_IN_DOCUMENT_SCRIPTS", files["fam.cpp"])

    def test_output_is_the_same_on_every_run_and_has_no_absolute_path(self):
        first = self.pkg.generate()
        second = self.pkg.generate()
        self.assertEqual(first, second)
        for name, text in first.items():
            self.assertNotIn(self.pkg.dir.name, text, name)

    def test_wrapper_names_come_from_class_name_and_variant(self):
        text = self.pkg.generate()["fam.cpp"]
        self.assertIn("int Run_global_zUse_00(", text)
        self.assertIn("int Run_global_zUse_01(", text)
        self.assertIn("return Run_global_zUse_00(L, f);", text)  # the later variant hands on
        self.assertIn("int Run_Other_SetValue_00(", text)
        self.assertIn("int Get_Thing_nValue(", text)
        self.assertNotIn("Set_Thing_sCached", text)  # read-only: no setter

    def test_a_new_declaration_changes_only_its_family_and_the_open(self):
        two = Package(None, {"a.pkg": GOOD, "b.pkg": "class B\n{\n    int n;\n};\n"})
        try:
            before = two.generate()
            with open(os.path.join(two.dir.name, "b.pkg"), "a") as f:
                f.write("class C\n{\n    int m;\n};\n")
            after = two.generate()
            changed = sorted(n for n in after if before.get(n) != after[n])
            self.assertEqual(changed, ["Test_core.cpp", "Test_manifest.txt", "Test_open.cpp", "b.cpp"])
        finally:
            two.close()

    def test_tagged_changes_go_through_the_edit_gate(self):
        text = self.pkg.generate()["fam.cpp"]
        body = text[text.index("int Run_Other_SetValue_00("):]
        body = body[:body.index("\n}\n")]
        # The gate's span holds the change alone and ends before any result is pushed.
        opened = body.index('gate(std::in_place, f, zLuaEffectOf(L, zLUA_EFFECT_ENTRY, "SetValue", 1, 0, 0))')
        self.assertLess(opened, body.index("self->SetValue("))
        self.assertLess(body.index("self->SetValue("), body.index("gate.reset();"))
        getter = text[text.index("int Run_Other_GetValue_00("):]
        self.assertNotIn("zLuaEffectOf", getter[:getter.index("\n}\n")])

    def test_hand_overs_owned_results_inner_results_and_plain_pointers(self):
        pkg = Package("""\
            class Item
            {
                Item();
            };
            class Part
            {
            };
            //@effect styles
            class List
            {
                //@takesover
                void Add(Item* item);
                //@inside
                const Part* Inner() const;
            };
            //@owned
            List* zMakeList();
            void zSend(List* list, void* sender = NULL);
            void* zLastSender();
            """)
        try:
            text = pkg.generate()["fam.cpp"]
        finally:
            pkg.close()

        def body(name):
            b = text[text.index("int Run_%s(" % name):]
            return b[:b.index("\n}\n")]
        add = body("List_Add_00")
        # Refused before the gate is asked; the script's value is the program's once the call ran.
        self.assertLess(add.index('zLuaCheckTakeOver(L, 2, f, "Add")'), add.index("zcLuaEffectScope"))
        self.assertLess(add.index("self->Add("), add.index("zLuaTakenOver(L, 2);"))
        self.assertLess(add.index("zLuaTakenOver(L, 2);"), add.index("gate.reset();"))
        self.assertIn('zLuaPushMember(L, const_cast<Part*>(self->Inner()), zLUA_TYPE("const Part"), 1);', body("List_Inner_00"))
        self.assertIn('zLuaPushOwned(L, zMakeList(), zLUA_TYPE("List"));', body("global_zMakeList_00"))
        send = body("global_zSend_00")
        self.assertIn("zLuaCheckUserdata(L, 2, f, zLUA_OPTIONAL)", send)
        self.assertIn("void* a2 = zLuaToUserdata(L, 2);", send)
        # A pointer only handed on comes back as a light userdata, never read as text.
        self.assertIn("zLuaPushAddress(L, zLastSender());", body("global_zLastSender_00"))

    def test_a_routed_method_calls_its_function_with_the_state_and_the_object(self):
        pkg = Package("class Thing\n{\n    //@effect structure\n    //@route zThingSetValue\n    int SetValue(int n);\n};\n")
        try:
            text = pkg.generate()["fam.cpp"]
        finally:
            pkg.close()
        body = text[text.index("int Run_Thing_SetValue_00("):]
        body = body[:body.index("\n}\n")]
        self.assertIn("auto&& result = zThingSetValue(L, self, a1);", body)
        self.assertNotIn("self->SetValue(", body)
        self.assertLess(body.index("gate(std::in_place"), body.index("zThingSetValue("))

    def test_a_member_holding_objects_of_a_base_class_is_read_as_what_it_points_to(self):
        pkg = Package("class Base\n{\n};\nclass Derived : public Base\n{\n};\nclass Record\n{\n"
                      "    //@holds Base\n    Derived* pItem;\n};\n")
        try:
            text = pkg.generate()["fam.cpp"]
        finally:
            pkg.close()
        get = text[text.index("int Get_Record_pItem("):]
        get = get[:get.index("\n}\n")]
        self.assertIn("if (held && !dynamic_cast<const Derived*>(held))", get)
        self.assertIn("zLuaPushObject(L, const_cast<Base*>(held), \"Base\");", get)
        self.assertIn("\"Derived\");", get)
        put = text[text.index("int Set_Record_pItem("):]
        put = put[:put.index("\n}\n")]
        self.assertIn("zLuaCheckObject(L, 2, \"Base\", f)", put)
        self.assertIn("self->pItem = static_cast<Base*>(zLuaToObject(L, 2));", put)
        # Only a base class of the member's own.
        bad = Package("class Other\n{\n};\nclass Derived\n{\n};\nclass Record\n{\n    //@holds Other\n    Derived* pItem;\n};\n")
        try:
            with self.assertRaises(pkgparse.PkgError) as e:
                bad.generate()
        finally:
            bad.close()
        self.assertIn("//@holds names a base class", str(e.exception))

    def test_a_hand_written_wrapper_is_registered_and_counted_as_declared(self):
        pkg = Package("class Thing\n{\n    //@nodocscripts\n    //@wrapper zThingBlock\n    bool Block(int n);\n"
                      "    int Other();\n};\n")
        try:
            files = pkg.generate()
        finally:
            pkg.close()
        text, manifest = files["fam.cpp"], files["Test_manifest.txt"]
        self.assertNotIn("Run_Thing_Block_00", text)
        self.assertIn("{zsLuaRegistration::FUNCTION, \"Thing\", \"Block\", zLuaEntry<zThingBlock>, nullptr, 0, nullptr, "
                      "zLUA_NOT_IN_DOCUMENT_SCRIPTS}", text)
        self.assertIn("  function Block\n  function Other", manifest)
        self.assertIn("Thing.Block", files["Test_docscripts.txt"])

    def test_a_hand_written_global_function_is_registered_as_a_global(self):
        pkg = Package("//@wrapper zLuaThing\nwstring zThing(wstring& s);\nint zOther();\n")
        try:
            files = pkg.generate()
        finally:
            pkg.close()
        text, manifest = files["fam.cpp"], files["Test_manifest.txt"]
        self.assertNotIn("Run_global_zThing_00", text)
        self.assertIn("{zsLuaRegistration::FUNCTION, nullptr, \"zThing\", zLuaEntry<zLuaThing>, nullptr, 0, nullptr, 0}", text)
        self.assertIn("function zThing\nfunction zOther", manifest)

    def test_unchanged_files_are_not_rewritten(self):
        out = os.path.join(self.pkg.dir.name, "out")
        args = ["--root", os.path.join(self.pkg.dir.name, "root.pkg"), "--source-root", self.pkg.dir.name,
                "--out", out, "--package", "Test"]
        self.assertEqual(bindgen.main(args), 0)
        stamps = {n: os.stat(os.path.join(out, n)).st_mtime_ns for n in os.listdir(out)}
        for n in stamps:
            os.utime(os.path.join(out, n), ns=(1, 1))
        self.assertEqual(bindgen.main(args), 0)
        for n in stamps:
            self.assertEqual(os.stat(os.path.join(out, n)).st_mtime_ns, 1, n)

    def test_an_owned_pointer_result_is_lua_s_and_gets_a_collector(self):
        pkg = Package("class Made\n{\n};\nMade* zBorrowed();\n//@owned\nMade* zMade();\n")
        try:
            files = pkg.generate()
        finally:
            pkg.close()
        text = files["fam.cpp"]
        made = text[text.index("int Run_global_zMade_00("):]
        self.assertIn('zLuaPushOwned(L, zMade(), zLUA_TYPE("Made"));', made[:made.index("\n}\n")])
        borrowed = text[text.index("int Run_global_zBorrowed_00("):]
        self.assertIn('zLuaPushObject(L', borrowed[:borrowed.index("\n}\n")])
        self.assertIn("class Made type=Made base=- collector=yes", files["Test_manifest.txt"])

    def test_a_variant_leaves_out_what_is_only_for_other_programs(self):
        pkg = Package("void zBoth();\n//@variant editor\nvoid zEditorOnly();\n//@variant corpus\nclass CCorpusOnly\n{\n};\n")
        try:
            root = os.path.join(pkg.dir.name, "root.pkg")
            editor = bindgen.generate(root, pkg.dir.name, "Test", "editor")["Test_manifest.txt"]
            corpus = bindgen.generate(root, pkg.dir.name, "Test", "corpus")["Test_manifest.txt"]
            self.assertEqual(top_level(editor, "function"), ["zBoth", "zEditorOnly"])
            self.assertEqual(top_level(editor, "class"), [])
            self.assertEqual(top_level(corpus, "function"), ["zBoth"])
            self.assertEqual(top_level(corpus, "class"), ["CCorpusOnly"])
        finally:
            pkg.close()

    def test_the_build_and_the_declarations_must_name_the_same_families(self):
        from io import StringIO
        base = ["--root", os.path.join(self.pkg.dir.name, "root.pkg"), "--source-root", self.pkg.dir.name,
                "--out", os.path.join(self.pkg.dir.name, "out"), "--package", "Test", "--expect"]
        everything = ["fam.cpp", "Test_open.cpp", "Test_core.cpp", "Test_manifest.txt", "Test_docscripts.txt"]
        for label, expect, message in (
                ("a family file nothing joins", everything + ["loose.cpp"], "no $pfile line of Test joins loose.pkg"),
                ("a family the build does not know", everything[1:], "does not know fam.cpp yet (re-run cmake)")):
            with self.subTest(label):
                err, saved = StringIO(), sys.stderr
                sys.stderr = err
                try:
                    self.assertEqual(bindgen.main(base + expect), 1)
                finally:
                    sys.stderr = saved
                self.assertIn(message, err.getvalue())
        self.assertEqual(bindgen.main(base + everything), 0)


class RealPackage(unittest.TestCase):
    """The program's declarations, read as the build reads them."""

    def test_the_package_counts(self):
        root = os.environ.get("ZD_BINDGEN_ROOT")
        if not root:
            self.skipTest("ZD_BINDGEN_ROOT names no package")
        files = bindgen.generate(root, os.path.dirname(os.path.dirname(os.path.dirname(root))), "Zedra")
        self.assertIn("counts classes=94 ", files["Zedra_manifest.txt"])
        self.assertIn(" variables=187 constants=222 ", files["Zedra_manifest.txt"])
        self.assertIn(" member_variables=132 global_variables=55 ", files["Zedra_manifest.txt"])


def top_level(manifest, kind):
    """The names of the package's classes or global functions in registration order."""
    out = []
    for line in manifest.splitlines():
        if line.startswith(kind + " "):
            out.append(line.split()[1])
    return out


class CorpusVariant(unittest.TestCase):
    """The corpus program's package beside the editor's, as the transcribed differences say."""

    def setUp(self):
        root = os.environ.get("ZD_BINDGEN_ROOT")
        if not root:
            self.skipTest("ZD_BINDGEN_ROOT names no package")
        self.folder = os.path.dirname(root)
        self.source = os.path.dirname(os.path.dirname(self.folder))
        self.editor = bindgen.generate(root, self.source, "Zedra")
        self.corpus = bindgen.generate(os.path.join(self.folder, "zdcorpus.pkg"), self.source, "zdCorpus", "corpus", True)
        data = os.path.join(self.source, "tests", "scripting", "data", "corpus_variant.txt")
        with open(data, encoding="utf-8") as f:
            self.rows = [line.split() for line in f if line.strip() and not line.startswith("#")]

    def test_it_leaves_out_adds_and_moves_what_the_differences_name(self):
        e, c = self.editor["Zedra_manifest.txt"], self.corpus["zdCorpus_manifest.txt"]
        pending = []
        for kind in ("class", "function"):
            mine, theirs = top_level(e, kind), top_level(c, kind)
            out = {r[2] for r in self.rows if r[0] == "out" and r[1] == kind}
            add = {r[2] for r in self.rows if r[0] == "add" and r[1] == kind}
            self.assertEqual(set(mine) - set(theirs), out & set(mine), kind)
            self.assertEqual(set(theirs) - set(mine), add & set(theirs), kind)
            pending += sorted((out - set(mine)) | (add - set(theirs)))
        classes = top_level(c, "class")
        for row in self.rows:
            if row[0] == "moved" and row[2] in classes:
                self.assertEqual(classes.index(row[2]), classes.index(row[4]) + 1, row)
        # g_pDoc comes after the moved corpus classes, as in the editor's order after pair_int_int_.
        self.assertLess(c.index("class CCorpus "), c.index("variable - g_pDoc "))
        self.assertIn("int tolua_zdCorpus_open(lua_State* L)", self.corpus["zdCorpus_open.cpp"])
        if pending:
            print("\ncorpus variant: not declared yet: " + ", ".join(pending), file=sys.stderr)

    def test_the_counts_once_every_declaration_exists(self):
        e = self.editor["Zedra_manifest.txt"]
        c = self.corpus["zdCorpus_manifest.txt"]
        want = [r for r in self.rows if r[0] == "counts"][0][1:]
        got = c.splitlines()[1].split()[1:5]
        # Constants and variables are all declared now; the same in both programs.
        self.assertEqual(got[2:], want[2:])
        if "functions=1529" not in e:
            self.skipTest("the methods are not all declared yet: " + e.splitlines()[1])
        self.assertEqual(got, want)


if __name__ == "__main__":
    unittest.main()
