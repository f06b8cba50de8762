#pragma once
// The corpus program's list generators: the characters of texts, character n-grams inside words,
// and sequences of n words, each counted into a map from text to count (64-bit), and that map
// turned into a word list (Shared/corpus/wordlist.h: most frequent first, ties in UTF-16 order)
// for zSaveWordlist. Characters are code points: one above U+FFFF is one key. Words are those of
// zcWordParser over plain text; a word n-gram never spans two texts but spans line ends.
//
// Each generator empties the map first, reports through progress when given one (null: none) and
// returns false at once when the user cancels there (the map keeps what was counted so far).
// Texts without a readable file, with a missing file or one that cannot be opened are skipped.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Shared/corpus/wordlist.h"
#include "quendle/runtime/handles.h"

class CCorpus;
class CText;
class zcProgress;

using zWordCountMap = std::unordered_map<std::wstring, uint64_t>;

/// Character n-grams of the words of the texts' readable files: a word shorter than n counts
/// whole, a longer one counts each of its n-character pieces; nothing is padded.
bool zGenerateCharNGrams(std::vector<CText*> texts, zWordCountMap& map, int n, zcProgress* progress = nullptr);
/// Every character (line ends, spaces and tabs included; NUL excepted) of the given texts, or of
/// every text of the corpus when texts is null. False when the corpus is null.
bool zGenerateCharlist(CCorpus* corpus, zWordCountMap& map, const std::vector<CText*>* texts = nullptr,
                       zcProgress* progress = nullptr);
/// Sequences of n words of the texts, read as the search reads them (zcCorpusTextReader: cached,
/// converted and encrypted texts too). n below 1 counts nothing.
bool zGenerateWordNGrams(CCorpus* corpus, std::vector<zHANDLE> handles, zWordCountMap& map, int n,
                         zcProgress* progress = nullptr);
/// The map as a word list (emptied first), in word-list order.
void zWordMapToCountSortedWordSet(const zWordCountMap& map, zWordlist& list);
/// The keys of the map joined in UTF-16 code-unit order, counts dropped (the characters of a
/// character list for the character tool).
std::wstring zJoinKeysInOrder(const zWordCountMap& map);
