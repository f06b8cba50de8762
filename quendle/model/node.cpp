/*
 * Implements the nodes of a document tree: their children, attribute values and texts. Values sit
 * in one-word slots in room allocated just before the node object, or in a separate block once
 * they outgrow it. Attaching runs CanAttach, LinkChild and OnAttached, and removal runs OnDetached
 * first, which keeps parent links and the document's registration in step. Attribute access finds
 * its slot through SlotFor for reading and WritableSlotFor for writing. Thread-local notes carry a
 * block's size from allocation to constructor and from destructor to deallocation, so those steps
 * must follow each other on one thread.
 */
#include "quendle/model/node.h"
#include "quendle/model/attrdisplay.h"

#include "quendle/base/objectlife.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <unordered_map>
#include <mutex>
#include <stdexcept>

#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/nodepool.h"
#include "quendle/model/nodeutil.h"
#include "quendle/model/textintern.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

// ---------------------------------------------------------------- helpers

namespace zdmodel {

// The returned pointer holds through the next seven calls on the same thread; the eighth reuses
// its slot.
const wchar_t* RotatingBuffer(const std::wstring& s) {
  thread_local std::wstring ring[8];
  thread_local unsigned next = 0;
  std::wstring& slot = ring[next++ % 8];
  slot = s;
  return slot.c_str();
}

}  // namespace zdmodel

using namespace zdmodel;

// The destructor deletes the children but does not touch the parent's child list, so an attached
// node has to be removed from its parent before this call.
void zDeleteTree(zcNode* node) { delete node; }

// ---------------------------------------------------------------- zcAttrValue

namespace {

// A long text held as UTF-8: a byte telling whether the text has a decoded wide form (kept in the
// table below), then the bytes with a closing NUL. Most texts are never read as wide text, so
// the decoded forms live apart and cost the others nothing.
struct UTF8Block {
  // Set after the decoded form is in the table, so a reader that finds 0 can skip the shard's
  // lock.
  std::atomic<uint8_t> bDecoded;
  char aBytes[1];
};

// A wide text of its own: its capacity in characters (the NUL included), then the characters.
struct WideBlock {
  // Kept because the pool wants the allocated size back on freeing, and a caller writing through
  // AllocText may leave a shorter text in the block.
  uint32_t nCapacity;
  wchar_t aText[1];
};
static_assert(offsetof(WideBlock, aText) == 4, "a wide text's header is one 32-bit count");

size_t UTF8BlockBytes(size_t bytes) { return offsetof(UTF8Block, aBytes) + bytes + 1; }
size_t WideBytes(size_t len) { return (len + 1) * sizeof(wchar_t); }
// The capacity already includes the NUL: with a 4-byte wchar_t, a text of 10 characters has
// capacity 11 and takes 4 + 44 = 48 bytes.
size_t WideBlockBytes(size_t capacity) { return offsetof(WideBlock, aText) + capacity * sizeof(wchar_t); }
// Steps back from the characters to the header in front of them. This holds only for a text with
// kOwnBit set; a shared text has no WideBlock around it.
WideBlock* WideBlockOf(const void* text) {
  return reinterpret_cast<WideBlock*>(static_cast<char*>(const_cast<void*>(text)) - offsetof(WideBlock, aText));
}

// True when UTF-8 carries the text unchanged: no surrogate code units and nothing above U+10FFFF
// (zToUTF8 would turn those into U+FFFD, or join a pair of surrogates into one character).
bool UTF8Keeps(const wchar_t* text, size_t len) {
  for (size_t i = 0; i < len; ++i) {
    // Where wchar_t is signed, the cast turns a negative unit into a number far above 0x10FFFF, so
    // the test below rejects it too.
    auto c = (uint32_t)text[i];
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
  }
  return true;
}

// The block has no header. Its size is worked out again from wcslen when it is freed, so the text
// must hold no NUL before its end.
wchar_t* NewWide(const wchar_t* text, size_t len) {
  auto* p = static_cast<wchar_t*>(zdmodel::PoolAlloc(WideBytes(len)));
  wmemcpy(p, text, len);
  p[len] = 0;
  return p;
}

UTF8Block* NewUTF8(const char* bytes, size_t n) {
  auto* b = static_cast<UTF8Block*>(zdmodel::PoolAlloc(UTF8BlockBytes(n)));
  // Pool memory is raw, so the atomic is constructed in place; ReleaseHeld destroys it by hand
  // before giving the block back.
  new (&b->bDecoded) std::atomic<uint8_t>(0);
  std::memcpy(b->aBytes, bytes, n);
  b->aBytes[n] = 0;
  return b;
}

// The decoded wide forms of UTF-8 texts, by block, in shards under locks of their own. A form is
// installed once (readers racing to decode agree on one copy) and goes with its value.
class DecodedTexts {
public:
  // The decoded form of b, decoding and installing it when it has none yet.
  const wchar_t* Get(UTF8Block* b) {
    Shard& s = ShardOf(b);
    {
      std::lock_guard<std::mutex> g(s.mutex);
      auto it = s.map.find(b);
      if (it != s.map.end()) return it->second;
    }
    // Decoding happens outside the lock, so a long text does not hold up readers of other texts in
    // the same shard. The price is that two threads may decode the same text, which the emplace
    // below settles.
    thread_local std::wstring decoded;
    decoded.clear();
    zFromUTF8Append(b->aBytes, decoded);
    wchar_t* fresh = NewWide(decoded.data(), decoded.size());
    std::lock_guard<std::mutex> g(s.mutex);
    auto [it, added] = s.map.emplace(b, fresh);
    // The release store pairs with the acquire loads in Find and Forget: a thread that sees 1 also
    // sees the finished table entry. A reader that lost the race frees its own copy and returns
    // the installed one.
    if (added) b->bDecoded.store(1, std::memory_order_release);
    else zdmodel::PoolFree(fresh, WideBytes(decoded.size()));  // another reader was first
    return it->second;
  }
  // The decoded form of b, or null.
  const wchar_t* Find(const UTF8Block* b) {
    if (!b->bDecoded.load(std::memory_order_acquire)) return nullptr;
    Shard& s = ShardOf(b);
    std::lock_guard<std::mutex> g(s.mutex);
    auto it = s.map.find(b);
    return it == s.map.end() ? nullptr : it->second;
  }
  // Frees b's decoded form, if it has one.
  void Forget(const UTF8Block* b) {
    // Most texts have no decoded form, and this test spares them the lock when their value is
    // released.
    if (!b->bDecoded.load(std::memory_order_acquire)) return;
    Shard& s = ShardOf(b);
    std::lock_guard<std::mutex> g(s.mutex);
    auto it = s.map.find(b);
    if (it == s.map.end()) return;
    // Must give the size NewWide asked for, which it does because the decoded text ends at its
    // first NUL.
    zdmodel::PoolFree(it->second, WideBytes(wcslen(it->second)));
    s.map.erase(it);
  }

private:
  struct Shard {
    std::mutex mutex;
    std::unordered_map<const void*, wchar_t*> map;
  };
  static constexpr size_t kShards = 64;
  // The low four address bits are dropped first, as addresses that are multiples of 16 would
  // otherwise reach only 4 of the 64 shards. For example 0x1230 gives 0x123 = 291, and 291 % 64 =
  // 35.
  Shard& ShardOf(const void* b) { return m_aShards[(reinterpret_cast<uintptr_t>(b) >> 4) % kShards]; }
  Shard m_aShards[kShards];
};

DecodedTexts& Decoded() {
  static auto* table = new DecodedTexts;  // lives until exit: values may be freed by static destructors
  return *table;
}

}  // namespace

// Packs kind, address and ownership bit into the single word without releasing what the value
// held, so the callers clear the value first.
void zcAttrValue::SetPointer(uint8_t kind, const void* p, bool own) {
  auto bits = (uint64_t)reinterpret_cast<uintptr_t>(p);
  if (bits & ~kPointerMask) std::abort();  // an address outside 64-bit Linux user space
  Set(kind, bits | (own ? kOwnBit : 0));
}

// Gives back whatever the word points to, by kind, and leaves the value empty. An owned wide text
// is freed by its capacity; a shared one is handed back with ReleaseText.
void zcAttrValue::ReleaseHeld() {
  void* p = Pointer();
  switch (Kind()) {
    case TEXT:
      if (m_nBits & kOwnBit) zdmodel::PoolFree(WideBlockOf(p), WideBlockBytes(WideBlockOf(p)->nCapacity));
      else zdmodel::ReleaseText(static_cast<const wchar_t*>(p));
      break;
    case ITEMS: delete static_cast<std::vector<int>*>(p); break;
    case UTF8: {
      auto* b = static_cast<UTF8Block*>(p);
      // Has to come before the block is freed: the table is keyed by address, and a later text
      // placed at the same address would otherwise find this one's decoded form.
      Decoded().Forget(b);
      // The length is read while the bytes are still there; it gives the size for PoolFree.
      size_t n = std::strlen(b->aBytes);
      b->bDecoded.~atomic();
      zdmodel::PoolFree(b, UTF8BlockBytes(n));
      break;
    }
    // Numbers and single item IDs live in the word itself, so nothing needs freeing.
    default: break;
  }
  m_nBits = 0;
}

void zcAttrValue::CopyFrom(const zcAttrValue& o) {
  // Copying a value onto itself would otherwise clear the source before it is read.
  if (&o == this) return;
  Clear();
  switch (o.Kind()) {
    case TEXT: {
      const wchar_t* t = o.WideText();
      SetText(t, wcslen(t), o.IsSharedText());  // shared when the source is
      break;
    }
    case UTF8: {
      const char* bytes = static_cast<UTF8Block*>(o.Pointer())->aBytes;
      // The decoded wide form is not copied; the new value decodes its own when it is first read
      // as wide text.
      SetPointer(UTF8, NewUTF8(bytes, std::strlen(bytes)));
      break;
    }
    // Items turns the cleared value into an empty vector of its own, which then receives the
    // source's IDs.
    case ITEMS: Items() = *o.ItemList(); break;
    default: m_nBits = o.m_nBits;
  }
}

// Takes over one count on the shared text that the caller already holds, as CreateDefaultAttrValue
// does through HoldText; ReleaseHeld gives it back. Null just empties the value.
void zcAttrValue::SetSharedText(const wchar_t* shared) {
  Clear();
  if (shared) SetPointer(TEXT, shared);
}

