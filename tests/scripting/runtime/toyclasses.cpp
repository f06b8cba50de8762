/*
 * Implements the toy objects' lifetime and the free functions. A parent deletes its children along
 * with itself, recursively, and every destructor lowers the live count and announces the object
 * through zNotifyObjectDestroyed.
 */
#include "tests/scripting/runtime/toyclasses.h"

#include "quendle/base/objectlife.h"

int ToyBase::s_nLive = 0;
int g_nToyCounter = 0;

ToyBase::~ToyBase()
{
    DeleteChildren();
    --s_nLive;
    zNotifyObjectDestroyed(this);
}

ToyBase* ToyBase::AddChild()
{
    auto* child = new ToyBase();
    child->pParent = this;
    aChildren.push_back(child);
    return child;
}

void ToyBase::DeleteChildren()
{
    // A child's destructor does not take it out of aChildren, so children must be deleted through
    // their parent.
    for (ToyBase* c : aChildren)
        delete c;
    aChildren.clear();
}


std::string ToyPick(int n)
{
    return "number " + std::to_string(n);
}

std::string ToyPick(const char* text)
{
    // A null text counts as empty.
    return std::string("string ") + (text ? text : "");
}

std::string ToyPick(ToyBase& toy, bool flag)
{
    return "toy " + std::to_string(toy.nValue) + (flag ? " true" : " false");
}

bool ToySwap(std::string& a, std::string& b)
{
    const bool differed = a != b;
    std::swap(a, b);
    return differed;
}

ToyOther ToyMakeOther()
{
    return ToyOther();
}

const ToyBase* ToyConst()
{
    static ToyBase* const toy = new ToyBase(9);  // never freed: scripts may hold it to the end
    return toy;
}
