/*
 * Turns a corpus sentence into a new example node in the document and supplies the texts for
 * refusals. The options' patterns first cut the sentence and an optional translation out of the
 * raw text. The structure checks and the search for a parent follow, then the entry's check-out,
 * and only then is the write lock taken and the node built and attached. Each failed step ends the
 * run with its own refusal code in the result.
 */
#include "editor/section/corpusexamples.h"

#include "Shared/editing/structure.h"
#include "Shared/options/options.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/text/escape.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"

namespace
{
const wchar_t* const kCorpus = L"/Corpus";
} // namespace

zsExampleOptions zsExampleOptions::FromOptions()
{
    zsExampleOptions o;
    // Without an options store the defaults stand: both patterns empty and the source taken over.
    if (zcOptions* options = zGetOptions()) {
        o.sRegexExtractTranslation = options->GetString(kCorpus, L"RegexExtractTranslation", L"");
        o.sRegexExtractExample = options->GetString(kCorpus, L"RegexExtractExample", L"");
        o.bGrabExampleSource = options->GetBool(kCorpus, L"GrabExampleSource", true);
    }
    return o;
}

std::wstring zExampleRefusalText(zeExampleRefusal refusal, const std::wstring& elementName)
{
    switch (refusal) {
    case zeExampleRefusal::NoTarget:
        return L"Please first select a node in the Tree View that is capable of holding usage examples (e.g. Sense).";
    case zeExampleRefusal::NoElement:
        return L"The DTD of this document does not have a usage example 'special type' element (set element ID 9)";
    case zeExampleRefusal::NoAttribute:
        return L"The DTD of this document does not have a usage example 'special type' attribute on element " +
               elementName +
               L" (or set the element type ID to 9 and attributes to ID 1 and 3 respectively for example and "
               L"source/citation)";
    case zeExampleRefusal::NoParent:
        return L"The selected node can not have a child of type " + elementName;
    default:
        return {};
    }
}

std::wstring zExtractByPattern(const std::wstring& text, const std::wstring& pattern, bool whole)
{
    if (pattern.empty())
        return whole ? text : std::wstring();
    const std::vector<zcMatch> matches = zRegSearch(text, pattern, true);
    // Only the first match counts, and its group 1 must have taken part: the pattern "x|(y)" can
    // match on "x" with the group unset, which leads to the fallback. With "\[(.*)\]" the text "He
    // ran [ er lief ]" gives "er lief".
    if (!matches.empty() && matches.front().aGroups.size() > 1 && matches.front().aGroups[1].bMatched) {
        const std::wstring group = zStrTrimmed(matches.front().GetText(1));
        if (!group.empty())
            return group;
    }
    return whole ? text : std::wstring();
}

zsExampleResult zAddUsageExample(zcDocument* doc, zcNode* target, const std::wstring& example, const std::wstring& source,
                                 const zsExampleOptions& options,
                                 const std::function<bool(zcEntry*)>& requestModify)
{
    zsExampleResult r;
    if (example.empty()) {
        r.eRefusal = zeExampleRefusal::Empty;
        return r;
    }
    moLog("CSection::AddExample");
    // Both patterns read the full example, so an extracted translation also stays in the sentence
    // unless the second pattern leaves it out. A pattern that finds nothing costs only the
    // translation; the sentence falls back to the whole text.
    const std::wstring translation = zExtractByPattern(example, options.sRegexExtractTranslation, false);
    const std::wstring text = zExtractByPattern(example, options.sRegexExtractExample, true);
    if (!doc || !target) {
        r.eRefusal = zeExampleRefusal::NoTarget;
        return r;
    }
    zcElement* elem = doc->GetDTD() ? doc->GetDTD()->GetElementByID(ELEMID_EXAMPLE) : nullptr;
    if (!elem) {
        r.eRefusal = zeExampleRefusal::NoElement;
        return r;
    }
    // Stored before the remaining checks because the texts for NoAttribute and NoParent name the
    // element.
    r.sElementName = elem->GetName();
    zcAttribute* sentence = elem->FindAttributeByID(1);
    if (!sentence) {
        r.eRefusal = zeExampleRefusal::NoAttribute;
        return r;
    }
    // The target itself is tried first, then its ancestors, so a selection deep inside a sense can
    // still place the example under that sense.
    zcNode* parent = target;
    while (parent && !zMayAddChildElement(parent, elem))
        parent = parent->GetParent();
    if (!parent || parent->IsClass(NODE_SECTION) || parent->IsClass(NODE_DICTIONARY)) {
        r.eRefusal = zeExampleRefusal::NoParent;
        return r;
    }
    zcEntry* entry = zGetNodeEntry(parent, true);
    // Asked before the lock is taken and before a node is allocated, so a refusal leaves nothing
    // to undo. Without a callback the step is skipped.
    if (requestModify && !requestModify(entry)) {
        r.eRefusal = zeExampleRefusal::NotModifiable;
        return r;
    }
    // Held until the function returns, so building the node and attaching it form one change under
    // the lock.
    zcDocumentWriteLock lock(doc);
    zcNode* node = doc->AllocateElement(elem, true, false);
    if (!node) {
        r.eRefusal = zeExampleRefusal::NoElement;
        return r;
    }
    node->SetAttributeS(sentence, text.c_str());
    if (options.bGrabExampleSource && !source.empty())
        if (zcAttribute* src = elem->FindAttributeByID(3))
            node->SetAttributeDisplayByString(src, source.c_str(), true, L",");
    if (!translation.empty()) {
        if (zcAttribute* tr = elem->FindAttributeByName(L"Translation")) {
            node->SetAttributeDisplayByString(tr, translation.c_str(), false, L",");
        } else {
            // The example is still added; the result carries the lost translation so that the
            // caller can report it.
            r.bTranslationDropped = true;
            r.sTranslation = translation;
            moLogVisibleWarning(L"Extracted translation (%ls) but no attribute named Translation", translation.c_str());
        }
    }
    AutoAddRequiredChildren(node, false, doc);
    // Attached last, so the node joins the tree with its attributes and required children already
    // in place.
    parent->AddChildOrdered(node);
    r.pNode = node;
    return r;
}