void zcAttrValue::SetText(const wchar_t* text, size_t len, bool bShare) { StoreText(text, len, bShare, nullptr); }

void zcAttrValue::SetTextFor(const zcAttribute* attr, const wchar_t* text, size_t len) {
  StoreText(text, len, zdmodel::ShareTextsOf(attr), attr);
}

void zcAttrValue::SetTextUTF16For(const zcAttribute* attr, std::u16string_view units) {
  StoreTextUTF16(units, zdmodel::ShareTextsOf(attr), attr);
}

// Picks one of three storages: the shared copy if interning yields one, a UTF-8 block if sharing
// is allowed and UTF-8 keeps the text unchanged, or else a wide block of its own. In each case the
// new storage is ready before Clear, so text may point into the value being replaced.
void zcAttrValue::StoreText(const wchar_t* text, size_t len, bool bShare, const zcAttribute* attr) {
  // Short texts are shared with every other value of the same text.
  const wchar_t* shared = !bShare ? nullptr : attr ? zdmodel::InternTextFor(attr, text, len) : zdmodel::InternText(text, len);
  if (shared) {
    Clear();
    SetPointer(TEXT, shared);
    return;
  }
  // The text ends at its first NUL even when len says more; the readers of a stored text measure
  // it with wcslen or strlen, which stop there as well.
  if (text && len) len = wcsnlen(text, len);
  // An empty text is stored as no value at all, which is why IsEmpty can answer false for UTF8
  // without looking.
  if (!text || !len) {
    Clear();
    return;
  }
  if (bShare && UTF8Keeps(text, len)) {
    thread_local std::string utf8;
    zToUTF8(std::wstring_view(text, len), utf8);
    UTF8Block* b = NewUTF8(utf8.data(), utf8.size());
    Clear();
    SetPointer(UTF8, b);
    return;
  }
  // The capacity counts the NUL and must fit 32 bits, so the longest text allowed has UINT32_MAX -
  // 1 characters.
  if (len >= UINT32_MAX) throw std::length_error("attribute text too long");
  auto* w = static_cast<WideBlock*>(zdmodel::PoolAlloc(WideBlockBytes(len + 1)));
  w->nCapacity = (uint32_t)(len + 1);
  wmemcpy(w->aText, text, len);
  w->aText[len] = 0;
  Clear();
  SetPointer(TEXT, w->aText, true);
}

// Gives the value a writable wide buffer of len characters plus a NUL that begins with the old
// text. With len 4, "abcdef" becomes "abcd", and "ab" is followed by NULs. A number or list value
// leaves no text to keep. The old text is copied out first because Clear frees it.
wchar_t* zcAttrValue::AllocText(size_t len) {
  std::wstring keep;
  AppendText(keep);
  keep.resize(len, L'\0');
  if (len >= UINT32_MAX) throw std::length_error("attribute text too long");
  auto* w = static_cast<WideBlock*>(zdmodel::PoolAlloc(WideBlockBytes(len + 1)));
  w->nCapacity = (uint32_t)(len + 1);
  wmemcpy(w->aText, keep.c_str(), len);
  w->aText[len] = 0;
  Clear();
  SetPointer(TEXT, w->aText, true);
  return w->aText;
}

void zcAttrValue::SetTextUTF16(std::u16string_view units, bool bShare) { StoreTextUTF16(units, bShare, nullptr); }

void zcAttrValue::StoreTextUTF16(std::u16string_view units, bool bShare, const zcAttribute* attr) {
  size_t end = units.find(u'\0');
  if (end != std::u16string_view::npos) units = units.substr(0, end);
  // Short texts, the ones that may be interned, are converted on the stack. One wide character per
  // unit is enough room, as a surrogate pair joins into one.
  if (units.size() <= zdmodel::kMaxInternedLength) {
    wchar_t buf[zdmodel::kMaxInternedLength];
    StoreText(buf, zUTF16ToWide(units, buf), bShare, attr);
    return;
  }
  thread_local std::wstring wide;
  // Sized for the worst case first, then cut to the number of characters the conversion wrote.
  wide.resize(units.size());
  wide.resize(zUTF16ToWide(units, wide.data()));
  StoreText(wide.data(), wide.size(), bShare, attr);
}

// Null for a value that is not a text. For UTF-8 the first call decodes and later calls return the
// same copy, so the pointer holds until the value is changed or destroyed.
const wchar_t* zcAttrValue::WideText() const {
  if (Kind() == TEXT) return static_cast<const wchar_t*>(Pointer());
  if (Kind() != UTF8) return nullptr;
  return Decoded().Get(static_cast<UTF8Block*>(Pointer()));
}

void zcAttrValue::AppendText(std::wstring& out) const {
  if (Kind() == TEXT) out += static_cast<const wchar_t*>(Pointer());
  else if (Kind() == UTF8) zFromUTF8Append(static_cast<UTF8Block*>(Pointer())->aBytes, out);
}

// An empty view does not mean an empty text: a text held wide gives one too.
std::string_view zcAttrValue::UTF8Text() const {
  return Kind() == UTF8 ? std::string_view(static_cast<UTF8Block*>(Pointer())->aBytes) : std::string_view();
}

// Counts only what this value alone pays for, so a shared text gives 0.
size_t zcAttrValue::OwnTextBytes() const {
  if (Kind() == TEXT && (m_nBits & kOwnBit)) return WideBlockBytes(WideBlockOf(Pointer())->nCapacity);
  if (Kind() != UTF8) return 0;
  auto* b = static_cast<UTF8Block*>(Pointer());
  size_t n = UTF8BlockBytes(std::strlen(b->aBytes));
  // Find rather than Get, so that measuring does not itself create decoded forms.
  if (const wchar_t* w = Decoded().Find(b)) n += WideBytes(wcslen(w));
  return n;
}

// Turns the value into a list in place. A single item 7 becomes {7}; an item 0, a number or a text
// becomes an empty list, and its old content is lost.
std::vector<int>& zcAttrValue::Items() {
  if (Kind() != ITEMS) {
    // Read before Clear, which wipes the word holding the ID.
    int single = Kind() == ITEM ? Int() : 0;
    Clear();
    auto* items = new std::vector<int>();
    if (single) items->push_back(single);
    SetPointer(ITEMS, items);
  }
  return *ItemList();
}

bool zcAttrValue::IsEmpty() const {
  switch (Kind()) {
    case TEXT: return !*static_cast<const wchar_t*>(Pointer());
    case UTF8: return false;
    // A stored 0 counts as empty for numbers as well as items, so AttributeHasValue answers false
    // for the number 0.
    case INT:
    case ITEM: return Int() == 0;
    case ITEMS: return ItemList()->empty();
    default: return true;
  }
}

// ---------------------------------------------------------------- zcNode basics

namespace {

constexpr size_t kWord = sizeof(zcAttrValue);
// The node keeps its room size in one byte, so a larger request is cut to 255 and the rest has to
// go to a separate block.
constexpr unsigned kMaxRoomWords = 255;

// operator new cannot hand the room's size to the constructor, nor the destructor to operator
// delete: each passes it on through a note of the calling thread, read right away by the other
// (construction follows allocation, and deallocation follows destruction, on the same thread).
struct RoomNote {
  const void* pNode = nullptr;
  unsigned nWords = 0;
  size_t nSize = 0;
};
thread_local RoomNote t_Pending;    // allocated, its constructor not yet run
thread_local RoomNote t_LastBlock;  // the last node block this thread allocated
thread_local RoomNote t_Destroyed;  // the last node this thread destroyed

// Lays the room directly in front of the object. With 3 words of 8 bytes, the block starts 24
// bytes before the address returned, and that offset must be undone when freeing.
void* NewNodeBlock(size_t size, unsigned words) {
  words = std::min(words, kMaxRoomWords);
  char* block = static_cast<char*>(zdmodel::PoolAlloc(words * kWord + size));
  void* p = block + words * kWord;
  // Two notes with different lives: the constructor uses up t_Pending, while t_LastBlock stays for
  // the case where the constructor throws.
  t_Pending = t_LastBlock = {p, words, size};
  return p;
}

// Words and size must equal those given to NewNodeBlock, since both the start of the block and its
// length are worked out from them.
void FreeNodeBlock(void* p, unsigned words, size_t size) {
  zdmodel::PoolFree(static_cast<char*>(p) - words * kWord, words * kWord + size);
}

}  // namespace

zcNode::zcNode() {
  // Only a node that new has just allocated has room; the note is taken so that no later node
  // at the same address (inside another object) mistakes it for its own.
  if (t_Pending.pNode == this) {
    m_nRoom = (uint8_t)t_Pending.nWords;
    t_Pending.pNode = nullptr;
  }
}

// The parent's address shares its word with other bits, and the mask leaves those as they were.
void zcNode::SetParentLink(zcNode* parent) {
  const uint64_t p = reinterpret_cast<uintptr_t>(parent);
  if (p & ~kParentMask) std::abort();  // not a node's address: the word cannot keep it
  m_nLinks = (m_nLinks & ~kParentMask) | p;
}

// A node made by plain new gets one word of room, enough for one value or for the pointer to a
// separate block.
void* zcNode::operator new(size_t size) { return NewNodeBlock(size, 1); }
void* zcNode::operator new(size_t size, zsNodeRoom room) { return NewNodeBlock(size, room.nWords); }

// The node's own fields are gone by now, so the room's size comes from the note that ~zcNode left
// just before.
void zcNode::operator delete(void* p, size_t size) {
  if (!p) return;
  if (t_Destroyed.pNode != p) std::abort();  // not a node block from operator new
  t_Destroyed.pNode = nullptr;
  FreeNodeBlock(p, t_Destroyed.nWords, size);
}

void zcNode::operator delete(void* p, zsNodeRoom) {
  // Reached only when a constructor threw: the block is this thread's newest.
  if (!p) return;
  if (t_LastBlock.pNode != p) std::abort();
  // t_Destroyed is reset as well because, when a derived constructor throws, ~zcNode has already
  // run for the base part and left its note there.
  t_LastBlock.pNode = t_Pending.pNode = t_Destroyed.pNode = nullptr;
  FreeNodeBlock(p, t_LastBlock.nWords, t_LastBlock.nSize);
}

zcNode::~zcNode() {
  if (m_nNodeFlags & NF_SCRIPTED) zNotifyObjectDestroyed(this);
  for (zcNode* c : m_apChildren) {
    // The link is cut first, so that nothing the child's destructor does can climb into this
    // half-destroyed node.
    c->SetParentLink(nullptr);
    delete c;
  }
  FreeValues();
  // Has to be the last statement: deleting the children above wrote their own notes into this same
  // variable.
  t_Destroyed = {this, m_nRoom, 0};  // for operator delete, which runs next
}

