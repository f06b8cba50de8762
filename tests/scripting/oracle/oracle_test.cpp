// The same probe scripts run against the toy package bound by our run time (Lua 5.4) and by the
// generic binding tool on Lua 5.1 (the reference program): error texts (positions taken off),
// type names, the variant each overload reached, ownership answers and collector counts must be
// equal, except where a row names the difference and what each side answers. The wrappers our
// generator makes from the same declaration file answer every probe as the written ones do.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "scripting/runtime/binding.h"
#include "tests/scripting/runtime/toypackage.h"

// Each probe is a Lua chunk that gets a fresh state, and its outcome is folded into one line of
// text so that the sides can be compared as plain strings. RunReference sends the scripts to the
// reference program in one batch and matches the answers by position, while RunOurs runs one probe
// in this process with either the written or the generated wrappers. The probe table drives the
// test: a row without a difference text demands equal answers, and other rows state both. Rows
// whose reference text begins with "(not run" stay out of the batch and are checked on our side
// alone.
int zLuaOpenPackageCore_Probe(lua_State* L);

namespace {

// A line break becomes a backslash and an n, so an answer never spans two lines. The expected
// texts in the probe table are therefore written with "\\n" where a message has a line break.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

// Gives "ok:" with the results, or "error:" with the message, in the same form the reference
// program prints. A state of its own for each call keeps globals, peers and collected objects of
// one probe away from the next.
std::string RunOurs(const std::string& script, bool generated = false)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (generated) {
        zLuaOpenPackageCore_Probe(L);
    } else {
        zLuaRuntimeOpen(L);
        zOpenToyPackage(L);
    }
    std::string out;
    // The call happens only when loading succeeded, and either failure leaves its message on top
    // of the stack, so one branch serves both. The chunk name "=probe" makes positions read
    // "probe:1:".
    if (luaL_loadbuffer(L, script.data(), script.size(), "=probe") != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
        // An error value need not be a string; for a table or nil lua_tostring gives null, which
        // must not reach std::string.
        std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no text)";
        // The position ends at the first space, so "probe:1: text" becomes "text". A message
        // raised without a position is left whole.
        if (error.rfind("probe:", 0) == 0)
            error = error.substr(error.find(' ') + 1);
        out = "error: " + error;
    } else {
        out = "ok:";
        // The stack was empty before the chunk ran, so its results are slots 1 to the top. The top
        // is read again each round, which works because the text pushed by luaL_tolstring is
        // popped before the next test.
        for (int i = 1; i <= lua_gettop(L); ++i) {
            out += i == 1 ? " " : ", ";
            out += luaL_tolstring(L, i, nullptr);
            lua_pop(L, 1);
        }
    }
    lua_close(L);
    return Escape(out);
}

// Returns one answer for each probe, in the order given, or an empty list when the program cannot
// be started. The caller must check the count before pairing answers with probes.
std::vector<std::string> RunReference(const std::vector<std::string>& probes)
{
    const std::string input = ::testing::TempDir() + "oracle-probes.txt";
    {
        // The inner block closes the stream, which writes its buffer out before the program opens
        // the file.
        std::ofstream out(input);
        // A line of four dashes ends a script, so no probe may contain such a line itself.
        for (const std::string& p : probes)
            out << p << "\n----\n";
    }
    std::vector<std::string> lines;
    FILE* pipe = ::popen((std::string("'") + ZD_TOLUA_ORACLE + "' < '" + input + "'").c_str(), "r");
    if (!pipe)
        return lines;
    char buf[4096];
    std::string line;
    // fgets hands over at most 4095 characters at a time, so a longer answer arrives in pieces and
    // is stored only once its line break has come.
    while (std::fgets(buf, sizeof buf, pipe)) {
        line += buf;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            lines.push_back(line);
            line.clear();
        }
    }
    ::pclose(pipe);
    return lines;
}

// One row of the table. The defaults let a row that expects equal answers consist of the script
// alone.
struct zsProbe
{
    const char* script;
    // Empty: both must answer alike. Otherwise the difference, and what each side answers.
    const char* difference = "";
    const char* ours = "";
    const char* reference = "";
};

