/*
 * Checks calls by method name in two forms, with string arguments and with variants, together with
 * the registry of named interfaces and the variant conversions behind both. An interface overrides
 * the form that suits it; a call in the other form is converted and passed across by the base
 * class, and a name known to neither counts as not handled. While an interface lives it is also in
 * the handle map, so handle text in a string argument can lead back to the object. An exception
 * thrown by a method called through a lambda table or the registry ends as a failed call.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "assert_capture.h"
#include "quendle/runtime/handles.h"
#include "quendle/runtime/interface.h"
#include "quendle/runtime/variant.h"

namespace {

// Handles variant calls only (as most command interfaces do).
class VariantCommands : public zcInterface
{
public:
    std::vector<std::string> log;
    // Overrides the variant form alone. String calls arrive here through the base class with text
    // arguments, which GetInt then parses.
    zcVariant ICallMethodNew(const char* method, const std::vector<zcVariant>& args) override
    {
        std::string m = method;
        if (m == "Add")
        {
            int sum = 0;
            for (const auto& a : args)
                sum += a.GetInt();
            log.push_back("Add=" + std::to_string(sum));
            return zcVariant(sum);
        }
        if (m == "Describe")
        {
            std::wstring s;
            for (const auto& a : args)
                s += a.GetString() + L";";
            return zcVariant(s);
        }
        // Unknown names go to the base class, which can still try the string form and otherwise
        // reports the call as not handled.
        return zcInterface::ICallMethodNew(method, args);
    }
};

// Handles string calls only.
class StringCommands : public zcInterface
{
public:
    std::vector<std::wstring> received;
    bool ICallMethod(const char* method, const std::vector<std::wstring>& args) override
    {
        if (std::string(method) == "Echo")
        {
            // Kept as received, so a test can see what text the base class made of the variants.
            received = args;
            return true;
        }
        return zcInterface::ICallMethod(method, args);
    }
};

// Overrides neither form, so each base method has only the other to turn to. The call must end as
// not handled instead of going back and forth between the two.
class Bare : public zcInterface
{
};

struct CallCase
{
    const char* name;
    // A factory and not an object, so each run gets a fresh interface; the caller owns the result
    // and must delete it.
    zcInterface* (*make)();
    const char* method;
    bool viaStrings;      // ICallMethod with strings, else ICallMethodNew with variants
    bool expectHandled;
};

zcInterface* MakeVariant() { return new VariantCommands; }
zcInterface* MakeString() { return new StringCommands; }
zcInterface* MakeBare() { return new Bare; }

class InterfaceCallTest : public ::testing::TestWithParam<CallCase>
{
};

TEST_P(InterfaceCallTest, CallsByNameInBothForms)
{
    const CallCase& c = GetParam();
    std::unique_ptr<zcInterface> iface(c.make());
    if (c.viaStrings)
    {
        EXPECT_EQ(iface->ICallMethod(c.method, {L"2", L"3"}), c.expectHandled);
        // Without arguments Add returns the integer 0, and the call must still count as handled.
        EXPECT_EQ(iface->ICallMethod0(c.method), c.expectHandled);
    }
    else
    {
        zcVariant r = iface->ICallMethodNew(c.method, {zcVariant(2), zcVariant(L"3")});
        // An empty variant and a false bool both mean not handled. A number counts as handled
        // whatever its value, so a method may return 0.
        bool handled = !r.IsEmpty() && !(r.IsBool() && !r.GetBool());
        EXPECT_EQ(handled, c.expectHandled);
    }
}

// Test names in GoogleTest may not contain spaces or commas, so the index forms the name and the
// readable description stays in the table.
INSTANTIATE_TEST_SUITE_P(
    Runtime, InterfaceCallTest,
    ::testing::Values(CallCase{"variant iface, string call", MakeVariant, "Add", true, true},
                      CallCase{"variant iface, variant call", MakeVariant, "Add", false, true},
                      CallCase{"variant iface, unknown", MakeVariant, "Nope", true, false},
                      CallCase{"variant iface, unknown variant", MakeVariant, "Nope", false, false},
                      CallCase{"string iface, string call", MakeString, "Echo", true, true},
                      CallCase{"string iface, variant call", MakeString, "Echo", false, true},
                      CallCase{"string iface, unknown", MakeString, "Nope", true, false},
                      CallCase{"string iface, unknown variant", MakeString, "Nope", false, false},
                      CallCase{"bare, string call", MakeBare, "Anything", true, false},
                      CallCase{"bare, variant call", MakeBare, "Anything", false, false}),
    [](const ::testing::TestParamInfo<CallCase>& info) { return "case" + std::to_string(info.index); });

TEST(RuntimeInterface, ArgumentsCrossBetweenForms)
{
    VariantCommands v;
    EXPECT_TRUE(v.ICallMethod("Add", {L"40", L"2"}));  // strings reach the variant form as text
    EXPECT_EQ(v.log.back(), "Add=42");

    StringCommands s;
    // The variants become text on the way: the bool turns into a word and 0.5 is written without
    // trailing zeros. The true returned by the string form comes back as a bool variant.
    EXPECT_TRUE(s.ICallMethodNew("Echo", {zcVariant(true), zcVariant(7), zcVariant(0.5), zcVariant(L"x")}).GetBool());
    std::vector<std::wstring> expected = {L"true", L"7", L"0.5", L"x"};
    EXPECT_EQ(s.received, expected);
}

TEST(RuntimeInterface, LambdaTables)
{
    std::vector<std::wstring> copied;
    int firsts = 0;
    // The first table holds functions without arguments, the second those that take the variants.
    // The lambdas refer to the two locals above, so these must be declared before clip and outlive
    // it.
    zcInterfaceLambda clip({{"SectionWindowFirst", [&] { ++firsts; }}},
                           {{"Copy", [&](const std::vector<zcVariant>& args) {
                                 // The menu call below passes a plain string, which reaches this
                                 // function as a string variant, so both calls get through this
                                 // check.
                                 if (!args.empty() && args[0].IsString())
                                     copied.push_back(args[0].GetString());
                             }}});
    // The table functions return nothing, so true says that the name was found and the function
    // ran to its end.
    EXPECT_TRUE(clip.ICallMethodNew("Copy", {zcVariant(L"text")}).GetBool());
    EXPECT_TRUE(clip.ICallMethod("Copy", {L"from a menu"}));  // string call reaches the table
    EXPECT_TRUE(clip.ICallMethod0("SectionWindowFirst"));
    EXPECT_FALSE(clip.ICallMethodNew("Paste", {}).GetBool());
    EXPECT_FALSE(clip.ICallMethod("Paste", {}));
    clip.AddFunction0("Throws", [] { throw std::runtime_error("x"); });
    // The exception is caught on the way out and becomes false, the same result as for an unknown
    // name.
    EXPECT_FALSE(clip.ICallMethod0("Throws"));
    EXPECT_EQ(copied, (std::vector<std::wstring>{L"text", L"from a menu"}));
    EXPECT_EQ(firsts, 1);
}

// Throws from the string form, which the registry must turn into false before the exception
// reaches its caller.
class Throwing : public zcInterface
{
public:
    bool ICallMethod(const char*, const std::vector<std::wstring>&) override { throw std::logic_error("bad"); }
};

TEST(RuntimeInterfaceRegistry, NamedCallsAndRefusals)
{
    AssertCapture asserts;
    // Created on the heap so that it can be destroyed in mid-test, while its name is still
    // registered.
    auto* v = new VariantCommands;
    StringCommands s;
    Throwing t;
    ASSERT_TRUE(zcInterfaceRegistry::RegisterNamedInterface("test.frame", v));
    ASSERT_TRUE(zcInterfaceRegistry::RegisterNamedInterface("test.echo", &s));
    ASSERT_TRUE(zcInterfaceRegistry::RegisterNamedInterface("test.throw", &t));
    // Three refusals with one report each: a name in use, an empty name and a null interface. The
    // first registration survives the duplicate, as the lookup below still gives v.
    EXPECT_FALSE(zcInterfaceRegistry::RegisterNamedInterface("test.frame", &s));  // duplicate
    EXPECT_FALSE(zcInterfaceRegistry::RegisterNamedInterface("", &s));
    EXPECT_FALSE(zcInterfaceRegistry::RegisterNamedInterface("test.null", nullptr));
    EXPECT_EQ(asserts.Count(), 3u);

    EXPECT_EQ(zcInterfaceRegistry::FindNamedInterface("test.frame"), v);
    EXPECT_TRUE(zcInterfaceRegistry::ICallMethodInNamedInterface("test.frame", "Add", {L"1", L"2"}));
    EXPECT_EQ(zcInterfaceRegistry::ICallMethodNewInNamedInterface("test.frame", "Add", {zcVariant(5)}).GetInt(), 5);
    EXPECT_TRUE(zcInterfaceRegistry::ICallMethodInNamedInterface0("test.echo", "Echo"));
    EXPECT_FALSE(zcInterfaceRegistry::ICallMethodInNamedInterface("test.frame", "Unknown", {}));
    // A name that is not registered is an ordinary failure: false in the string form, an empty
    // variant in the other.
    EXPECT_FALSE(zcInterfaceRegistry::ICallMethodInNamedInterface("test.missing", "Add", {}));
    EXPECT_TRUE(zcInterfaceRegistry::ICallMethodNewInNamedInterface("test.missing", "Add", {}).IsEmpty());
    EXPECT_FALSE(zcInterfaceRegistry::ICallMethodInNamedInterface("test.throw", "Any", {}));

    // A destroyed interface leaves the registry.
    delete v;
    // Destroying the object has to take its name out as well; otherwise the next call would go
    // through a dangling pointer.
    EXPECT_EQ(zcInterfaceRegistry::FindNamedInterface("test.frame"), nullptr);
    EXPECT_FALSE(zcInterfaceRegistry::ICallMethodInNamedInterface("test.frame", "Add", {}));
    EXPECT_TRUE(zcInterfaceRegistry::UnregisterNamedInterface("test.echo"));
    EXPECT_FALSE(zcInterfaceRegistry::UnregisterNamedInterface("test.echo"));
    // Removes by object and not by name. With this, none of the three names is left pointing at a
    // local when the test returns.
    zcInterfaceRegistry::UnregisterInterface(&t);
    EXPECT_EQ(zcInterfaceRegistry::FindNamedInterface("test.throw"), nullptr);
}

TEST(RuntimeInterface, RegisteredInTheHandleMapWhileAlive)
{
    // Both outlive the block, so the handle and its text can be tried again once the interface is
    // gone.
    zHANDLE h;
    std::wstring text;
    {
        StringCommands s;
        h = s.GetHandle();
        text = zHandleToString(h);
        EXPECT_EQ(zGetHandleMap().FindByHandle(h, zcInterface::TypeTag), &s);
        // A string argument holding the handle text resolves to the interface.
        EXPECT_EQ(zcVariant(text).GetPointerSafe(zcInterface::TypeTag), &s);
        // The opposite direction: a variant holding the pointer gives the handle text, which lets
        // an interface travel through a call that carries only strings.
        EXPECT_EQ(zcVariant(&s, zcInterface::TypeTag).GetString(), text);
    }
    EXPECT_EQ(zGetHandleMap().FindByHandle(h, zcInterface::TypeTag), nullptr);
    // The text is still well formed but resolves to nothing, so a stored string cannot bring back
    // a destroyed interface.
    EXPECT_EQ(zcVariant(text).GetPointerSafe(zcInterface::TypeTag), nullptr);
}

// One variant with the result expected from each of the four conversions.
struct VariantCase
{
    zcVariant value;
    bool b;
    int n;
    double d;
    const wchar_t* s;
};

class VariantConversionTest : public ::testing::TestWithParam<VariantCase>
{
};

TEST_P(VariantConversionTest, Conversions)
{
    const VariantCase& c = GetParam();
    EXPECT_EQ(c.value.GetBool(), c.b);
    EXPECT_EQ(c.value.GetInt(), c.n);
    EXPECT_DOUBLE_EQ(c.value.GetDouble(), c.d);
    EXPECT_EQ(c.value.GetString(), c.s);
}

// 1 << 40 is 1099511627776, beyond the int range, so GetInt stops at INT32_MAX while the double
// and the text stay exact. 2.5 is cut to 2, and 17 apples gives its leading number. Text has its
// own truth rules: no is false although it is not empty, and On is true although its number is 0.
// Null text and a null pointer convert like an empty variant.
INSTANTIATE_TEST_SUITE_P(
    Runtime, VariantConversionTest,
    ::testing::Values(VariantCase{zcVariant(), false, 0, 0, L""},
                      VariantCase{zcVariant(true), true, 1, 1, L"true"},
                      VariantCase{zcVariant(-12), true, -12, -12, L"-12"},
                      VariantCase{zcVariant(int64_t(1) << 40), true, INT32_MAX, 1099511627776.0, L"1099511627776"},
                      VariantCase{zcVariant(2.5), true, 2, 2.5, L"2.5"},
                      VariantCase{zcVariant(L"17 apples"), true, 17, 17, L"17 apples"},
                      VariantCase{zcVariant(L"On"), true, 0, 0, L"On"},
                      VariantCase{zcVariant(L"no"), false, 0, 0, L"no"},
                      VariantCase{zcVariant(static_cast<const wchar_t*>(nullptr)), false, 0, 0, L""},
                      VariantCase{zcVariant(static_cast<void*>(nullptr), "zcNode"), false, 0, 0, L""}));

TEST(RuntimeVariant, PointersAreTypeChecked)
{
    int node = 0, other = 0;
    zcVariant v(&node, "zcNode");
    EXPECT_TRUE(v.IsPointer());
    EXPECT_EQ(v.GetPointerSafe("zcNode"), &node);
    EXPECT_EQ(v.GetPointerSafe("zcDocument"), nullptr);
    EXPECT_EQ(v.GetPointerSafe(nullptr), nullptr);
    // A number is not taken for an address, whatever tag is asked for.
    EXPECT_EQ(zcVariant(42).GetPointerSafe("zcNode"), nullptr);
    EXPECT_EQ(v.GetString(), L"");  // not registered: no text form at all

    zHANDLE h = zGetHandleMap().Add(&node, "zcNode");
    EXPECT_EQ(v.GetString(), zHandleToString(h));
    // The text belongs to a live handle, but one registered as zcNode, so asking for another type
    // fails just as it does with the pointer itself.
    EXPECT_EQ(zcVariant(zHandleToString(h)).GetPointerSafe("zcDocument"), nullptr);
    // The map is global and node is a local, so the entry must go before the address can be used
    // for something else.
    zGetHandleMap().RemoveObject(&node);

    EXPECT_TRUE(zcVariant(&node, "zcNode") == zcVariant(&node, "zcNode"));
    EXPECT_FALSE(zcVariant(&node, "zcNode") == zcVariant(&other, "zcNode"));
    // The two values are built from integers of different width, yet they compare equal by value.
    EXPECT_TRUE(zcVariant(3) == zcVariant(int64_t(3)));
}

}  // namespace