namespace {
// The blocks of nodes without room whose values or text are held apart, by node.
struct BlocksApart {
  std::mutex mutex;
  std::unordered_map<const zcNode*, void*> map;
};
BlocksApart& Apart() {
  static auto* table = new BlocksApart;  // lives until exit: nodes may be freed by static destructors
  return *table;
}
}  // namespace

// The lookup for a node without room, which has no word of its own to keep the block's address in.
void* zcNode::SpilledBlockApart() const {
  BlocksApart& a = Apart();
  std::lock_guard<std::mutex> g(a.mutex);
  auto it = a.map.find(this);
  return it == a.map.end() ? nullptr : it->second;
}

// Records where the separate block is: in the first word of the room, or in the table when there
// is no room. Null forgets the block but does not free it, which is left to the caller. The flag
// is cleared last because the erase branch needs to know whether there was an entry.
void zcNode::SetSpilledBlock(void* p) {
  if (p) m_nNodeFlags |= NF_SPILLED;
  if (m_nRoom) {
    if (p) *reinterpret_cast<void**>(Room()) = p;
  } else if (p || (m_nNodeFlags & NF_SPILLED)) {
    BlocksApart& a = Apart();
    std::lock_guard<std::mutex> g(a.mutex);
    if (p) a.map[this] = p;
    else a.map.erase(this);
  }
  if (!p) m_nNodeFlags &= ~NF_SPILLED;
}

size_t zcNode::SpillBytes() const {
  if (!(m_nNodeFlags & NF_SPILLED)) return 0;
  // A text's separate block starts with a 32-bit byte count, which is added to its bytes.
  if (m_nNodeFlags & NF_TEXT) return static_cast<const zcText*>(this)->GetUTF8().size() + sizeof(uint32_t);
  return m_nNumValues * kWord;
}

void zcNode::FreeValues() {
  if (!m_nNumValues) return;
  zcAttrValue* v = Values();
  // The slots were built with placement new, so their destructors run by hand and release the
  // texts and lists they hold.
  for (unsigned i = 0; i < m_nNumValues; ++i) v[i].~zcAttrValue();
  if (m_nNodeFlags & NF_SPILLED) {
    // The block's size depends on m_nNumValues, so the count is reset only after this.
    zdmodel::PoolFree(v, m_nNumValues * kWord);
    SetSpilledBlock(nullptr);
  }
  m_nNumValues = 0;
}

template <class F>
void zcNode::RebuildValues(unsigned n, F oldOf) {
  // The count is kept in 16 bits, so a node holds at most 65535 values.
  if (n > 0xFFFF) n = 0xFFFF;
  if (m_nNodeFlags & NF_TEXT) n = 0;  // the room holds the text
  // The old values move aside (a word each, nothing copied), the storage is renewed, and the
  // kept values move in.
  unsigned old = m_nNumValues;
  if (old == 0) {  // nothing to move aside (a new node taking its type's values)
    // A separate block is needed only when the values exceed the room: with 2 words of room, 3
    // values go to a block of 24 bytes and the room keeps its address.
    void* spill = n > m_nRoom ? zdmodel::PoolAlloc(n * kWord) : nullptr;
    FreeValues();
    if (spill) SetSpilledBlock(spill);
    zcAttrValue* nv = Values();
    for (unsigned i = 0; i < n; ++i) new (&nv[i]) zcAttrValue();
    m_nNumValues = (uint16_t)n;
    return;
  }
  // Up to eight old values are parked on the stack; more need a heap array.
  zcAttrValue few[8];
  std::unique_ptr<zcAttrValue[]> many(old > 8 ? new zcAttrValue[old] : nullptr);
  zcAttrValue* aside = many ? many.get() : few;
  zcAttrValue* ov = Values();
  for (unsigned i = 0; i < old; ++i) aside[i].TakeFrom(ov[i]);
  // The one allocation left comes before the old storage is given up.
  void* spill = n > m_nRoom ? zdmodel::PoolAlloc(n * kWord) : nullptr;  // before anything is freed
  FreeValues();
  if (spill) SetSpilledBlock(spill);
  zcAttrValue* nv = Values();
  for (unsigned i = 0; i < n; ++i) new (&nv[i]) zcAttrValue();
  m_nNumValues = (uint16_t)n;
  for (unsigned i = 0; i < n; ++i) {
    // oldOf names the old slot for each new one; a negative or too large answer leaves the new
    // slot empty. Old values that no new slot claims are released with the parking array.
    int o = oldOf(i);
    if (o >= 0 && (unsigned)o < old) nv[i].TakeFrom(aside[o]);
  }
}

int zcNode::GetClassType() const { return GetElement() ? GetElement()->GetClass() : NODE_NODE; }

// NODE_NODE matches any node; otherwise the class has to be the node's own.
bool zcNode::IsKindOfClass(int cls) const { return cls == NODE_NODE || cls == GetClassType(); }

std::wstring zcNode::GetClassName() { return GetElement() ? L"zcElementNode" : L"zcNode"; }

std::string zcNode::GetName8() { return zToUTF8(GetElementName()); }

std::wstring zcNode::GetElementName() { return GetElement() ? GetElement()->GetName() : L""; }

bool zcNode::IsSpecialType(const std::vector<zcAttributeDesc>& descs) const {
  if (!GetElement()) return false;
  // Only the element ID of each description is compared.
  moID e = GetElement()->GetID();
  for (const zcAttributeDesc& d : descs)
    if (d.elemID == e) return true;
  return false;
}

zcDTD* zcNode::GetDTD() {
  // Asking the element first lets a node outside any document find its structure definition.
  if (GetElement() && GetElement()->GetDTD()) return GetElement()->GetDTD();
  zcDocument* d = FindDocument();
  return d ? d->GetDTD() : nullptr;
}

moID zcNode::GetElementTypeID() const { return GetElement() ? GetElement()->GetID() : 0; }

void zcNode::SetElement(zcElement* elem, bool bCreateDefaults) {
  SetElementTag(elem ? elem->GetNodeTag() : 0);
  // Values kept from before are emptied; those the resize adds are empty already.
  const unsigned kept = m_nNumValues;
  ResizeValues(elem ? elem->GetNumAttributes() : 0);
  for (unsigned i = 0; i < std::min(kept, (unsigned)m_nNumValues); ++i) Values()[i].Clear();
  // Not loading, so a creation-date attribute is stamped with the current time.
  if (bCreateDefaults) CreateDefaults(false);
}

void zcNode::ResizeValues(unsigned n) {
  if (n == m_nNumValues) return;
  RebuildValues(n, [](unsigned i) { return (int)i; });
}

void zcNode::CreateDefaults(bool bLoading) {
  zcElement* const elem = GetElement();
  if (!elem) return;
  for (unsigned i = 0; i < m_nNumValues; ++i) {
    zcAttribute* a = elem->GetAttribute(i);
    if (!a) continue;
    // Most types have no default to put in: their values are only emptied, without the call.
    const zeDefaultType def = a->GetDefaultType();
    // While loading, a creation-date attribute stays empty, so a stamp absent from stored data is
    // not replaced by the current time.
    if ((def == ATTRDEF_DATECREATED && !bLoading) || ((def == ATTRDEF_VALUE || def == ATTRDEF_REQUIRED) && *a->GetDefault()))
      CreateDefaultAttrValue((int)i, a->GetType(), def, a->GetDefault(), bLoading);
    else
      Values()[i].Clear();
  }
}

zcDocument* zcNode::FindDocument() const { return zGetNodeDoc(this); }

void zcNode::SetID(moID id) {
  moID old = m_nID;
  m_nID = id;
  if (old == id) return;
  // The new ID is already in place and the old one is passed along, so the document learns both.
  if (zcDocument* d = FindDocument()) d->NodeIDChanged(this, old);
}

zcNode* zcNode::GetPrevious() {
  if (!GetParent()) return nullptr;
  int i = GetParent()->FindIndex(this);
  return i > 0 ? GetParent()->m_apChildren[i - 1] : nullptr;
}

zcNode* zcNode::GetNext() {
  if (!GetParent()) return nullptr;
  int i = GetParent()->FindIndex(this);
  return i >= 0 && i + 1 < (int)GetParent()->m_apChildren.size() ? GetParent()->m_apChildren[i + 1] : nullptr;
}

// Tries a guessed position before searching the whole list. The guess is checked against the
// array, so a wrong one costs time but not correctness. A parent that does not list the child
// gives -1.
int zcNode::FindIndex(const zcNode* child) const {
  if (!child || child->GetParent() != this) return -1;
  int guess = GuessChildIndex(child);
  if (guess >= 0 && guess < (int)m_apChildren.size() && m_apChildren[guess] == child) return guess;
  auto it = std::find(m_apChildren.begin(), m_apChildren.end(), child);
  return it == m_apChildren.end() ? -1 : (int)(it - m_apChildren.begin());
}

int zcNode::FindOurIndex() const { return GetParent() ? GetParent()->FindIndex(this) : -1; }

// Counts the earlier siblings with the same element and class: among children A, B, A, the second
// A gets 1.
int zcNode::FindOurIndexOfSameType() const {
  if (!GetParent()) return -1;
  int n = 0;
  for (zcNode* c : GetParent()->m_apChildren) {
    if (c == this) return n;
    if (c->GetElement() == GetElement() && c->GetClassType() == GetClassType()) ++n;
  }
  return -1;
}

// Matches the children in order against the first numRelations child relations and returns the
// index of the first child that does not fit, or the number of children when all fit. With
// relations A once, then B many, the children A, B, B, A give 3. A relation that no child uses is
// passed over without complaint.
int zcNode::FindChildElementInChildNodes(int numRelations) {
  if (!GetElement()) return 0;
  int rel = 0, used = 0;
  int nRel = std::min<int>(numRelations, (int)GetElement()->GetNumChildren());
  int i = 0;
  for (; i < (int)m_apChildren.size(); ++i) {
    zcNode* c = m_apChildren[i];
    if (!c->GetElement()) continue;  // text between elements does not break the sequence
    bool placed = false;
    while (rel < nRel) {
      zcChildRelation r = GetElement()->GetChild((unsigned)rel);
      bool many = r.eConstraint == CHILD_ZEROORMORE || r.eConstraint == CHILD_ONEORMORE;
      // A relation that does not repeat is used up by its first child; a second child of that type
      // has to match a later relation.
      if (r.pElement == c->GetElement() && (many || used == 0)) {
        ++used;
        placed = true;
        break;
      }
      // Moves on to the next relation for good: earlier ones are not tried again for later
      // children.
      ++rel;
      used = 0;
    }
    if (!placed) return i;
  }
  return i;
}

