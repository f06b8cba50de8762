#pragma once
// Usage examples taken from corpus lines, without windows (their interchange text is read with
// Shared/corpus/interchange.h): adding one example as a usage-example node (element 9: attribute 1
// the sentence, attribute 3 the source, the attribute named "Translation" a translation) under the
// nearest node that may hold one.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Shared/corpus/interchange.h"

class zcDocument;
class zcEntry;
class zcNode;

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