TEST(BindingOracle, TheSameProbesGetTheSameAnswersButForTheNamedDifferences)
{
    // Several rows compare numbers inside the script, as in GetValue() == 2, so their answer is a
    // boolean and does not depend on how a Lua version prints numbers: a float 2 is "2.0" in Lua
    // 5.4 and "2" in 5.1.
    const zsProbe probes[] = {
        {"local t = ToyBase:new_local(5) return t:GetValue(), tolua.type(t)"},
        {"local t = ToyBase:new_local(5) return t.GetValue(nil)"},
        {"local t = ToyBase:new_local(5) return t.GetValue(3)"},
        {"local t = ToyBase:new_local(5) return t:GetValue(1)"},
        {"local t = ToyBase:new_local(5) t:SetValue() return 1"},
        {"local t = ToyBase:new_local(5) t:SetValue(nil) return 1"},
        {"local t = ToyBase:new_local() t:SetValue(2.9) return t:GetValue() == 2, t:GetValue() == 2.0"},
        {"local t = ToyBase:new_local() t:SetValue(-2.9) return t:GetValue() == -2"},
        {"local t = ToyBase:new_local() t:SetValue('12') return t:GetValue() == 12"},
        {"local t = ToyBase:new_local() t:SetValue('twelve') return 1"},
        {"local t = ToyBase:new_local() return t:Same(4294967295) == 4294967295"},
        {"local t = ToyBase:new_local(7) return t:GetValue()", "integers are Lua integers here", "ok: 7", "ok: 7"},
        {"local d = ToyDerived:new_local() d:SetValue(3) return d:GetValue(), d:Extra(), tolua.type(d)"},
        {"local t = ToyBase:new_local(5) return ToyDerived.Extra(t)"},
        {"return ToyBase.new(ToyDerived)"},
        {"local c = tolua.cast(ToyBase:new_local(1), 'const ToyBase') return c:GetValue(), tolua.type(c)"},
        {"local c = tolua.cast(ToyBase:new_local(1), 'const ToyBase') c:SetValue(2) return 1"},
        {"local c = ToyConst() return c:GetValue(), tolua.type(c)"},
        {"ToyConst():SetValue(2) return 1"},
        {"return Pick(ToyConst())"},
        {"return Pick(ToyBase:new_local(4))"},
        {"return Pick(ToyBase:new_local(4), nil)"},
        {"return Pick(ToyBase:new_local(4), false)"},
        {"return Pick(ToyBase:new_local(4), 1)"},
        {"return Pick(3.5)"},
        {"return Pick('x')"},
        {"return Pick({})"},
        {"return Pick()"},
        {"return Swap('a', 'b')"},
        {"return Swap(12, 'x')"},
        {"local t = ToyBase:new_local(1) t.nValue = 8 return t.nValue == 8, t:GetValue() == 8"},
        {"local t = ToyBase:new_local(1) t.nValue = 'x' return 1"},
        {"gToyCounter = 3 return gToyCounter == 3, TOY_ANSWER == 42"},
        {"gToyCounter = {} return 1"},
        {"local t = ToyBase:new_local(1) t.mine = 'peer' return t.mine"},
        {"local t = ToyBase:new_local() local a = t:AddChild() return a == t:GetChild(0), rawequal(a, t:GetChild(0))"},
        {"local d = ToyDerived:new_local() local b = tolua.cast(d, 'ToyBase') return rawequal(b, d), tolua.type(b)"},
        {"return tolua.type(ToyBase), tolua.type(nil), tolua.type(1), tolua.type('s'), tolua.type({})"},
        {"return tolua.type()", "a missing value's type is \"[no object]\"", "ok: [no object]", "ok: nil"},
        {"local t = ToyBase:new_local() return t + 1"},
        {"local a, b = ToyBase:new_local(), ToyBase:new_local() return a < b"},
        {"local t = ToyBase:new_local() return t()"},
        {"tolua.setpeer(1, {})"},
        {"local t = ToyBase:new_local() local p = {x = 1} tolua.setpeer(t, p) return tolua.getpeer(t) == p, t.x"},
        {"local t = {} tolua.inherit(t, ToyBase:new_local(3)) return ToyBase.GetValue(t)"},
        {"local o = MakeOther() return tolua.type(o), o.n"},
        {"local t = ToyBase:new() return tolua.takeownership(t), tolua.takeownership(t)"},
        {"local t = ToyBase:new_local() local a, b = tolua.releaseownership(t), tolua.releaseownership(t) t:delete() "
         "return a, b"},
        {"local t = ToyBase:new(1) t:delete() return 1"},
        // Casts: ours only to the object's real type or a base.
        {"return tolua.type(tolua.cast(ToyBase:new_local(), 'ToyDerived'))", "a cast to a type the object is not gives nil",
         "ok: nil", "ok: ToyDerived"},
        {"return tolua.type(tolua.cast(ToyBase:new_local(), 'ToyOther'))", "a cast to an unrelated type gives nil",
         "ok: nil", "ok: ToyOther"},
        // Ownership: ours refuses to delete what another object owns.
        {"local p = ToyBase:new_local() local c = p:AddChild() c:delete() return p:GetChild(0) ~= nil",
         "delete refuses an object that belongs to another", "error: delete: the object belongs to its document",
         "(not run: the reference deletes the child, which its parent deletes again)"},
        {"local p = ToyBase:new_local() local c = p:AddChild() return tolua.takeownership(c)",
         "takeownership refuses an object that belongs to another", "ok: false",
         "(not run: the reference's collector deletes the child, which its parent deletes again)"},
        // Index checks.
        {"local t = ToyBase:new_local() t:AddChild() return tolua.type(t:GetChild(7))", "an index out of range is refused",
         "error: index 7 out of range 0..0 in function 'GetChild'", "ok: nil"},
        // Nil for a parameter taken by reference.
        {"return Pick(nil, true)", "nil for an object taken by reference is refused",
         "error: error in function 'Pick'.\\n     argument #1 is 'nil'; 'number' expected.\\n",
         "(not run: the reference reads through the null pointer)"},
    };
    std::vector<std::string> scripts;
    // Runs parallel to scripts: run[i], scripts[i] and reference[i] belong to the same probe. The
    // pointers aim into the probes array, so skipped rows do not shift the pairing.
    std::vector<const zsProbe*> run;
    for (const zsProbe& p : probes) {
        if (std::string(p.reference).rfind("(not run", 0) == 0)
            continue;
        scripts.push_back(p.script);
        run.push_back(&p);
    }
    const std::vector<std::string> reference = RunReference(scripts);
    // This has to end the test on failure, because the loop below indexes reference by the
    // position in run and would read past a shorter list.
    ASSERT_EQ(reference.size(), scripts.size()) << "the reference program answered every probe";
    for (size_t i = 0; i < run.size(); ++i) {
        const zsProbe& p = *run[i];
        const std::string ours = RunOurs(p.script);
        // The two sets of wrappers are held to each other on every row, including those where the
        // reference is known to differ.
        EXPECT_EQ(RunOurs(p.script, true), ours) << "generated from the declarations: " << p.script;
        if (!*p.difference) {
            EXPECT_EQ(ours, reference[i]) << p.script;
        } else {
            // Both stated answers are checked, so a named difference that disappears on either
            // side fails here and its row has to be revised.
            EXPECT_EQ(ours, p.ours) << p.difference << ": " << p.script;
            EXPECT_EQ(reference[i], p.reference) << p.difference << " (reference): " << p.script;
        }
    }
    // Second pass over the rows held back above; only our two sets of wrappers answer these, each
    // against the stated text.
    for (const zsProbe& p : probes)
        if (std::string(p.reference).rfind("(not run", 0) == 0) {
            EXPECT_EQ(RunOurs(p.script), p.ours) << p.difference << ": " << p.script;
            EXPECT_EQ(RunOurs(p.script, true), p.ours) << "generated from the declarations: " << p.script;
        }
}

}  // namespace