// ---------------------------------------------------------------- children by kind

namespace {
struct Pred {
  enum { ELEM, CTYPE, CKIND, ANY, SPECIAL } kind;
  moID elem = 0;
  int cls = 0;
  // Borrowed, so the vector must outlive the predicate; it must be set for SPECIAL.
  const std::vector<zcAttributeDesc>* descs = nullptr;
  bool operator()(zcNode* n) const {
    switch (kind) {
      case ELEM: return n->GetElement() && n->GetElementTypeID() == elem;
      case CTYPE: return n->GetClassType() == cls;
      case CKIND: return n->IsKindOfClass(cls);
      case SPECIAL: return n->IsSpecialType(*descs);
      default: return true;
    }
  }
};
Pred ByElem(moID e) { Pred p{Pred::ELEM}; p.elem = e; return p; }
Pred ByType(int c) { Pred p{Pred::CTYPE}; p.cls = c; return p; }
Pred ByKind(int c) { Pred p{Pred::CKIND}; p.cls = c; return p; }
Pred Any() { return Pred{Pred::ANY}; }

int CountChildren(const zcChildArray& v, const Pred& p) {
  int n = 0;
  for (zcNode* c : v)
    if (p(c)) ++n;
  return n;
}
zcNode* NthChild(const zcChildArray& v, const Pred& p, int n) {
  if (n < 0) return nullptr;
  // Because of the short circuit, n drops only on a match: n = 1 lets the first match pass and
  // returns the second.
  for (zcNode* c : v)
    if (p(c) && n-- == 0) return c;
  return nullptr;
}

// Pre-order walk below root (root excluded); stops when f returns false.
template <class F>
bool Walk(const zcNode* root, F&& f) {
  // Children are pushed in reverse so that they are popped in document order. For a root with A
  // (holding a1) and B, the stack is B, A, and the visits are A, a1, B.
  std::vector<zcNode*> stack(root->GetChildren().rbegin(), root->GetChildren().rend());
  while (!stack.empty()) {
    zcNode* n = stack.back();
    stack.pop_back();
    // f runs before the children of n are read, and further nodes wait on the stack, so f must not
    // delete n or any node still to come.
    if (!f(n)) return false;
    const auto& ch = n->GetChildren();
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
  }
  return true;
}

int CountDesc(const zcNode* root, const Pred& p) {
  int n = 0;
  Walk(root, [&](zcNode* c) { if (p(c)) ++n; return true; });
  return n;
}
zcNode* NthDesc(const zcNode* root, const Pred& p, int n) {
  zcNode* found = nullptr;
  if (n < 0) return nullptr;
  Walk(root, [&](zcNode* c) {
    if (p(c) && n-- == 0) { found = c; return false; }
    return true;
  });
  return found;
}
void CollectDesc(const zcNode* root, const Pred& p, std::vector<zcNode*>& out) {
  Walk(root, [&](zcNode* c) { if (p(c)) out.push_back(c); return true; });
}
}  // namespace

int zcNode::GetNumChildrenOfElementType(moID e) { return CountChildren(m_apChildren, ByElem(e)); }
int zcNode::GetNumChildrenOfClassType(int c) { return CountChildren(m_apChildren, ByType(c)); }
int zcNode::GetNumChildrenOfClassKind(int c) { return CountChildren(m_apChildren, ByKind(c)); }
// Asks for match number 0, so the scan ends at the first hit instead of counting all.
bool zcNode::HaveChildrenOfElementType(moID e) const { return NthChild(m_apChildren, ByElem(e), 0) != nullptr; }
bool zcNode::HaveChildrenOfClassType(int c) const { return NthChild(m_apChildren, ByType(c), 0) != nullptr; }
bool zcNode::HaveChildrenOfClassKind(int c) const { return NthChild(m_apChildren, ByKind(c), 0) != nullptr; }
zcNode* zcNode::GetNthChildOfElementType(moID e, int n) { return NthChild(m_apChildren, ByElem(e), n); }
zcNode* zcNode::GetNthChildOfClassType(int c, int n) { return NthChild(m_apChildren, ByType(c), n); }
zcNode* zcNode::GetNthChildOfClassKind(int c, int n) { return NthChild(m_apChildren, ByKind(c), n); }

int zcNode::GetNumDescendants() { return CountDesc(this, Any()); }
int zcNode::GetNumDescendantsOfElementType(moID e) { return CountDesc(this, ByElem(e)); }
int zcNode::GetNumDescendantsOfClassType(int c) { return CountDesc(this, ByType(c)); }
int zcNode::GetNumDescendantsOfClassKind(int c) { return CountDesc(this, ByKind(c)); }
bool zcNode::HasDescendantsOfElementType(moID e) { return NthDesc(this, ByElem(e), 0) != nullptr; }
bool zcNode::HasDescendantsOfClassType(int c) { return NthDesc(this, ByType(c), 0) != nullptr; }
bool zcNode::HasDescendantsOfClassKind(int c) { return NthDesc(this, ByKind(c), 0) != nullptr; }
zcNode* zcNode::GetNthDescendant(int n) { return NthDesc(this, Any(), n); }
zcNode* zcNode::GetNthDescendantOfElementType(moID e, int n) { return NthDesc(this, ByElem(e), n); }
zcNode* zcNode::GetNthDescendantOfClassType(int c, int n) { return NthDesc(this, ByType(c), n); }
zcNode* zcNode::GetNthDescendantOfClassKind(int c, int n) { return NthDesc(this, ByKind(c), n); }
zcNode* zcNode::GetNthDescendantOfSpecialType(const std::vector<zcAttributeDesc>& d, int n) {
  Pred p{Pred::SPECIAL};
  p.descs = &d;
  return NthDesc(this, p, n);
}

bool zcNode::IsDescendantOf(const zcNode* ancestor) const {
  if (!ancestor) return false;
  for (const zcNode* p = GetParent(); p; p = p->GetParent())
    if (p == ancestor) return true;
  return false;
}

bool zcNode::FindDescendant(const zcNode* node) const { return node && node->IsDescendantOf(this); }

zcNode* zcNode::FindDescendantByID(moID id) {
  if (id == 0) return nullptr;
  // Inside a document its lookup by ID is used and the result is then checked to lie below this
  // node. A tree without a document is walked instead.
  if (zcDocument* d = FindDocument()) {
    zcNode* n = d->FindNodeByID(id);
    return n && n->IsDescendantOf(this) ? n : nullptr;
  }
  return NthDesc(this, Any(), 0) ? [&]() -> zcNode* {
    zcNode* found = nullptr;
    Walk(this, [&](zcNode* c) { if (c->m_nID == id) { found = c; return false; } return true; });
    return found;
  }() : nullptr;
}

zcNode* zcNode::FindDescendantByMemoryAddress(intptr_t address) {
  zcNode* found = nullptr;
  Walk(this, [&](zcNode* c) {
    // The address is only compared with the nodes met, not read through, so it need not point to a
    // live node.
    if ((intptr_t)c == address) { found = c; return false; }
    return true;
  });
  return found;
}

void zcNode::FindDescendantsOfElementType(moID e, std::vector<zcNode*>& out) { CollectDesc(this, ByElem(e), out); }
void zcNode::FindDescendantsOfClassType(int c, std::vector<zcNode*>& out) { CollectDesc(this, ByType(c), out); }
void zcNode::FindDescendantsOfClassKind(int c, std::vector<zcNode*>& out) { CollectDesc(this, ByKind(c), out); }
void zcNode::GetAllDescendants(std::vector<zcNode*>& out) {
  // The node itself comes first, unlike in GetNumDescendants, which leaves it out.
  out.push_back(this);
  CollectDesc(this, Any(), out);
}

// Visits this node, then everything below it in document order. False from the callback stops the
// walk and is returned; a null callback counts as success.
bool zcNode::ForAllNodes(bool (*cb)(zcNode*, void*), void* ctx) {
  if (!cb) return true;
  if (!cb(this, ctx)) return false;
  return Walk(this, [&](zcNode* c) { return cb(c, ctx); });
}

// ---------------------------------------------------------------- tree edits

bool zcNode::SetOutsideParent(zcNode* parent) {
  // Sets a parent link without entering the node in that parent's child list. It is refused for a
  // document root and for a node its parent does list. As CanAttach rejects any node with a
  // parent, such a link must be set back to null before the node can be attached.
  if ((GetParent() && GetParent()->FindIndex(this) >= 0) || (m_nNodeFlags & NF_DOCROOT)) return false;
  SetParentLink(parent);
  return true;
}

// The gate for adding nodes: one parent at most, no document roots, no cycles. InsertChild,
// AddChildOrdered and ReplaceChild all ask it before changing anything.
bool zcNode::CanAttach(const zcNode* child) const {
  if (!child || child == this) return false;
  if (child->GetParent() || (child->m_nNodeFlags & NF_DOCROOT)) {
    moLog("Refused to attach a node that already has a parent or is a document root");
    return false;
  }
  // Only a node with children can be an ancestor of this one: a new leaf needs no walk.
  if (!child->m_apChildren.empty() && IsDescendantOf(child)) {
    moLog("Refused to attach a node below its own descendant");
    return false;
  }
  return true;
}

// Makes no checks of its own, so CanAttach must have passed. An index out of range means the end,
// so -1 with three children links at 3, and the actual position is returned.
int zcNode::LinkChild(int index, zcNode* child) {
  if (index < 0 || index > (int)m_apChildren.size()) index = (int)m_apChildren.size();
  m_apChildren.insert(m_apChildren.begin() + index, child);
  child->SetParentLink(this);
  return index;
}

// Runs after linking, when the child can already be reached from the document; the subtree is
// registered before ChildAdded is called.
void zcNode::OnAttached(zcNode* child, int index) {
  if (zcDocument* d = FindDocument()) d->RegisterSubtree(child);
  ChildAdded(child, index);
}

// Called while the child is still linked, so its parent and position can still be looked up.
void zcNode::OnDetached(zcNode* child) {
  if (zcDocument* d = FindDocument()) d->UnregisterSubtree(child);
  ChildRemoved(child);
}

