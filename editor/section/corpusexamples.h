#pragma once
// Usage examples taken from corpus lines, without windows: reading the interchange text with which
// the corpus program hands over example sentences (through the clipboard or the linked-mode
// server), and adding one example as a usage-example node (element 9: attribute 1 the sentence,
// attribute 3 the source, the attribute named "Translation" a translation) under the nearest node
// that may hold one.
//
// The interchange text is "<zdCorpus>" followed by "sentence" elements (example text, optionally a
// "source" element with the corpus file's name) and "</zdCorpus>"; only the five predefined
// entity references and numeric character references are allowed, and they are decoded once.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class zcDocument;
class zcEntry;
class zcNode;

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

/// Writes an interchange text (the corpus program's form: sentences separated by CR LF).
std::wstring zWriteCorpusInterchange(const std::vector<zsCorpusSentence>& sentences);

/// The "/Corpus" options that shape an example.
struct zsExampleOptions
{
    std::wstring sRegexExtractTranslation;
    std::wstring sRegexExtractExample;
    bool bGrabExampleSource = true;
    /// Reads "/Corpus" "RegexExtractTranslation", "RegexExtractExample" and "GrabExampleSource".
    static zsExampleOptions FromOptions();
};

/// Why an example was not added (the texts of the error box), or none.
enum class zeExampleRefusal
{
    None,
    Empty,           ///< an empty example: nothing, silently
    NoTarget,        ///< "Please first select a node ..."
    NoElement,       ///< the structure has no element 9
    NoAttribute,     ///< element 9 has no attribute 1
    NoParent,        ///< no node from the target upward may hold element 9
    NotModifiable,   ///< the entry's check-out was refused
};

/// The user's text for a refusal (empty for None, Empty and NotModifiable); `elementName` fills
/// the texts that name the element.
std::wstring zExampleRefusalText(zeExampleRefusal refusal, const std::wstring& elementName);

struct zsExampleResult
{
    zcNode* pNode = nullptr;  ///< the new usage-example node
    zeExampleRefusal eRefusal = zeExampleRefusal::None;
    std::wstring sElementName;  ///< element 9's name, for the refusal texts
    /// A translation was extracted but element 9 has no "Translation" attribute.
    bool bTranslationDropped = false;
    std::wstring sTranslation;
};

/// The part of an example the options' pattern extracts: the pattern's first group, trimmed,
/// when it matched and the group is not blank; otherwise the text unchanged (translation: empty).
std::wstring zExtractByPattern(const std::wstring& text, const std::wstring& pattern, bool whole);

/// Adds one example under the first node from `target` upward that may hold element 9, in the
/// structure's child order, with its required children. The entry is checked out first through
/// `requestModify` (when given); a refusal changes nothing. Marks nothing changed: the caller runs
/// the post-edit sequence.
zsExampleResult zAddUsageExample(zcDocument* doc, zcNode* target, const std::wstring& example, const std::wstring& source,
                                 const zsExampleOptions& options,
                                 const std::function<bool(zcEntry*)>& requestModify = {});
