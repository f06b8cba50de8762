/*
 * Turns a node into the XML text an editor shows, together with the style runs that colour it, and
 * holds two string helpers. zAssignXMLEditStyles maps elements to style numbers;
 * zGenerateXMLEditText gives that table to a Generator, which walks the subtree and adds text and
 * runs side by side. The generator's byte counter ties the two together: text added other than
 * through Append would shift the runs that follow. The functions keep no state between calls, so a
 * table has to be built again when the styles change.
 */
#include "Shared/xmledit/xmltext.h"

#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/text/utf.h"

namespace {

// Hands out style numbers to colours: one per distinct colour, 2..255 without the default.
class ColourNumbers
{
public:
    explicit ColourNumbers(zsXMLEditStyles& out) : m_Out(out) {}
    // Claims a number for a colour without entering it in m_Colours; later requests for that
    // colour return this number instead of drawing a new one.
    void Record(const std::wstring& colour, int number) { m_ByColour[colour] = number; }
    int Number(const std::wstring& colour)
    {
        const auto known = m_ByColour.find(colour);
        if (known != m_ByColour.end())
            return known->second;
        if (m_nNext == kXMLStyleDefault)
            ++m_nNext;
        // The numbers 2 to 255 without 32 serve 253 colours. A 254th gets the default style and is
        // not remembered, while colours numbered earlier keep theirs.
        if (m_nNext > 255)
            return kXMLStyleDefault;
        const int number = m_nNext++;
        m_ByColour[colour] = number;
        m_Out.m_Colours[number] = colour;
        return number;
    }

private:
    zsXMLEditStyles& m_Out;
    std::map<std::wstring, int> m_ByColour;
    int m_nNext = 2;
};

// An empty colour stays empty, because callers test for that to see whether a colour is set.
std::wstring Hash(const std::wstring& hex)
{
    return hex.empty() ? hex : L"#" + hex;
}

// Runs count UTF-8 bytes, not characters: "é" is one character of the string but adds two here.
long Bytes(const std::wstring& text)
{
    return static_cast<long>(zUTF8Length(text));
}

struct Generator
{
    const zsXMLEditStyles* styles;
    bool hideIDs;
    zsXMLEditText out;
    long pos = 0;

    int StyleOf(zcNode* n, int inherited) const
    {
        if (!styles || !n->GetElement())
            return inherited;
        const auto it = styles->m_ElementStyles.find(n->GetElement()->GetID());
        return it == styles->m_ElementStyles.end() ? inherited : it->second;
    }

    // Compares with the last run, so aRuns must hold its first entry before the walk begins.
    void Run(int style)
    {
        if (out.aRuns.back().second != style)
            out.aRuns.push_back({pos, style});
    }

    void Append(const std::wstring& text)
    {
        out.sText += text;
        pos += Bytes(text);
    }

    // Appends a node and, by recursion, its children. For the edited node itself the surrounding
    // tags are left out and firstChild applies; children are written in full and fall back to
    // their parent's style.
    void Node(zcNode* n, bool edited, int firstChild, int inherited)
    {
        const int style = StyleOf(n, inherited);
        Run(style);
        const int cls = n->GetClassType();
        const bool textLike = cls == NODE_TEXTNODE || cls == NODE_CDATA;
        std::wstring own;
        if (cls == NODE_ERROR)
            own = static_cast<zcErrorNode*>(n)->GetErrorText();
        else if (textLike)
            own = n->GenerateXML(false, true, true);
        else if (!edited)
            own = n->GenerateXML(cls == NODE_REFERENCES, true, true);  // references live in the tag's content
        if (!edited && hideIDs && !textLike && cls != NODE_ERROR && n->GetElement() && n->GetID()) {
            const long name = Bytes(n->GetElement()->GetName());
            const long digits = static_cast<long>(std::to_string(n->GetID()).size());
            // The hidden run covers the blank, id=, both quotes and the digits. For `<b id="42">`
            // at byte 10 it starts at 10 + 1 + 1 = 12 and the normal style resumes at 10 + 1 + 2 +
            // 7 = 20, the closing bracket. Ending on `style` keeps the last run equal to the
            // current style, which Run relies on.
            out.aRuns.push_back({pos + name + 1, kXMLStyleHiddenID});
            out.aRuns.push_back({pos + name + digits + 7, style});
        }
        const bool leaf = textLike || cls == NODE_ERROR || cls == NODE_REFERENCES || n->GetNumChildren() == 0;
        if (leaf) {
            Append(own);
            return;
        }
        std::wstring start, end;
        // Cuts the childless XML between its tags: `<b id="5"></b>` gives `<b id="5">` and `</b>`,
        // and the children go in between. The edited node has an empty string here, so both parts
        // stay empty.
        const size_t split = own.find(L"><");
        if (split != std::wstring::npos) {
            start = own.substr(0, split + 1);
            end = own.substr(split + 1);
        }
        Append(start);
        int from = edited ? firstChild : 0;
        if (from < 0)
            from = 0;
        for (int i = from; i < n->GetNumChildren(); ++i)
            Node(n->GetChild(i), false, 0, style);
        // The last child may have left its own style in force, so the end tag has to switch back.
        Run(style);
        Append(end);
    }
};

} // namespace

