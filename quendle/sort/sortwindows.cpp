/*
 * Adapts a shared collator to the sort plug-in interface, with a language tag as its one setting.
 * Tags from a configuration block pass through ReadTag and SetLanguageTag, and a failure in either
 * leaves the current collator in place. Where no collator could be made at all, comparison falls
 * back to code-point order and no sort keys are made.
 */
#include "quendle/sort/sortwindows.h"

#include <map>
#include <mutex>

#include "quendle/sort/sortregistry.h"
#include "quendle/sort/collator.h"
#include "quendle/text/serialise.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

namespace {

std::mutex g_mxHook;
zcSortWindows::ConfigureHook g_pfnConfigure = nullptr;

// Collators are costly to make and read-only once made: one per language tag, shared.
std::shared_ptr<const zcCollator> GetCollator(const std::string& tag)
{
    static std::mutex mx;
    static std::map<std::string, std::weak_ptr<const zcCollator>> cache;
    // Held while a collator is made, so two threads asking for one tag share a single collator.
    // The cache keeps weak pointers: once the last sort using a collator lets go of it, the next
    // request makes a new one.
    std::lock_guard<std::mutex> lock(mx);
    if (auto p = cache[tag].lock())
        return p;
    auto coll = std::make_shared<const zcCollator>(tag);
    if (!coll->IsValid())
        return nullptr;
    cache[tag] = coll;
    return coll;
}

constexpr int32_t kCfgVersion = 1;
constexpr unsigned kMaxTagUnits = 256;

bool ReadTag(zcInStream& in, std::string& tag)
{
    int32_t version = Str_ReadInt32(in);
    if (in.Fail() || version != kCfgVersion)
        return false;
    std::wstring w;
    if (!Str_ReadString(in, w, kMaxTagUnits) || in.Fail())
        return false;
    // Set last, so a refused block leaves the caller's tag alone.
    tag = zToUTF8(w);
    return true;
}

}  // namespace

const zGUID& zGetLocaleSortGUID()
{
    // A local static is built on the first call, once even with several threads, so callers do not
    // depend on static initialisation order.
    static const zGUID guid = zStringToGUID(L"{D5587C24-AFFF-44B1-8F36-A8E6F3A959B1}");
    return guid;
}

zcSortWindows::zcSortWindows(const std::string& languageTag)
{
    // An unusable tag falls back to the collator of the empty tag; if that fails too, the pointer
    // stays null and the other methods test for it.
    m_pCollator = GetCollator(languageTag);
    if (!m_pCollator)
        m_pCollator = GetCollator(std::string());
}

zcSortWindows::~zcSortWindows() = default;

int zcSortWindows::Cmp(const wchar_t* a, const wchar_t* b)
{
    if (!m_pCollator)
        return zCodePointCmp(a, b);
    return m_pCollator->Cmp(a, b);
}

bool zcSortWindows::MakeSortKey(const wchar_t* text, std::string& key) const
{
    if (!m_pCollator)
        return false;
    key = m_pCollator->GetSortKey(text ? text : L"");
    return true;
}

bool zcSortWindows::SetLanguageTag(const std::string& tag)
{
    auto coll = GetCollator(tag);
    if (!coll)
        return false;
    m_pCollator = std::move(coll);
    return true;
}

std::string zcSortWindows::GetLanguageTag() const
{
    return m_pCollator ? m_pCollator->GetLanguageTag() : std::string();
}

int zcSortWindows::InitializeSort(const void* block, unsigned size)
{
    if (!block || size == 0)
        return 0;
    zcMemoryInStream in(block, size);
    std::string tag;
    if (!ReadTag(in, tag) || !SetLanguageTag(tag))
        return -1;
    return 0;
}

bool zcSortWindows::CanConfigure()
{
    std::lock_guard<std::mutex> lock(g_mxHook);
    return g_pfnConfigure != nullptr;
}

bool zcSortWindows::ConfigureSortMethod(void* parentWindow)
{
    // The hook is copied and then called without the lock: a dialog may stay open for long, and a
    // call to CanConfigure from inside it would lock the same non-recursive mutex again.
    ConfigureHook hook;
    {
        std::lock_guard<std::mutex> lock(g_mxHook);
        hook = g_pfnConfigure;
    }
    return hook ? hook(*this, parentWindow) : false;
}

void zcSortWindows::SaveCfgBlock(zcOutStream* out)
{
    if (!out)
        return;
    // Version first, then tag, as ReadTag expects. Without a collator the tag written is empty.
    Str_WriteInt32(*out, kCfgVersion);
    Str_WriteString(*out, zFromUTF8(GetLanguageTag()));
}

bool zcSortWindows::ReadCfgBlock(zcInStream* in)
{
    if (!in)
        return false;
    std::string tag;
    return ReadTag(*in, tag) && SetLanguageTag(tag);
}

void zcSortWindows::SetConfigureHook(ConfigureHook hook)
{
    std::lock_guard<std::mutex> lock(g_mxHook);
    g_pfnConfigure = hook;
}

static zcSort* AllocateLocaleSort()
{
    return new zcSortWindows();
}

bool zRegisterLocaleSort(zcSortRegistry* registry)
{
    if (!registry)
        registry = g_pSortRegistry;
    if (!registry)
        return false;
    return registry->RegisterSortPlugin(zGetLocaleSortGUID(), L"Windows built-in",
                                        L"Windows built-in (locale-based)", &AllocateLocaleSort);
}

bool zUnregisterLocaleSort(zcSortRegistry* registry)
{
    if (!registry)
        registry = g_pSortRegistry;
    return registry && registry->UnregisterSortPlugin(zGetLocaleSortGUID());
}