void zcNode::AddChildLast(zcNode* child) { InsertChild((int)m_apChildren.size(), child); }

void zcNode::InsertChild(int index, zcNode* child) {
  if (!CanAttach(child)) return;
  OnAttached(child, LinkChild(index, child));
}

// Inserts by the order in which the element type names its children. With A, B, C as that order
// and the children A, C, a new B passes C and lands at 1. A child the type does not name goes
// last; a refused child gives -1.
int zcNode::AddChildOrdered(zcNode* child) {
  if (!CanAttach(child)) return -1;
  int pos = (int)m_apChildren.size();
  if (GetElement() && child->GetElement()) {
    int rank = GetElement()->GetChildIndexByID(child->GetElementTypeID());
    if (rank >= 0) {
      // After the last child whose rank is not later than the new child's, searched from the end:
      // most children arrive in order, so the search usually stops at the last one.
      while (pos > 0) {
        zcNode* c = m_apChildren[pos - 1];
        int r = c->GetElement() ? GetElement()->GetChildIndexByID(c->GetElementTypeID()) : -1;
        // An existing child without a rank, such as one without an element, stops the search, so
        // the new child is not moved in front of it.
        if (r < 0 || r <= rank) break;
        --pos;
      }
    }
  }
  OnAttached(child, LinkChild(pos, child));
  return pos;
}

void zcNode::SetChildAt(int index, zcNode* child) {
  if (index < 0 || index >= (int)m_apChildren.size()) return;
  ReplaceChild(m_apChildren[index], child);
}

void zcNode::ReplaceChild(zcNode* oldChild, zcNode* newChild) {
  int i = FindIndex(oldChild);
  // The new child is checked before the old one is taken out, so a refusal leaves the tree as it
  // was.
  if (i < 0 || oldChild == newChild || !CanAttach(newChild)) return;
  // The old child is only detached, not deleted, and belongs to the caller from here on.
  RemoveChildByIndex((unsigned)i);
  OnAttached(newChild, LinkChild(i, newChild));
}

bool zcNode::MoveChild(int from, int to) {
  int n = (int)m_apChildren.size();
  if (from < 0 || to < 0 || from >= n || to >= n) return false;
  if (from == to) return true;
  zcNode* c = m_apChildren[from];
  m_apChildren.erase(m_apChildren.begin() + from);
  // The target counts positions after the removal: moving 0 to 2 in A, B, C gives B, C, A.
  m_apChildren.insert(m_apChildren.begin() + to, c);
  ChildrenReordered();
  return true;
}

void zcNode::MoveNode(zcNode* newParent) {
  // Tested before the node leaves its old parent; a move below itself would otherwise cut the
  // subtree off.
  if (!newParent || newParent == GetParent() || newParent == this || newParent->IsDescendantOf(this)) return;
  if (GetParent()) GetParent()->RemoveChild(this);
  newParent->AddChildLast(this);
}

// Returns the new index, or -1 when the node is first already or has no parent listing it.
int zcNode::MoveNodeUp() {
  int i = FindOurIndex();
  if (i <= 0) return -1;
  GetParent()->MoveChild(i, i - 1);
  return i - 1;
}

int zcNode::MoveNodeDown() {
  int i = FindOurIndex();
  if (i < 0 || i + 1 >= GetParent()->GetNumChildren()) return -1;
  GetParent()->MoveChild(i, i + 1);
  return i + 1;
}

// Jumps over siblings of other element types to the place of the nearest earlier one of the same
// type: in A1, B, A2, moving A2 gives A2, A1, B.
int zcNode::MoveUpRel() {
  int i = FindOurIndex();
  if (i <= 0) return -1;
  for (int j = i - 1; j >= 0; --j)
    if (GetParent()->m_apChildren[j]->GetElement() == GetElement()) {
      GetParent()->MoveChild(i, j);
      return j;
    }
  return -1;
}

// The mirror of MoveUpRel: in A1, B, A2, moving A1 gives B, A2, A1.
int zcNode::MoveDownRel() {
  int i = FindOurIndex();
  if (i < 0) return -1;
  for (int j = i + 1; j < GetParent()->GetNumChildren(); ++j)
    if (GetParent()->m_apChildren[j]->GetElement() == GetElement()) {
      GetParent()->MoveChild(i, j);
      return j;
    }
  return -1;
}

void zcNode::SwopChildren(int a, int b) {
  int n = (int)m_apChildren.size();
  if (a < 0 || b < 0 || a >= n || b >= n || a == b) return;
  std::swap(m_apChildren[a], m_apChildren[b]);
  ChildrenReordered();
}

void zcNode::ReorderChildren() {
  if (!GetElement()) return;
  auto rank = [&](zcNode* c) {
    int r = c->GetElement() ? GetElement()->GetChildIndexByID(c->GetElementTypeID()) : -1;
    return r < 0 ? INT_MAX : r;
  };
  // A stable sort, so children of one type keep their order among themselves. Children the element
  // type does not name have rank INT_MAX and collect at the end.
  std::stable_sort(m_apChildren.begin(), m_apChildren.end(), [&](zcNode* a, zcNode* b) { return rank(a) < rank(b); });
  ChildrenReordered();
}

void zcNode::RemoveChild(zcNode* child) {
  int i = FindIndex(child);
  if (i >= 0) RemoveChildByIndex((unsigned)i);
}

void zcNode::RemoveNode() {
  if (GetParent()) GetParent()->RemoveChild(this);
}

// Detaches without deleting, so the caller then owns the node. OnDetached comes first, while the
// node still has its parent and place.
void zcNode::RemoveChildByIndex(unsigned index) {
  if (index >= m_apChildren.size()) return;
  zcNode* c = m_apChildren[index];
  OnDetached(c);
  m_apChildren.erase(m_apChildren.begin() + index);
  c->SetParentLink(nullptr);
}

void zcNode::DeleteAllChildren() {
  // Takes the last child each time, so nothing has to shift. Each child is removed properly before
  // the delete because the destructor does not unregister it from the document.
  while (!m_apChildren.empty()) {
    zcNode* c = m_apChildren.back();
    RemoveChildByIndex((unsigned)m_apChildren.size() - 1);
    delete c;
  }
}

// ---------------------------------------------------------------- attribute values

zcAttribute* zcNode::GetAttributeDescriptor(int index) const {
  return GetElement() && index >= 0 ? GetElement()->GetAttribute((unsigned)index) : nullptr;
}

int zcNode::GetAttributeIndexByID(moID id) const {
  if (!GetElement()) return -1;
  int i = GetElement()->FindAttributeIndexByID(id);
  // A node can have fewer values than its element type has attributes; an attribute without a slot
  // here gives -1 as well.
  return i < (int)m_nNumValues ? i : -1;
}

namespace {
// The node's value of attr; null for an attribute of another element type or without a value.
const zcAttrValue* ValueSlot(const zcNode* node, const zcAttribute* attr) {
  const zcElement* elem = node ? node->GetElement() : nullptr;
  if (!attr || !elem || attr->GetOwnerElement() != elem) return nullptr;
  const int i = attr->GetAttributeIndex();
  // The attribute's own index is trusted only if the element really has that attribute there and
  // the node has a slot for it.
  if (i < 0 || i >= (int)node->GetNumAttributes() || elem->GetAttribute((unsigned)i) != attr) return nullptr;
  return node->GetValueSlot((unsigned)i);
}
}  // namespace

zcAttrValue* zcNode::SlotFor(const zcAttribute* attr) const { return const_cast<zcAttrValue*>(ValueSlot(this, attr)); }

// Like SlotFor, but when the element type has gained attributes since the node was made, it adds
// the missing slots and fills in their defaults. A node with 2 values whose type has 4 attributes
// gets slots 2 and 3. Growing may move the slots, so a slot pointer taken earlier no longer holds.
zcAttrValue* zcNode::WritableSlotFor(const zcAttribute* attr) {
  if (zcAttrValue* v = SlotFor(attr)) return v;
  if (!attr || !GetElement() || attr->GetOwnerElement() != GetElement() || (m_nNodeFlags & NF_TEXT)) return nullptr;
  const int i = attr->GetAttributeIndex();
  if (i < (int)m_nNumValues || GetElement()->GetAttribute((unsigned)i) != attr) return nullptr;
  const unsigned old = m_nNumValues;
  ResizeValues(GetElement()->GetNumAttributes());
  for (unsigned k = old; k < m_nNumValues; ++k)
    if (zcAttribute* a = GetElement()->GetAttribute(k))
      CreateDefaultAttrValue((int)k, a->GetType(), a->GetDefaultType(), a->GetDefault(), false);
  return SlotFor(attr);
}

namespace {
void AppendItemsText(std::wstring& out, const zcAttribute* attr, const std::vector<int>& ids, std::wstring_view sep,
                     bool raw) {
  zcAttrList* list = attr->GetList();
  bool first = true;
  for (int id : ids) {
    // The separator is added even if the ID after it has no text: the IDs 3 and 9, with 9 unknown
    // to the list, give the text of 3 followed by a bare separator.
    if (!first) out += sep;
    first = false;
    if (raw) out += std::to_wstring(id);
    else if (const wchar_t* t = list ? list->GetTextFromID(id) : nullptr) out += t;
  }
}

// The value as text appended to out: raw gives list item IDs, otherwise item texts.
void AppendValueText(std::wstring& out, const zcAttribute* attr, const zcAttrValue& v, std::wstring_view sep, bool raw) {
  switch (v.Kind()) {
    case zcAttrValue::TEXT:
    case zcAttrValue::UTF8: v.AppendText(out); return;
    case zcAttrValue::INT: out += std::to_wstring(v.Int()); return;
    case zcAttrValue::ITEM:
      if (raw) out += std::to_wstring(v.Int());
      else if (v.Int()) AppendItemsText(out, attr, {v.Int()}, sep, false);
      return;
    case zcAttrValue::ITEMS: AppendItemsText(out, attr, *v.ItemList(), sep, raw); return;
    default:
      // In raw form a list attribute without a value reads as 0, the ID for no item; an empty
      // ITEMS vector gives an empty text instead.
      if (raw && attr->IsListType()) out += L'0';
      return;
  }
}

std::wstring ValueText(const zcAttribute* attr, const zcAttrValue& v, std::wstring_view sep, bool raw) {
  std::wstring out;
  AppendValueText(out, attr, v, sep, raw);
  return out;
}
}  // namespace