zsXMLEditStyles zAssignXMLEditStyles(zcDocument* doc)
{
    zsXMLEditStyles result;
    zcStyles* set = doc ? doc->GetCurrentStyles() : nullptr;
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!set || !dtd)
        return result;
    ColourNumbers numbers(result);
    if (zcElement* lemma = dtd->GetElementByID(ELEMID_ENTRY)) {
        result.m_ElementStyles[lemma->GetID()] = kXMLStyleDefault;
        if (const zcStyleElement* style = set->FindElementStyle(lemma)) {
            result.m_sLemmaForeground = Hash(style->GetColourF());
            result.m_sLemmaBackground = Hash(style->GetColourB());
            // Reserving the entry's foreground for the default style lets other elements of the
            // same colour share number 32.
            if (!result.m_sLemmaForeground.empty())
                numbers.Record(result.m_sLemmaForeground, kXMLStyleDefault);
        }
    }
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
        zcElement* element = dtd->GetElement(i);
        if (!element || element->GetID() == ELEMID_DICTIONARY || element->GetID() == ELEMID_SECTION)
            continue;
        // If the entry element turns up in this loop, its colour is already recorded as 32, so its
        // mapping does not change.
        if (const zcStyleElement* style = set->FindElementStyle(element)) {
            const std::wstring colour = Hash(style->GetColourF());
            if (!colour.empty())
                result.m_ElementStyles[element->GetID()] = numbers.Number(colour);
        }
        // Attribute colours enter m_Colours but no element mapping; they use up numbers that later
        // elements could have had.
        for (unsigned a = 0; a < element->GetNumAttributes(); ++a)
            if (const zcStyleAttribute* style = set->FindAttributeStyle(element, element->GetAttribute(a))) {
                const std::wstring colour = Hash(style->GetColourF());
                if (!colour.empty())
                    numbers.Number(colour);
            }
    }
    return result;
}

int zXMLEditBaseStyle(zcNode* node, const zsXMLEditStyles* styles)
{
    if (!styles)
        return kXMLStyleDefault;
    for (zcNode* n = node; n; n = n->GetParent())
        if (n->GetElement()) {
            const auto it = styles->m_ElementStyles.find(n->GetElement()->GetID());
            if (it != styles->m_ElementStyles.end())
                return it->second;
        }
    return kXMLStyleDefault;
}

zsXMLEditText zGenerateXMLEditText(zcNode* node, int firstChild, const zsXMLEditStyles* styles, bool hideIDs)
{
    Generator g{styles, hideIDs, {}, 0};
    g.out.aRuns.push_back({0, zXMLEditBaseStyle(node, styles)});
    // A childless node passes whatever firstChild is, so that text and error nodes show their own
    // text. A start beyond the last child leaves empty text with the base run alone.
    if (node && (firstChild < node->GetNumChildren() || node->GetNumChildren() == 0))
        g.Node(node, true, firstChild, g.out.aRuns.back().second);
    return g.out;
}

std::wstring zStripNodeIDs(const std::wstring& text)
{
    static const std::wstring open = L" id=\"";
    std::wstring out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t hit = text.find(open, pos);
        if (hit == std::wstring::npos)
            break;
        size_t end = hit + open.size();
        while (end < text.size() && text[end] >= L'0' && text[end] <= L'9')
            ++end;
        // In `<b id="42">` the match is at 2 and the digits end at 9 on a quote, so `<b` is kept
        // and reading resumes at 10. For `id="x1"` no quote follows, so the opening is copied
        // unchanged and the search goes on behind it.
        if (end < text.size() && text[end] == L'"') {
            out.append(text, pos, hit - pos);
            pos = end + 1;
        } else {
            out.append(text, pos, end - pos);
            pos = end;
        }
    }
    out.append(text, pos, std::wstring::npos);
    return out;
}

// For "a &amp; b" and position 4, start moves left to 2 and end moves right to 7, just past the
// semicolon, which gives "amp".
std::wstring zEntityNameAt(const std::wstring& text, size_t pos)
{
    if (pos >= text.size())
        return std::wstring();
    size_t start = pos;
    while (start > 0 && text[start] != L' ' && text[start] != L'&')
        --start;
    if (text[start] == L' ')
        ++start;
    size_t end = pos;
    while (end < text.size() && text[end] != L' ' && text[end] != L';')
        ++end;
    if (end < text.size() && text[end] == L';')
        ++end;
    // The length test comes first: it rejects "&;" and a position on a blank, where start may
    // already lie beyond the text and must not be read.
    if (end <= start + 2 || text[start] != L'&' || text[end - 1] != L';')
        return std::wstring();
    return text.substr(start + 1, end - start - 2);
}
