#pragma once
// The stress tester's own documents: a new dictionary full of what the random actions are meant
// to exercise (several sections with odd language codes, text elements that nest into each
// other, free-text attributes, extra style sets, test accounts with user management on half of
// the time), and the collector of the attributes the random attribute edit may set. Callers
// hold the document's write lock. GUI thread only.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class zcAttribute;
class zcDocument;
class zcNode;
class zcStressRandom;

/// The elements the new dictionary adds, in the order they are added.
extern const wchar_t* const kStressTestElements[13];
/// The language codes a section may get, one drawn for each (three of them empty).
extern const wchar_t* const kStressTestLanguageCodes[18];
/// The alphabet quick links every section gets.
extern const wchar_t* const kStressTestQuicklinks;

/// "NumSectionsToCreate" brought into range: 0 gives 2, above 100 and negative give 100.
int zStressTestSectionCount(long long optionValue);

/// Builds the new dictionary into `doc` (started with CreateDoc("Zedra"), no dictionary yet):
/// the default structure, `sections` sections (2: the bilingual "Monkeynese" and "English";
/// otherwise "Monkeynese", "Section2", ...), a random language code and the quick links on each,
/// the extra elements with their attributes and child relations, the style set renamed "Full"
/// with its copies "Pocket" and "Mini", and the test users (zCreateSomeMonkeyUsers). `sections`
/// is brought into range as zStressTestSectionCount does. False for a null document or when the
/// structure cannot be made.
bool zStressTestSetupNewDictionary(zcDocument* doc, long long sections, zcStressRandom& random);
/// The same with "NumSectionsToCreate" under "/StressTest" and the run's generator.
bool zStressTestSetupNewDictionary(zcDocument* doc);

/// Builds the new dictionary into a document of its own and writes it as a native file at
/// `path`; false, with the reason in `error`, when it cannot be built or written.
bool zStressTestWriteNewDictionary(const std::wstring& path, long long sections, zcStressRandom& random,
                                   std::wstring& error);

/// Adds the test accounts "Bob", "Alice", "a" to "h" and "Admin" (each announced with
/// Evt_UserAdded; an account whose name is taken is left as it is), then, one time in two,
/// switches user management on with the user-tracking attributes. Nothing for a null document.
void zCreateSomeMonkeyUsers(zcDocument* doc, zcStressRandom& random);

/// Appends, for the node and every node below it in pre-order, each of its element's attribute
/// types that a random edit may set: free text, a default that is not fixed, not read-only.
/// Text nodes add nothing. The list is appended to, never cleared.
void zFindSettableAttributes(zcNode* node, std::vector<std::pair<zcNode*, zcAttribute*>>& out);
