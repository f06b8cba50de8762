#pragma once
// The search tables of the publishing package, the parts that need no document: stop words, the
// full-text normalisation the database's full-text search reads, the index row text and the
// built-in field lists of client dictionaries recognised by a database-name marker.
#include <string>
#include <utility>
#include <vector>

#include "editor/publishing/indexwords.h"

/// The stop words of the StopWords setting: split at "," (with '"' quoting); every non-empty
/// token taken exactly as written (no trimming, no case change).
zcStopWords zOnlineStopWords(const std::wstring& setting);

/// A full text as the full-text tables hold it: lower case, one blank at either end, line breaks,
/// punctuation and digits turned into blanks, "·" removed (syllables join), every word of one to
/// three characters padded with "_" to four, runs of blanks made one.
std::wstring zNormaliseFullText(std::wstring text);

/// One field of the field-specific index and full text.
struct zsOnlineIndexField
{
    std::wstring sSpec;       ///< "element" or "element/attribute"
    std::wstring sElement;
    std::wstring sAttribute;  ///< "" for the element's own text
    int nNumber = 0;          ///< the number its "j" rows carry; "g" rows carry its list index
    std::vector<std::pair<std::wstring, std::wstring>> aReplacements;  ///< (pattern, replacement), in order
    /// The value is split whole (as one field value) rather than as running text.
    bool WholeValue() const { return nNumber == 5; }
};

/// What the client rules add to the index passes.
struct zsOnlineIndexRules
{
    std::vector<zsOnlineIndexField> aFields;
    std::vector<std::wstring> asExtraElements;  ///< elements whose text feeds the main index
};

/// The rules of a dictionary named `databaseName`: client A's when it contains `markerA`, then
/// client B's when it contains `markerB`; an empty marker never matches. No rule: nothing.
zsOnlineIndexRules zOnlineIndexRules(const std::wstring& databaseName, const std::wstring& markerA,
                                     const std::wstring& markerB);

/// One row of the "i" or "j" table: "('word',entry,score,title,last)" in UTF-8, the word escaped.
std::string zOnlineIndexRow(const std::wstring& word, long long entryID, unsigned score, long long titleID,
                            long long last);

/// The texts a marked field left in a rendered entry: the non-empty texts between the field
/// markers (kOnlineFieldStart, kOnlineFieldEnd), in order, each once per occurrence.
std::vector<std::wstring> zOnlineMarkedTexts(const std::wstring& rendered);
extern const wchar_t* const kOnlineFieldStart;
extern const wchar_t* const kOnlineFieldEnd;
