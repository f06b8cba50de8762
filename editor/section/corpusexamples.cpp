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
/// A strict reader of the interchange text's few forms.
class zcInterchangeReader
{
public:
    explicit zcInterchangeReader(const std::wstring& text) : m_s(text) {}

    bool Read(std::vector<zsCorpusSentence>& out)
    {
        if (!Take(L"<zdCorpus>"))
            return false;
        for (;;) {
            SkipSpace();
            if (Take(L"</zdCorpus>")) {
                SkipSpace();
                return m_n == m_s.size();
            }
            if (!Take(L"<sentence>"))
                return false;
            zsCorpusSentence s;
            if (!Text(s.sExample))
                return false;
            if (Take(L"<source>")) {
                if (!Text(s.sSource) || !Take(L"</source>"))
                    return false;
                std::wstring rest;
                if (!Text(rest) || !zStrTrimmed(rest).empty())
                    return false;
            }
            if (!Take(L"</sentence>"))
                return false;
            out.push_back(std::move(s));
        }
    }

private:
    bool Take(const wchar_t* token)
    {
        const std::wstring t(token);
        if (m_s.compare(m_n, t.size(), t) != 0)
            return false;
        m_n += t.size();
        return true;
    }
    void SkipSpace()
    {
        while (m_n < m_s.size() && (m_s[m_n] == L' ' || m_s[m_n] == L'\t' || m_s[m_n] == L'\r' || m_s[m_n] == L'\n'))
            ++m_n;
    }
    /// Character data up to the next "<", decoded once; a stray ">" or an unknown reference fails.
    bool Text(std::wstring& out)
    {
        const size_t end = m_s.find(L'<', m_n);
        if (end == std::wstring::npos)
            return false;
        const std::wstring raw = m_s.substr(m_n, end - m_n);
        m_n = end;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != L'&')
                continue;
            const size_t semi = raw.find(L';', i);
            if (semi == std::wstring::npos || semi - i > 12)
                return false;
            const std::wstring ref = raw.substr(i + 1, semi - i - 1);
            const bool known = ref == L"amp" || ref == L"lt" || ref == L"gt" || ref == L"apos" || ref == L"quot" ||
                               (ref.size() > 1 && ref[0] == L'#');
            if (!known)
                return false;
        }
        out = zUnescapeXMLCharacters(raw);
        return true;
    }

    const std::wstring& m_s;
    size_t m_n = 0;
};

const wchar_t* const kCorpus = L"/Corpus";
} // namespace

bool zReadCorpusInterchange(const std::wstring& text, std::vector<zsCorpusSentence>& out, size_t cap, size_t* dropped)
{
    out.clear();
    if (dropped)
        *dropped = 0;
    if (text.rfind(L"<zdCorpus>", 0) != 0)
        return false;
    std::vector<zsCorpusSentence> all;
    zcInterchangeReader reader(text);
    if (!reader.Read(all))
        return false;
    for (zsCorpusSentence& s : all) {
        if (s.sExample.empty())
            continue;
        if (out.size() >= cap) {
            if (dropped)
                ++*dropped;
            continue;
        }
        out.push_back(std::move(s));
    }
    return true;
}

std::wstring zWriteCorpusInterchange(const std::vector<zsCorpusSentence>& sentences)
{
    auto esc = [](const std::wstring& t) { return zEscapeXMLCharacters(t); };
    std::wstring out = L"<zdCorpus>";
    for (size_t i = 0; i < sentences.size(); ++i) {
        if (i)
            out += L"\r\n";
        out += L"<sentence>" + esc(sentences[i].sExample);
        if (!sentences[i].sSource.empty())
            out += L"<source>" + esc(sentences[i].sSource) + L"</source>";
        out += L"</sentence>";
    }
    return out + L"</zdCorpus>";
}

zsExampleOptions zsExampleOptions::FromOptions()
{
    zsExampleOptions o;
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
    r.sElementName = elem->GetName();
    zcAttribute* sentence = elem->FindAttributeByID(1);
    if (!sentence) {
        r.eRefusal = zeExampleRefusal::NoAttribute;
        return r;
    }
    zcNode* parent = target;
    while (parent && !zMayAddChildElement(parent, elem))
        parent = parent->GetParent();
    if (!parent || parent->IsClass(NODE_SECTION) || parent->IsClass(NODE_DICTIONARY)) {
        r.eRefusal = zeExampleRefusal::NoParent;
        return r;
    }
    zcEntry* entry = zGetNodeEntry(parent, true);
    if (requestModify && !requestModify(entry)) {
        r.eRefusal = zeExampleRefusal::NotModifiable;
        return r;
    }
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
            r.bTranslationDropped = true;
            r.sTranslation = translation;
            moLogVisibleWarning(L"Extracted translation (%ls) but no attribute named Translation", translation.c_str());
        }
    }
    AutoAddRequiredChildren(node, false, doc);
    parent->AddChildOrdered(node);
    r.pNode = node;
    return r;
}
