// Shared copies of short attribute texts. Dictionaries repeat many short values (sources, labels
// kept as text, etymologies, pronunciations of homonyms): each distinct text is held once,
// process-wide, and counted by its holders.
//
// Contract:
// - InternText returns the characters of the shared copy (NUL-terminated), counting one more
//   holder; they stay valid and unchanged until that holder calls ReleaseText. Thread-safe.
// - Only texts of at most kMaxInternedLength characters without a NUL are shared; for others
//   InternText returns null and counts nothing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class zcAttribute;

// How many of the texts first given to one attribute type were already shared (kept with the
// attribute type; a copy starts afresh).
struct zsShareRecord {
  zsShareRecord() = default;
  zsShareRecord(const zsShareRecord&) {}
  zsShareRecord& operator=(const zsShareRecord&) { return *this; }
  std::atomic<uint32_t> nTexts{0};
  std::atomic<uint32_t> nRepeats{0};
};

namespace zdmodel {

constexpr size_t kMaxInternedLength = 32;
// Texts of an attribute type judged before sharing its texts is kept or given up.
constexpr uint32_t kShareSample = 256;

// pFound (when given) tells whether the text was shared already.
const wchar_t* InternText(const wchar_t* text, size_t len, bool* pFound = nullptr);
// InternText for a value of attr, when sharing pays for attr: a shared copy costs more than a
// text of its own until a few values hold it, so once attr's first kShareSample shareable texts
// show fewer than one in four already shared, its later texts are not shared (null).
const wchar_t* InternTextFor(const zcAttribute* attr, const wchar_t* text, size_t len);
// One holder more of a copy that InternText returned and its caller still holds (it cannot go
// meanwhile); returns the copy, counted for the new holder, without hashing its text. Null is
// returned for null.
const wchar_t* HoldText(const wchar_t* shared);
// One holder less; the copy goes with its last holder. Null is ignored.
void ReleaseText(const wchar_t* shared);
// Distinct texts held (for tests and statistics).
size_t InternedTextCount();
// Whether values of the attribute are worth sharing: not the lemma signs of entries and
// subentries, which differ by nature (sharing them would only cost the table).
bool ShareTextsOf(const zcAttribute* attr);

}  // namespace zdmodel
