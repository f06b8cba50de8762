#pragma once
// The classes of the toy package (toypackage.h), free of any Lua: the run time's tests bind them
// through our run time, the reference program through the generic binding tool.
#include <string>
#include <utility>
#include <vector>

struct ToyBase
{
    ToyBase() { ++s_nLive; }
    explicit ToyBase(int n) : nValue(n) { ++s_nLive; }
    ToyBase(const ToyBase& o) : nValue(o.nValue), sName(o.sName) { ++s_nLive; }
    virtual ~ToyBase();
    int GetValue() const { return nValue; }
    void SetValue(int n) { nValue = n; }
    unsigned Same(unsigned n) const { return n; }
    ToyBase* GetParent() const { return pParent; }
    ToyBase* AddChild();  // owned by this object
    ToyBase* GetChild(unsigned i) const { return i < aChildren.size() ? aChildren[i] : nullptr; }
    unsigned GetNumChildren() const { return unsigned(aChildren.size()); }
    void DeleteChildren();

    int nValue = 0;
    std::wstring sName;
    ToyBase* pParent = nullptr;
    std::vector<ToyBase*> aChildren;
    static int s_nLive;
};

struct ToyDerived : ToyBase
{
    int Extra() const { return nValue + 100; }
};

struct ToyOther  // unrelated to ToyBase
{
    int n = 7;
};

extern int g_nToyCounter;
constexpr int TOY_ANSWER = 42;

/// The overload's three variants: a number, a text, an object taken by reference.
std::string ToyPick(int n);
std::string ToyPick(const char* text);
std::string ToyPick(ToyBase& toy, bool flag = true);
/// Swaps the texts; whether they differed.
bool ToySwap(std::string& a, std::string& b);
/// A result returned by value.
ToyOther ToyMakeOther();
/// An object scripts reach only as a const value.
const ToyBase* ToyConst();
