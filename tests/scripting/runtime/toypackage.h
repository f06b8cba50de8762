#pragma once
// A small package bound through the run time the way generated wrappers bind the real classes:
// a base and a derived class (virtual collector, the derived one castable), a const method, a
// three-variant overload, in-out strings, a member and a global variable, an indexed list, a
// class whose objects may belong to a parent (and then must not be deleted by scripts), and a
// function that throws.
#include <string>
#include <vector>

struct lua_State;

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

/// Registers the toy package in a state whose run time is open.
void zOpenToyPackage(lua_State* L);