// The returned pointer has one of several owners: the stored text itself, the list's item text, or
// the per-thread ring for numbers and multiple lists. Copy it before changing the value or making
// many more calls.
const wchar_t* zcNode::GetAttributeS(const zcAttribute* attr) const {
  const zcAttrValue* v = SlotFor(attr);
  if (!v) return L"";
  if (v->IsText()) return v->WideText();
  if (v->Kind() == zcAttrValue::EMPTY) return L"";
  if (v->Kind() == zcAttrValue::ITEM && attr->GetList()) {
    const wchar_t* t = attr->GetList()->GetTextFromID(v->Int());
    return t ? t : L"";
  }
  return RotatingBuffer(ValueText(attr, *v, L",", false));
}

const wchar_t* zcNode::GetAttributeSByID(moID id) const {
  int i = GetAttributeIndexByID(id);
  return i < 0 ? L"" : GetAttributeS(GetElement()->GetAttribute((unsigned)i));
}

const wchar_t* zcNode::GetAttributeSByIndex(unsigned index) const { return GetAttributeS(GetAttributeDescriptor((int)index)); }

const wchar_t* zcNode::GetAttributeSByName(const wchar_t* name) const {
  return GetElement() ? GetAttributeS(GetElement()->FindAttributeByName(name)) : L"";
}

int zcNode::GetAttributeI(const zcAttribute* attr) const {
  const zcAttrValue* v = SlotFor(attr);
  if (!v) return 0;
  switch (v->Kind()) {
    case zcAttrValue::INT:
    case zcAttrValue::ITEM: return v->Int();
    // A multiple list answers with its first item.
    case zcAttrValue::ITEMS: return v->ItemList()->empty() ? 0 : (*v->ItemList())[0];
    case zcAttrValue::TEXT:
    case zcAttrValue::UTF8: {
      // Decodes into a local string rather than through WideText, so no decoded form is kept just
      // for reading a number. A text that is not a number gives 0.
      std::wstring text;
      v->AppendText(text);
      int32_t n = 0;
      return zParseInt32(text, n) ? n : 0;
    }
    default: return 0;
  }
}

int zcNode::GetAttributeIByID(moID id) const {
  int i = GetAttributeIndexByID(id);
  return i < 0 ? 0 : GetAttributeI(GetElement()->GetAttribute((unsigned)i));
}

int zcNode::GetAttributeIByIndex(unsigned index) const { return GetAttributeI(GetAttributeDescriptor((int)index)); }

std::wstring zcNode::GetAttributeLuaStrValue(const zcAttribute* attr) const { return GetAttributeDeprecatedAsString(attr, L","); }

std::wstring zcNode::GetAttributeDisplayAsString(const zcAttribute* attr, const wchar_t* sep) const {
  std::wstring out;
  zAppendAttributeDisplay(out, this, attr, sep);
  return out;
}

void zAppendAttributeDisplay(std::wstring& out, const zcNode* node, const zcAttribute* attr, const wchar_t* sep) {
  const zcAttrValue* v = ValueSlot(node, attr);
  if (!v) return;
  // A fixed attribute is shown by its default as long as the node stores nothing for it; a stored
  // 0 counts as nothing too.
  if (attr->GetDefaultType() == ATTRDEF_FIXED && v->IsEmpty()) {
    if (const wchar_t* fixed = attr->GetDefault()) out += fixed;
    return;
  }
  AppendValueText(out, attr, *v, sep ? sep : L",", false);
}

std::wstring zcNode::GetAttributeDisplayAsStringByIndex(unsigned index, const wchar_t* sep) const {
  return GetAttributeDisplayAsString(GetAttributeDescriptor((int)index), sep);
}

std::wstring zcNode::GetAttributeRawAsString(const zcAttribute* attr, const wchar_t* sep) const {
  const zcAttrValue* v = SlotFor(attr);
  return v ? ValueText(attr, *v, sep ? sep : L",", true) : L"";
}

std::wstring zcNode::GetAttributeDeprecatedAsString(const zcAttribute* attr, const wchar_t* sep) const {
  const zcAttrValue* v = SlotFor(attr);
  return v ? ValueText(attr, *v, sep ? sep : L",", false) : L"";
}

std::wstring zcNode::GetAttributeDeprecatedAsStringByIndex(unsigned index, const wchar_t* sep) const {
  return GetAttributeDeprecatedAsString(GetAttributeDescriptor((int)index), sep);
}

bool zcNode::AttributeHasValue(const zcAttribute* attr) const {
  const zcAttrValue* v = SlotFor(attr);
  return v && !v->IsEmpty();
}

void zcNode::SetAttributeS(const zcAttribute* attr, const wchar_t* text) {
  zcAttrValue* v = WritableSlotFor(attr);
  if (!v) return;
  if (!text) text = L"";
  switch (attr->GetType()) {
    case ATTR_NDATA:
    case ATTR_LIST:
    case ATTR_LISTN:
    case ATTR_LISTNS: break;
    // StoreText reads the text before it clears the value, so handing in the attribute's own text
    // works.
    default: v->SetTextFor(attr, text, wcslen(text)); return;  // plain text: no copy on the way
  }
  // Copied because text may point into this attribute's present value, which the branches below
  // can clear.
  std::wstring t = text;
  switch (attr->GetType()) {
    case ATTR_NDATA: {
      int32_t n = 0;
      if (t.empty()) v->Clear();
      else if (zParseInt32(t, n)) v->SetInt(n);
      else v->SetText(t.c_str(), t.size());  // keeps what it cannot read as a number
      break;
    }
    case ATTR_LIST:
    case ATTR_LISTN:
    // Item texts the list does not know are dropped, as bCreate is false.
    case ATTR_LISTNS: SetAttributeDeprecatedByString(attr, t.c_str(), false, L","); break;
    default: v->SetText(t.c_str(), t.size());
  }
}

bool zcNode::SetAttributeSByID(moID id, const wchar_t* text) {
  int i = GetAttributeIndexByID(id);
  if (i < 0) return false;
  SetAttributeS(GetElement()->GetAttribute((unsigned)i), text);
  return true;
}

void zcNode::SetAttributeI(const zcAttribute* attr, int value) {
  zcAttrValue* v = WritableSlotFor(attr);
  if (!v) return;
  switch (attr->GetType()) {
    case ATTR_NDATA: v->SetInt(value); break;
    case ATTR_LIST: v->SetItem(value); break;
    case ATTR_LISTN:
    // Zero means no item, so it gives an empty list rather than a list holding 0.
    case ATTR_LISTNS: v->Items().assign(value ? 1 : 0, value); break;
    default: {
      std::wstring s = std::to_wstring(value);
      v->SetText(s.c_str(), s.size());
    }
  }
}

bool zcNode::SetAttributeIByID(moID id, int value) {
  int i = GetAttributeIndexByID(id);
  if (i < 0) return false;
  SetAttributeI(GetElement()->GetAttribute((unsigned)i), value);
  return true;
}

namespace {
void SortByList(const zcAttribute* attr, std::vector<int>& ids) {
  zcAttrList* list = attr->GetList();
  // Only ATTR_LISTNS keeps its items in list order; ATTR_LISTN keeps them in the order they were
  // given.
  if (!list || attr->GetType() != ATTR_LISTNS) return;
  std::stable_sort(ids.begin(), ids.end(), [list](int a, int b) {
    int ia = list->GetIndexFromID(a), ib = list->GetIndexFromID(b);
    return (unsigned)ia < (unsigned)ib;  // unknown IDs (-1) go last
  });
}

bool SetListByTexts(zcNode* node, const zcAttribute* attr, zcAttrValue* v, const std::wstring& text, bool bCreate,
                    const std::wstring& sep) {
  // Looks up each text in the attribute's list and stores the IDs found. Unknown texts are added
  // to the list when bCreate is set, or else skipped with a false result. The value is replaced in
  // either case, so false means stored in part or emptied, not left unchanged.
  zcAttrList* list = attr->GetList();
  std::vector<int> ids;
  bool ok = true;
  // A single-choice attribute takes the whole text as one item name, so a name containing the
  // separator is found there.
  std::vector<std::wstring> parts = attr->IsMultiList() ? zStrSplit(text, sep) : std::vector<std::wstring>{text};
  for (std::wstring p : parts) {
    if (attr->IsMultiList()) p = zStrTrimmed(p);
    if (p.empty()) continue;
    unsigned id = list ? list->FindByText(p.c_str()) : 0;
    if (!id && list && list->GetIndexFromID(0) >= 0 && p == list->GetTextFromID(0)) id = 0;
    if (!id && bCreate && list) {
      zcDTD* dtd = node->GetDTD();
      // Without a structure definition the new ID starts at the item count plus one, and in both
      // cases the loop below steps past IDs in use: with 3 items and ID 4 taken, the new item gets
      // 5.
      id = dtd ? dtd->AssignListID() : list->GetNumItems() + 1;
      while (list->GetIndexFromID((int)id) >= 0) ++id;
      list->AddListItem((int)id, p.c_str());
    }
    if (!id) {
      ok = false;
      continue;
    }
    // A repeated text is stored once, at its first position.
    if (std::find(ids.begin(), ids.end(), (int)id) == ids.end()) ids.push_back((int)id);
  }
  if (attr->IsMultiList()) {
    // Sorting has to precede the assignment, which copies the IDs into the value.
    SortByList(attr, ids);
    v->Items() = ids;
  } else if (ids.empty()) v->Clear();
  else v->SetItem(ids[0]);
  return ok;
}
}  // namespace

bool zcNode::SetAttributeDisplayByString(const zcAttribute* attr, const wchar_t* text, bool bCreate, const std::wstring& sep) {
  return SetAttributeDeprecatedByString(attr, text, bCreate, sep);
}

bool zcNode::SetAttributeDeprecatedByString(const zcAttribute* attr, const wchar_t* text, bool bCreate,
                                            const std::wstring& sep) {
  zcAttrValue* v = WritableSlotFor(attr);
  if (!v) return false;
  std::wstring t = text ? text : L"";
  // An empty separator falls back to a comma.
  if (attr->IsListType()) return SetListByTexts(this, attr, v, t, bCreate, sep.empty() ? L"," : sep);
  if (attr->GetType() == ATTR_NDATA) {
    int32_t n = 0;
    if (t.empty()) v->Clear();
    else if (zParseInt32(t, n)) v->SetInt(n);
    else return false;
    return true;
  }
  v->SetTextFor(attr, t.c_str(), t.size());
  return true;
}

