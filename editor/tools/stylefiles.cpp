/*
 * Turns style sets into a line-based text and applies such text to a document again. Writing walks
 * a set's styles, then its order items, and emits names beside the IDs; loading resolves the names
 * against the structure of the receiving document. zApplyStyleFileText checks the whole text
 * before zcStyleFileReader sees its first line, so a refusal comes before any change. The reader
 * keeps the current set and section between lines, so a set's header must come before its style
 * and order lines. Counts and skip reasons gather in one zsStyleLoadResult, from which
 * zStyleLoadReport builds the message.
 */
#include "editor/tools/stylefiles.h"

#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"
#include "quendle/text/path.h"
#include "quendle/text/stream.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace
{

// Caps the listed reasons only; nSkipped goes on counting beyond it.
constexpr size_t kSkippedListed = 20;

// Gives the name that StyleLine looks up on loading: "sense" for an element style, "sense|id" for
// an attribute style. A style of another type, or one whose pointers are not set, gets "-".
std::wstring StyleName(const zcStyle& style)
{
    if (style.GetType() == STYLE_ELEMENT)
        if (const zcElement* e = static_cast<const zcStyleElement&>(style).pElement)
            return e->GetName();
    if (style.GetType() == STYLE_ATTRIBUTE)
    {
        const auto& s = static_cast<const zcStyleAttribute&>(style);
        if (s.pElement && s.pAttribute)
            return std::wstring(s.pElement->GetName()) + L"|" + s.pAttribute->GetName();
    }
    return L"-";
}

// Both IDs stay 0 unless the style's target is complete, so an attribute style lacking either
// pointer writes "0,0" beside the "-" of StyleName.
void StyleIDs(const zcStyle& style, long& elem, long& attr)
{
    elem = attr = 0;
    if (style.GetType() == STYLE_ELEMENT)
    {
        if (const zcElement* e = static_cast<const zcStyleElement&>(style).pElement)
            elem = (long)e->GetID();
    }
    else if (style.GetType() == STYLE_ATTRIBUTE)
    {
        const auto& s = static_cast<const zcStyleAttribute&>(style);
        if (s.pElement && s.pAttribute)
        {
            elem = (long)s.pElement->GetID();
            attr = (long)s.pAttribute->GetID();
        }
    }
}

// A small state machine fed one line at a time. m_eMode picks the section and m_pSet the set being
// filled; both last until a later line changes them, and a line that cannot be applied is counted
// and passed over without ending the load.
class zcStyleFileReader
{
public:
    zcStyleFileReader(zcDocument* doc, zsStyleLoadResult& result) : m_pDoc(doc), m_Result(result) {}

    // False once "$" was read.
    bool Line(int number, const std::wstring& line)
    {
        m_nLine = number;
        // The three "$" markers are tested before anything else, so they count in either section.
        // The test for an empty line has to precede the header test, because front() and back()
        // need at least one character. A bracketed line is a header only in the styles section;
        // among order lines it is handled as an order line.
        if (line == L"$STYLES")
            m_eMode = Mode::Styles;
        else if (line == L"$ORDER")
            m_eMode = Mode::Order;
        else if (line == L"$")
            return false;
        else if (line.empty())
            ;
        else if (m_eMode == Mode::Styles && line.front() == L'[' && line.back() == L']' && line.size() >= 2)
            Header(line.substr(1, line.size() - 2));
        else if (m_eMode == Mode::Styles)
            StyleLine(line);
        else
            OrderLine(line);
        return true;
    }

private:
    enum class Mode { Styles, Order };

    void Skip(const std::wstring& why)
    {
        // Returns nothing, so that the line handlers can leave with "return Skip(...)" and count a
        // line once.
        ++m_Result.nSkipped;
        if (m_Result.aSkipped.size() < kSkippedListed)
            m_Result.aSkipped.push_back(L"line " + std::to_wstring(m_nLine) + L": " + why);
    }

    zcElement* Element(const std::wstring& name)
    {
        // The name index is built at the first lookup and serves the whole load, since loading
        // styles adds no elements to the structure. emplace keeps the first element when two share
        // a name.
        if (m_Elements.empty())
            if (zcDTD* dtd = m_pDoc->GetDTD())
                for (unsigned i = 0; i < dtd->GetNumElements(); ++i)
                    if (zcElement* e = dtd->GetElement(i))
                        m_Elements.emplace(e->GetName(), e);
        const auto it = m_Elements.find(name);
        return it == m_Elements.end() ? nullptr : it->second;
    }

    // The current set's element styles and element orders by element, made when first needed.
    zcStyle* ElementStyle(zcElement* elem)
    {
        // A flag rather than an empty-map test, because a set without element styles would
        // otherwise be scanned again on each call.
        if (!m_bStylesIndexed)
        {
            m_bStylesIndexed = true;
            for (unsigned i = 0; i < m_pSet->GetNumStyles(); ++i)
                if (zcStyle* st = m_pSet->GetStyle(i); st && st->GetType() == STYLE_ELEMENT)
                    m_ElementStyles.emplace(static_cast<zcStyleElement*>(st)->pElement, st);
        }
        const auto it = m_ElementStyles.find(elem);
        if (it != m_ElementStyles.end())
            return it->second;
        // The new style goes into the index as well, so a later line for the same element finds it
        // instead of adding a second one.
        zcStyle* st = m_pSet->AddStyle(new zcStyleElement(elem));
        m_ElementStyles.emplace(elem, st);
        return st;
    }

    zcElementOrderItems* OrderOf(const std::wstring& name)
    {
        // Unlike ElementStyle this creates nothing: null means the set has no order for that
        // element, and the caller skips the line.
        zcOrder* order = m_pSet->GetOrder();
        if (!m_bOrdersIndexed)
        {
            m_bOrdersIndexed = true;
            for (unsigned i = 0; i < order->GetNumElements(); ++i)
                if (zcElementOrderItems* e = order->GetOrderElementByIndex(i); e && e->GetElement())
                    m_Orders.emplace(e->GetElement()->GetName(), e);  // the first of a name counts
        }
        const auto it = m_Orders.find(name);
        return it == m_Orders.end() ? nullptr : it->second;
    }

    void Header(const std::wstring& name)
    {
        // Both indexes hold pointers into the previous set, which may be the very set deleted
        // below, so they are emptied before anything else happens.
        m_bStylesIndexed = m_bOrdersIndexed = false;
        m_ElementStyles.clear();
        m_Orders.clear();
        ++m_Result.nSets;
        int found = -1;
        for (unsigned i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
            if (const wchar_t* n = m_pDoc->GetStyleSet(i)->GetName(); n && name == n)
            {
                found = (int)i;
                break;
            }
        // The set at index 0 is edited in place because it is the model the other sets are cloned
        // from. With sets A and B in the document and a file holding [A] then [B], A takes its
        // lines first; B is then deleted and rebuilt as a clone of A with those lines already in
        // it.
        if (found == 0)
        {
            m_pSet = m_pDoc->GetStyleSet(0);
            return;
        }
        // An index above 0 means that set 0 remains after the deletion, so there is still a set to
        // clone.
        if (found > 0)
            m_pDoc->DeleteStyleSet((unsigned)found);
        // Null when the document has no set at all or the clone fails; a new set with default
        // styles then takes its place.
        zcStyles* set = m_pDoc->GetNumStyleSets() ? zCloneStyleSet(m_pDoc->GetStyleSet(0), name.c_str()) : nullptr;
        if (!set)
        {
            set = new zcStyles(name.c_str());
            m_pDoc->AddStyleSet(set);
            zCreateDefaultStyles(m_pDoc, set);
        }
        else
            m_pDoc->AddStyleSet(set);
        m_pSet = set;
    }

    void StyleLine(const std::wstring& line)
    {
        if (!m_pSet)
            return Skip(L"a style before the first style-set name");
        std::vector<std::wstring> f;
        // A line such as 7,0,sense,"..." splits into four fields. The two IDs in f[0] and f[1] are
        // not read, since they may differ between documents; f[2] names the target and f[3] holds
        // the style text.
        if (zStrTok(line, f, L",", L'"') < 4)
            return Skip(L"not a style line");
        const std::wstring& name = f[2];
        zcStyle* style = nullptr;
        // A bar marks an attribute style: "sense|id" is split at the first bar into element
        // "sense" and attribute "id".
        if (name.find(L'|') != std::wstring::npos)
        {
            const std::wstring elemName = zStrBeforeFirst(name, L"|"), attrName = zStrAfterFirst(name, L"|");
            zcElement* elem = Element(elemName);
            if (!elem)
                return Skip(L"no element \"" + elemName + L"\"");
            zcAttribute* attr = elem->FindAttributeByName(attrName.c_str());
            if (!attr)
                return Skip(L"no attribute \"" + attrName + L"\" of \"" + elemName + L"\"");
            style = m_pSet->FindAttributeStyle(elem, attr);
            if (!style)
                style = m_pSet->AddStyle(new zcStyleAttribute(elem, attr));
        }
        else
        {
            zcElement* elem = Element(name);
            if (!elem)
                return Skip(L"no element \"" + name + L"\"");
            style = ElementStyle(elem);
        }
        // Undoes the newline replacement of zStyleSetFileBlock before the style reads its text.
        // The line counts as applied only when that reading succeeds.
        if (!style || !style->SetStyleFromCSVString(zStrReplace(f[3], zSTYLE_FILE_NEWLINE, L"\n")))
            return Skip(L"the style of \"" + name + L"\" could not be read");
        ++m_Result.nStyles;
    }

    void OrderLine(const std::wstring& line)
    {
        if (!m_pSet || !m_pSet->GetOrder())
            return Skip(L"an order line before the first style-set name");
        std::vector<std::wstring> f;
        // Exactly four fields are needed: kind, owning element, item name and shown flag, as in
        // Attribute,"sense","id",1.
        if (zStrTok(line, f, L",", L'"') != 4)
            return Skip(L"not an order line");
        zcElementOrderItems* items = OrderOf(f[1]);
        if (!items)
            return Skip(L"no order of element \"" + f[1] + L"\"");
        zcElement* elem = items->GetElement();
        int index = -1;
        // The names lead to the item's ID in this document, and the ID to its index among the
        // owner's order items. For PCDATA the name field plays no part in the search.
        if (f[0] == L"Attribute")
        {
            const zcAttribute* attr = elem->FindAttributeByName(f[2].c_str());
            if (!attr)
                return Skip(L"no attribute \"" + f[2] + L"\" of \"" + f[1] + L"\"");
            index = items->FindIndexAttribute((unsigned)attr->GetID());
        }
        else if (f[0] == L"Element")
        {
            const int child = elem->GetChildIndexByName(f[2].c_str());
            const zcElement* c = child >= 0 ? elem->GetChild((unsigned)child).pElement : nullptr;
            if (!c)
                return Skip(L"no child \"" + f[2] + L"\" of \"" + f[1] + L"\"");
            index = items->FindIndexElement((unsigned)c->GetID());
        }
        else if (f[0] == L"PCDATA")
            index = items->FindIndexPCDATA();
        else
            return Skip(L"unknown order item \"" + f[0] + L"\"");
        // The structure may know the attribute or child while this set's order has no item for it;
        // no item is created here.
        if (index < 0)
            return Skip(L"\"" + f[2] + L"\" is not in the order of \"" + f[1] + L"\"");
        // Visibility is set before the move, because afterwards the index no longer points at this
        // item. Moving each listed item to the end builds the file's order: with items A, B, C, D
        // and lines for C then A, the items become A, B, D, C and then B, D, C, A. Any flag other
        // than "1" hides the item.
        items->GetOrderItem((unsigned)index)->SetVisible(f[3] == L"1");
        items->MoveItemToEnd((unsigned)index);
        ++m_Result.nOrderItems;
    }

    zcDocument* m_pDoc;
    // Refers to the caller's result, which must outlive the reader.
    zsStyleLoadResult& m_Result;
    std::unordered_map<std::wstring, zcElement*> m_Elements;
    std::unordered_map<const zcElement*, zcStyle*> m_ElementStyles;
    std::unordered_map<std::wstring, zcElementOrderItems*> m_Orders;
    bool m_bStylesIndexed = false, m_bOrdersIndexed = false;
    zcStyles* m_pSet = nullptr;
    Mode m_eMode = Mode::Styles;
    int m_nLine = 0;
};

// The lines of the text, line ends ("\n", "\r\n") removed.
std::vector<std::string> Lines(std::string_view bytes)
{
    // "a\r\nb\n" gives "a" and "b": after the last line end start equals the size, so no empty
    // line is added. Empty lines in between are kept, which keeps the line numbers in skip reasons
    // right.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size())
    {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::string zStyleSetFileBlock(const zcStyles& set)
{
    std::wstring out = L"$STYLES\n[";
    out += set.GetName() ? set.GetName() : L"";
    out += L"]\n";
    for (unsigned i = 0; i < set.GetNumStyles(); ++i)
    {
        const zcStyle* style = set.GetStyle(i);
        if (!style)
            continue;
        long elem = 0, attr = 0;
        StyleIDs(*style, elem, attr);
        // Line breaks become the marker because the reader cuts the text at each "\n" before it
        // looks at quotes; a raw break would tear one style into two lines.
        out += std::to_wstring(elem) + L"," + std::to_wstring(attr) + L"," + StyleName(*style) + L"," +
               zEscapeCSVString(zStrReplace(style->GetStyleAsCSVString(), L"\n", zSTYLE_FILE_NEWLINE)) + L"\n";
    }
    out += L"$ORDER\n";
    if (const zcOrder* order = set.GetOrder())
        for (unsigned i = 0; i < order->GetNumElements(); ++i)
        {
            const zcElementOrderItems* items = order->GetOrderElementByIndex(i);
            // Order lines are found again by the owner's name, so a group without an element has
            // nothing to be written under.
            if (!items || !items->GetElement())
                continue;
            const std::wstring owner = items->GetElement()->GetName();
            for (unsigned j = 0; j < items->GetNumOrderItems(); ++j)
            {
                const zcOrderItem* item = items->GetOrderItem(j);
                if (!item)
                    continue;
                // An item whose pointer is null or whose type is none of the three is left out. A
                // shown child gives a line such as Element,"entry","sense",1.
                std::wstring kind, name;
                if (item->GetType() == ORDER_ELEMENT)
                {
                    const zcElement* e = static_cast<const zcOrderElement*>(item)->pElement;
                    if (!e)
                        continue;
                    kind = L"Element", name = e->GetName();
                }
                else if (item->GetType() == ORDER_ATTRIBUTE)
                {
                    const zcAttribute* a = static_cast<const zcOrderAttribute*>(item)->pAttribute;
                    if (!a)
                        continue;
                    kind = L"Attribute", name = a->GetName();
                }
                else if (item->GetType() == ORDER_PCDATA)
                    kind = L"PCDATA", name = L"pcdata";
                else
                    continue;
                out += kind + L",\"" + owner + L"\",\"" + name + L"\"," + (item->IsVisible() ? L"1" : L"0") + L"\n";
            }
        }
    return zToUTF8(out);
}

std::string zStyleFileText(const std::vector<const zcStyles*>& sets)
{
    std::string out;
    // Null sets are passed over, and the closing "$" is written even when no set is left.
    for (const zcStyles* set : sets)
        if (set)
            out += zStyleSetFileBlock(*set);
    return out + "$\n";
}

std::vector<const zcStyles*> zAllStyleSets(const zcDocument& doc)
{
    // The pointers are borrowed from the document and hold only as long as it keeps those sets.
    std::vector<const zcStyles*> sets;
    for (unsigned i = 0; i < doc.GetNumStyleSets(); ++i)
        sets.push_back(doc.GetStyleSet(i));
    return sets;
}

bool zWriteStyleFile(const std::wstring& path, const std::string& text, std::wstring& error)
{
    zcFileOutStream out(path);
    if (!out.IsOpened())
    {
        error = L"The file " + path + L" could not be opened for writing: " + zFromUTF8(std::strerror(errno)) + L".";
        return false;
    }
    // Commit is not called after a short write, so incomplete text is not put in place of the old
    // file.
    if (out.Write(text) != text.size() || !out.Commit())
    {
        error = L"The file " + path + L" could not be written: " + zFromUTF8(std::strerror(errno)) +
                L". Nothing was changed on disk.";
        return false;
    }
    return true;
}

zsStyleLoadResult zApplyStyleFileText(zcDocument* doc, const std::string& bytes)
{
    zsStyleLoadResult result;
    if (!doc)
    {
        result.sError = L"No document is open.";
        return result;
    }
    std::string_view text = bytes;
    // With the mark left in, the first line would not equal "$STYLES" and would not be recognised.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (!zIsValidUTF8(text))
    {
        result.sError = L"This is not a style file: it is not UTF-8 text. Nothing was changed.";
        return result;
    }
    const std::vector<std::string> lines = Lines(text);
    // The marker must be a whole line, matched as exactly as the reader matches it. Looking for it
    // before the reader exists is what lets the refusal say that nothing was changed.
    bool hasStyles = false;
    for (const std::string& line : lines)
        if (line == "$STYLES")
        {
            hasStyles = true;
            break;
        }
    if (!hasStyles)
    {
        result.sError = L"This is not a style file: it holds no \"$STYLES\" line. Nothing was changed.";
        return result;
    }
    zcStyleFileReader reader(doc, result);
    for (size_t i = 0; i < lines.size(); ++i)
        if (!reader.Line((int)i + 1, zFromUTF8(lines[i])))
            break;
    // Means the text was accepted, not that its lines applied: it is true even when all of them
    // were skipped.
    result.bLoaded = true;
    return result;
}

zsStyleLoadResult zLoadStyleFile(zcDocument* doc, const std::wstring& path)
{
    std::string bytes;
    if (!zReadFileBytes(path, bytes))
    {
        zsStyleLoadResult result;
        result.sError = L"The file " + path + L" could not be read: " + zFromUTF8(std::strerror(errno)) + L".";
        return result;
    }
    return zApplyStyleFileText(doc, bytes);
}

std::wstring zStyleLoadReport(const zsStyleLoadResult& r)
{
    if (!r.bLoaded)
        return r.sError;
    std::wstring out = zStrFormat(L"Styles loaded: %d style set(s), %d style(s), %d order item(s).", r.nSets,
                                  r.nStyles, r.nOrderItems);
    if (r.nSkipped)
    {
        out += zStrFormat(L"\n\n%d line(s) were skipped", r.nSkipped);
        out += r.nSkipped > (int)r.aSkipped.size() ? zStrFormat(L" (the first %d listed):", (int)r.aSkipped.size())
                                                    : std::wstring(L":");
        for (const std::wstring& s : r.aSkipped)
            out += L"\n" + s;
    }
    return out;
}
