#pragma once
// One concordance line as the results panel hands it to the controller: a copy of a search
// result's contexts, match and its text's stored file name.
#include <string>

struct zsConcordanceLine
{
    std::wstring sLeft;   ///< the text before the match
    std::wstring sMatch;  ///< the matched text
    std::wstring sRight;  ///< the text after the match
    std::wstring sFile;   ///< the text's stored file name (relative to the program folder inside it)
};