bool zcNode::SetAttributeRawByString(const zcAttribute* attr, const wchar_t* text, bool bDropUnknown, const std::wstring& sep) {
  zcAttrValue* v = WritableSlotFor(attr);
  if (!v) return false;
  std::wstring t = text ? text : L"";
  if (!attr->IsListType()) return SetAttributeDeprecatedByString(attr, t.c_str(), false, sep);
  zcAttrList* list = attr->GetList();
  std::vector<int> ids;
  bool ok = true;
  // The IDs keep the order of the text: nothing is sorted here, also for ATTR_LISTNS, and
  // ReorderAttributeListItems does that separately.
  for (const std::wstring& p : zStrSplit(t, sep.empty() ? L"," : sep)) {
    int64_t n = 0;
    if (!zParseInt64(p, n)) {
      // A blank part, such as one after a trailing separator, is skipped without counting as a
      // failure.
      if (!zStrTrimmed(p).empty()) ok = false;
      continue;
    }
    // The raw form of an unset list attribute is 0, so it reads back as no item.
    if (n == 0) continue;
    if (bDropUnknown && (!list || list->GetIndexFromID((int)n) < 0)) {
      ok = false;
      continue;
    }
    if (std::find(ids.begin(), ids.end(), (int)n) == ids.end()) ids.push_back((int)n);
  }
  if (attr->IsMultiList()) v->Items() = ids;
  else if (ids.empty()) v->Clear();
  else v->SetItem(ids[0]);
  return ok;
}

void zcNode::ResetAttributeValue(int index) {
  if (index >= 0 && index < (int)m_nNumValues) Values()[index].Clear();
}

wchar_t* zcNode::AllocAttributeS(int index, unsigned len) {
  if (index < 0 || index >= (int)m_nNumValues) return nullptr;
  // The buffer belongs to the value and holds until that value is changed; the caller may write
  // len characters before the final NUL.
  return Values()[index].AllocText(len);
}

unsigned zcNode::GetAttributeListID(const zcAttribute* attr) const {
  const zcAttrValue* v = SlotFor(attr);
  if (!v) return 0;
  if (v->Kind() == zcAttrValue::ITEM) return (unsigned)v->Int();
  if (v->Kind() == zcAttrValue::ITEMS && !v->ItemList()->empty()) return (unsigned)(*v->ItemList())[0];
  return 0;
}

unsigned zcNode::GetAttributeListIDByIndex(unsigned index) const { return GetAttributeListID(GetAttributeDescriptor((int)index)); }

const std::vector<int>& zcNode::GetAttributeListN(const zcAttribute* attr) const {
  const zcAttrValue* v = SlotFor(attr);
  // This is the live list, not a copy, so it changes with the value.
  if (v && v->Kind() == zcAttrValue::ITEMS) return *v->ItemList();
  // Not held as a list: hand out a copy from a small per-thread ring, so that a few results
  // can be alive at once (for example two nodes compared in one expression).
  thread_local std::vector<int> ring[8];
  thread_local unsigned next = 0;
  // A ring entry is reused by the eighth later call that needs one, so a caller keeping the result
  // longer has to copy it.
  std::vector<int>& out = ring[next++ % 8];
  out.clear();
  if (v && v->Kind() == zcAttrValue::ITEM && v->Int()) out.push_back(v->Int());
  return out;
}

std::vector<int>* zcNode::EditAttributeListN(const zcAttribute* attr) {
  zcAttrValue* v = WritableSlotFor(attr);
  if (!v || !attr->IsMultiList()) return nullptr;
  // Turns the value into a list if it is not one yet. Changes made through the pointer are neither
  // sorted nor checked for duplicates.
  return &v->Items();
}

void zcNode::SetAttributeListID(const zcAttribute* attr, unsigned itemID) {
  zcAttrValue* v = WritableSlotFor(attr);
  if (!v) return;
  if (attr->IsMultiList()) v->Items().assign(itemID ? 1 : 0, (int)itemID);
  else if (itemID) v->SetItem((int)itemID);
  else v->Clear();
}

void zcNode::AddAttributeListID(const zcAttribute* attr, unsigned itemID) {
  zcAttrValue* v = WritableSlotFor(attr);
  if (!v || !itemID) return;
  if (!attr->IsMultiList()) {
    // A single-choice attribute has one place, so adding replaces the present item.
    v->SetItem((int)itemID);
    return;
  }
  std::vector<int>& ids = v->Items();
  if (std::find(ids.begin(), ids.end(), (int)itemID) == ids.end()) {
    ids.push_back((int)itemID);
    SortByList(attr, ids);
  }
}

bool zcNode::HasAttributeListID(const zcAttribute* attr, unsigned itemID) {
  // Goes through WritableSlotFor, so merely asking can add missing slots with their defaults, and
  // such a default may itself hold the item asked for.
  zcAttrValue* v = WritableSlotFor(attr);
  if (!v) return false;
  if (v->Kind() == zcAttrValue::ITEM) return v->Int() == (int)itemID;
  if (v->Kind() == zcAttrValue::ITEMS) return std::find(v->ItemList()->begin(), v->ItemList()->end(), (int)itemID) != v->ItemList()->end();
  return false;
}

void zcNode::RemoveAttributeListID(const zcAttribute* attr, unsigned itemID) {
  zcAttrValue* v = WritableSlotFor(attr);
  if (!v) return;
  if (v->Kind() == zcAttrValue::ITEM && v->Int() == (int)itemID) v->Clear();
  else if (v->Kind() == zcAttrValue::ITEMS) v->ItemList()->erase(std::remove(v->ItemList()->begin(), v->ItemList()->end(), (int)itemID), v->ItemList()->end());
}

// Returns true after adding and false after removing; a missing slot also gives false.
bool zcNode::ToggleAttributeListID(const zcAttribute* attr, unsigned itemID) {
  if (!WritableSlotFor(attr)) return false;
  if (HasAttributeListID(attr, itemID)) {
    RemoveAttributeListID(attr, itemID);
    return false;
  }
  AddAttributeListID(attr, itemID);
  return true;
}

bool zcNode::ToggleAttributeListItem(const zcAttribute* attr, const wchar_t* itemText) {
  if (!attr || !attr->GetList() || !itemText) return false;
  unsigned id = attr->GetList()->FindByText(itemText);
  return id ? ToggleAttributeListID(attr, id) : false;
}

bool zcNode::ReorderAttributeListItems(moID attrID) {
  int i = GetAttributeIndexByID(attrID);
  if (i < 0) return false;
  zcAttribute* attr = GetElement()->GetAttribute((unsigned)i);
  zcAttrValue& v = Values()[i];
  if (v.Kind() != zcAttrValue::ITEMS || attr->GetType() != ATTR_LISTNS) return false;
  // Compared afterwards, so that the result is true only when the order really changed.
  std::vector<int> before = *v.ItemList();
  SortByList(attr, *v.ItemList());
  return before != *v.ItemList();
}

void zcNode::AttributeAdded(const zcAttribute* attr) { AttributeInserted((int)m_nNumValues, attr); }

void zcNode::AttributeInserted(int index, const zcAttribute* attr) {
  // A text node is refused because its room holds text, and a node at the 16-bit limit has no slot
  // left to add.
  if (index < 0 || index > (int)m_nNumValues || m_nNumValues == 0xFFFF || (m_nNodeFlags & NF_TEXT)) return;
  // Slots from the index on move up by one. Inserting at 1 into three values maps the new slots 0,
  // 1, 2, 3 to the old ones 0, none, 1, 2.
  RebuildValues(m_nNumValues + 1u, [index](unsigned i) { return (int)i < index ? (int)i : (int)i == index ? -1 : (int)i - 1; });
  if (attr) CreateDefaultAttrValue(index, attr->GetType(), attr->GetDefaultType(), attr->GetDefault(), false);
}

void zcNode::AttributeDeleted(int index) {
  if (index < 0 || index >= (int)m_nNumValues) return;
  // Slots after the index move down by one: deleting 1 of three values maps the new slots 0, 1 to
  // the old ones 0, 2, and the old value 1 is released.
  RebuildValues(m_nNumValues - 1u, [index](unsigned i) { return (int)i < index ? (int)i : (int)i + 1; });
}

void zcNode::AttributesSwopped(int a, int b) {
  if (a < 0 || b < 0 || a >= (int)m_nNumValues || b >= (int)m_nNumValues || a == b) return;
  zcAttrValue tmp;
  zcAttrValue* v = Values();
  // Moves the words through an empty third value, so no text or list is copied.
  tmp.TakeFrom(v[a]);
  v[a].TakeFrom(v[b]);
  v[b].TakeFrom(tmp);
}

// Converts one stored value to another type by way of its text, and returns false when the text
// does not fit. "abc" turned into a number returns false and leaves the slot empty, as the old
// value is cleared before the new one is stored.
bool zcNode::ChangeAttributeType(int index, zeType newType, int defType, const wchar_t* defaultText) {
  zcAttribute* attr = GetAttributeDescriptor(index);
  if (!attr || index >= (int)m_nNumValues) return true;
  // Read the value in its old form as texts, then store it in the new form.
  std::wstring text = ValueText(attr, Values()[index], L",", false);
  zeType oldType = attr->GetType();
  // The storing functions read the type from the attribute, which the nodes share, so it is
  // switched for the duration and put back below.
  attr->SetType(newType);
  Values()[index].Clear();
  bool kept = true;
  if (text.empty()) CreateDefaultAttrValue(index, newType, defType, defaultText, false);
  else kept = SetAttributeDeprecatedByString(attr, text.c_str(), false, L",");
  attr->SetType(oldType);  // the caller changes the attribute type itself
  return kept;
}

