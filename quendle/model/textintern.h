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

#include <cstddef>

class zcAttribute;

namespace zdmodel {

constexpr size_t kMaxInternedLength = 32;

const wchar_t* InternText(const wchar_t* text, size_t len);
// One holder less; the copy goes with its last holder. Null is ignored.
void ReleaseText(const wchar_t* shared);
// Distinct texts held (for tests and statistics).
size_t InternedTextCount();
// Whether values of the attribute are worth sharing: not the lemma signs of entries and
// subentries, which differ by nature (sharing them would only cost the table).
bool ShareTextsOf(const zcAttribute* attr);

}  // namespace zdmodel
