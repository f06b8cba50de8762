#pragma once
// The interchange text with which the corpus program hands example sentences to the editor
// (through the clipboard or the linked-mode server): "<zdCorpus>", one "sentence" element per
// sentence (its text, then optionally a "source" element with the corpus file's name) and
// "</zdCorpus>". Only the five predefined entity references and numeric character references are
// allowed, and they are decoded once. The writer is the one form both programs produce.
#include <cstddef>
#include <string>
#include <vector>

/// The most sentences one interchange text may add; the rest are dropped (and logged).
constexpr size_t zMAX_CORPUS_SENTENCES_PER_CALL = 200;

struct zsCorpusSentence
{
    std::wstring sExample;
    std::wstring sSource;
};

/// Reads an interchange text. False, with nothing in `out`, when the text does not begin exactly
/// with "<zdCorpus>" (no leading space or byte-order mark) or is not well formed. Sentences
/// without text are passed over; beyond `cap` sentences the rest are dropped and `dropped` says
/// how many.
bool zReadCorpusInterchange(const std::wstring& text, std::vector<zsCorpusSentence>& out,
                            size_t cap = zMAX_CORPUS_SENTENCES_PER_CALL, size_t* dropped = nullptr);

/// Writes an interchange text: no declaration, sentences separated by CR LF, nothing before the
/// first or after the last, "<zdCorpus></zdCorpus>" for none. Texts are escaped with the five
/// predefined entities; characters XML forbids are dropped.
std::wstring zWriteCorpusInterchange(const std::vector<zsCorpusSentence>& sentences);