// Foretells without changing anything whether the value's text would fit newType, checked against
// the list passed in rather than the attribute's own.
bool zcNode::CanHoldAttributeValueAs(int index, zeType newType, const zcAttrList* list) const {
  const zcAttribute* attr = GetAttributeDescriptor(index);
  if (!attr || index >= (int)m_nNumValues) return true;
  const std::wstring text = ValueText(attr, Values()[index], L",", false);
  if (text.empty()) return true;
  const auto isItem = [list](const std::wstring& t) {
    // FindByText answers 0 both for no match and for an item whose ID is 0, so the text of item 0
    // is compared separately.
    return list && (list->FindByText(t.c_str()) != 0 || (list->GetIndexFromID(0) >= 0 && t == list->GetTextFromID(0)));
  };
  switch (newType) {
    case ATTR_NDATA: {
      int32_t n = 0;
      return zParseInt32(text, n);
    }
    case ATTR_LIST:
      // The whole text must be one item, so a value with two items, read as "a,b", does not fit a
      // single list unless an item has that very name.
      return isItem(text);
    case ATTR_LISTN:
    case ATTR_LISTNS:
      for (const std::wstring& p : zStrSplit(text, L",")) {
        const std::wstring t = zStrTrimmed(p);
        if (!t.empty() && !isItem(t)) return false;
      }
      return true;
    default:
      return true;
  }
}

namespace {
// The stamp text of the current second on this thread, and its shared copy (held by the cache
// until the second changes or the thread ends).
struct NowStamp {
  // No real time equals this, so the first call always builds the stamp.
  int64_t nSecond = INT64_MIN;
  std::wstring sText;
  const wchar_t* pShared = nullptr;
  ~NowStamp() { zdmodel::ReleaseText(pShared); }
  NowStamp& Current() {
    const zcDateTime now = zcDateTime::Now();
    // Whole seconds decide: 1999 ms and 1000 ms both give second 1 and reuse the stamp, while 2000
    // ms builds a new one.
    if (now.GetUnixMs() / 1000 != nSecond) {
      nSecond = now.GetUnixMs() / 1000;
      sText = now.FormatISOCombined(L' ');
      // Gives back the cache's own count only; nodes stamped earlier hold counts of their own.
      zdmodel::ReleaseText(pShared);
      pShared = zdmodel::InternText(sText.c_str(), sText.size());
    }
    return *this;
  }
};
thread_local NowStamp t_NowStamp;
}  // namespace

// The string belongs to the thread's cache and is rewritten once the second changes, so callers
// who need it longer must copy it.
const std::wstring& zdmodel::NowStampText() { return t_NowStamp.Current().sText; }

void zcNode::CreateDefaultAttrValue(int index, zeType type, int defType, const wchar_t* defaultText, bool bLoading) {
  if (index < 0 || index >= (int)m_nNumValues) return;
  zcAttrValue& v = Values()[index];
  // Whatever happens next, the old value is gone; a missing default or one that cannot be read
  // leaves the slot empty.
  v.Clear();
  if (defType == ATTRDEF_DATECREATED && !bLoading) {
    // Nodes made in one second share the stamp's copy, counted once more each, unhashed.
    const NowStamp& stamp = t_NowStamp.Current();
    // HoldText adds the count that this value will later give back. Without a shared copy the text
    // is stored by SetText.
    if (stamp.pShared) v.SetSharedText(zdmodel::HoldText(stamp.pShared));
    else v.SetText(stamp.sText.c_str(), stamp.sText.size());
    return;
  }
  if ((defType != ATTRDEF_VALUE && defType != ATTRDEF_REQUIRED) || !defaultText || !*defaultText) return;
  zcAttribute* attr = GetAttributeDescriptor(index);
  std::wstring d = defaultText;
  switch (type) {
    case ATTR_NDATA:
      if (int32_t i = 0; zParseInt32(d, i)) v.SetInt(i);
      break;
    case ATTR_LIST:
    case ATTR_LISTN:
    case ATTR_LISTNS:
      // Does not create items: a default naming an item unknown to the list stores nothing.
      if (attr) SetListByTexts(this, attr, &v, d, false, L",");
      break;
    default: v.SetText(d.c_str(), d.size());
  }
}

// ---------------------------------------------------------------- text nodes


zcText::zcText(const wchar_t* text, unsigned len) {
  // Marks the room as holding text, which keeps RebuildValues from laying attribute slots over it.
  m_nNodeFlags |= NF_TEXT;
  SetTextWithLen(text, len);
}

// The text's UTF-8 bytes (no NUL). In the room they fill it but for a few bytes at its end, whose
// count the flag byte's high bits keep (they are an entry's edit flags, and a text is no entry);
// a text much shorter than its room is kept there after a 32-bit byte count; a text that outgrows
// the room has a block of its own holding the count and the bytes.
namespace {
// The pad count sits in three flag bits: 13 bytes in a 16-byte room leave 3 unused, stored as 3 <<
// 4 = 0x30.
constexpr unsigned kPadShift = 4;
constexpr uint8_t kPadMask = 0x70;      // unused bytes at the end of a filled room (0 to 7)
constexpr uint8_t kCountedText = 0x80;  // the room starts with the byte count
size_t TextBytes(size_t n) { return sizeof(uint32_t) + n; }
std::string_view TextAt(const char* p) {
  uint32_t n = 0;
  std::memcpy(&n, p, sizeof n);
  return std::string_view(p + sizeof n, n);
}
void PutText(char* p, std::string_view bytes) {
  auto n = (uint32_t)bytes.size();
  // The bytes move before the count is written, because they may already lie at p and the count
  // would overwrite their start.
  std::memmove(p + sizeof n, bytes.data(), n);
  std::memcpy(p, &n, sizeof n);
}
unsigned RoomWordsForText(size_t bytes) {
  // Rounds up to whole words: 13 bytes give 2 words, and an empty text still gets 1. With 8-byte
  // words, 2040 bytes are the most that fit 255 words.
  size_t words = std::max<size_t>(1, (bytes + kWord - 1) / kWord);
  return words <= kMaxRoomWords ? (unsigned)words : 1;  // a longer text gets a block of its own
}
}  // namespace

zcText::~zcText() {
  // Has to be done here: ~zcNode frees separate blocks only for attribute values, and a text node
  // has none. The size is taken from the count inside the block before it is freed.
  if (m_nNodeFlags & NF_SPILLED) {
    zdmodel::PoolFree(SpilledBlock(), TextBytes(GetUTF8().size()));
    SetSpilledBlock(nullptr);
  }
}

// Follows the flags to the place the text was put. The view points into the node or its block and
// holds until the text changes or the node is deleted.
std::string_view zcText::GetUTF8() const {
  if (m_nNodeFlags & NF_SPILLED) return TextAt(static_cast<const char*>(SpilledBlock()));
  if (!m_nRoom) return std::string_view();
  if (m_nNodeFlags & kCountedText) return TextAt(Room());
  return std::string_view(Room(), RoomBytes() - ((m_nNodeFlags & kPadMask) >> kPadShift));
}

void zcText::SetUTF8(std::string_view bytes) {
  if (bytes.size() > UINT32_MAX) throw std::length_error("text too long for a text node");
  // Fetched and measured first, because writing text into the room overwrites the block's address
  // kept in its first word.
  void* old = (m_nNodeFlags & NF_SPILLED) ? SpilledBlock() : nullptr;
  size_t oldBytes = old ? TextBytes(GetUTF8().size()) : 0;
  const size_t room = RoomBytes();
  // bytes may be this node's own text: it is moved before the old block goes.
  m_nNodeFlags &= (uint8_t)~(kPadMask | kCountedText);
  // Chooses by size. In a 16-byte room, 12 bytes fill it with 4 spare, 5 bytes leave 11 spare
  // (more than 7) and are stored after a count, and 20 bytes go to a block of their own.
  if (bytes.size() <= room && room - bytes.size() <= (kPadMask >> kPadShift)) {
    std::memmove(Room(), bytes.data(), bytes.size());
    m_nNodeFlags |= (uint8_t)((room - bytes.size()) << kPadShift);
    SetSpilledBlock(nullptr);
  } else if (TextBytes(bytes.size()) <= room) {
    PutText(Room(), bytes);
    m_nNodeFlags |= kCountedText;
    SetSpilledBlock(nullptr);
  } else if (bytes.empty()) {
    SetSpilledBlock(nullptr);  // a node without room holds an empty text as nothing
  } else {
    auto* p = static_cast<char*>(zdmodel::PoolAlloc(TextBytes(bytes.size())));
    // The new block is filled before SetSpilledBlock writes its address into the room, where the
    // source bytes may lie.
    PutText(p, bytes);
    SetSpilledBlock(p);
  }
  if (old) zdmodel::PoolFree(old, oldBytes);
}

zcText* zNewTextNodeUTF8(std::string_view bytes, bool bCDATA) {
  // The room is sized from the text, so that up to the room's limit the text needs no second
  // block.
  zsNodeRoom room{RoomWordsForText(bytes.size())};
  zcText* t = bCDATA ? new (room) zcCDATA : new (room) zcText;
  t->SetUTF8(bytes);
  return t;
}

zcText* zNewTextNode(std::wstring_view text, bool bCDATA) {
  // Cut at the first NUL, the same rule SetTextWithLen and SetTextUTF16 follow.
  size_t end = text.find(L'\0');
  if (end != std::wstring_view::npos) text = text.substr(0, end);
  thread_local std::string utf8;
  zToUTF8(text, utf8);
  return zNewTextNodeUTF8(utf8, bCDATA);
}

zcText* zNewTextNodeUTF16(std::u16string_view units, bool bCDATA) {
  thread_local std::string utf8;
  zUTF16ToUTF8(units, utf8);
  // The text ends at a NUL: only a NUL unit gives a NUL byte, and the bytes before it are those
  // of the units before it.
  if (const void* nul = std::memchr(utf8.data(), 0, utf8.size())) utf8.resize((size_t)(static_cast<const char*>(nul) - utf8.data()));
  return zNewTextNodeUTF8(utf8, bCDATA);
}

std::wstring zcText::GetText() const { return zFromUTF8(GetUTF8()); }

void zcText::SetText(const wchar_t* text) { SetTextWithLen(text, text ? (unsigned)wcslen(text) : 0); }

void zcText::SetTextWithLen(const wchar_t* text, unsigned len) {
  // Reads at most len characters and stops at an earlier NUL; a null text counts as empty.
  size_t real = text ? wcsnlen(text, len) : 0;
  thread_local std::string utf8;
  zToUTF8(std::wstring_view(text ? text : L"", real), utf8);
  SetUTF8(utf8);
}

void zcText::SetTextUTF16(std::u16string_view units) {
  size_t end = units.find(u'\0');
  if (end != std::u16string_view::npos) units = units.substr(0, end);
  thread_local std::string utf8;
  zUTF16ToUTF8(units, utf8);
  SetUTF8(utf8);
}

std::wstring zcErrorNode::GetLabel() const { return L"error: " + m_sText + L" [" + m_sSuggestion + L"]"; }
