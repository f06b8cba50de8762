#pragma once
// The query the corpus panel's automatic search makes of an entry's lemma: the lemma searched for
// literally (its regular-expression characters escaped), except that a morpheme's leading or
// trailing hyphen stands for any word characters.
#include <string>

/// "-ness" gives ".*ness", "un-" gives "un.*", "-ise-" ".*ise.*", "-" ".*"; "C++" gives "C\+\+",
/// "a.m." "a\.m\."; a hyphen inside the lemma stays as it is. "" for an empty lemma.
std::wstring zMakeCorpusLemmaQuery(const std::wstring& lemma);
