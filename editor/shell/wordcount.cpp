/*
 * Counts the words of a dictionary's node tree and of its entries' formatted text, then turns the
 * counts into HTML pages. Counting and rendering are joined by plain data: the counting functions
 * fill scopes or tagged rows, and the report builders read them without needing a formatter or a
 * progress display. Formatting and loading come in as callbacks. Scopes use raw element and
 * attribute pointers as map keys and the whole-document report asks those objects for their names,
 * so it must be built while the document still exists.
 */
#include "editor/shell/wordcount.h"

#include "Shared/htmlview/pagehead.h"

#include <algorithm>
#include <cwchar>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/escape.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

// Walks depth first and adds to whatever wc already holds, so the caller decides where a scope
// starts by passing a fresh one. A null node adds nothing, which lets a missing section or child
// pass without a test at the call.
void zStatsCountTextWords(zsWordCount& wc, zcNode* node)
{
    if (!node)
        return;
    if (node->IsClass(NODE_TEXTNODE))
    {
        // One count goes to up to three places: a text of 5 words below a typed element raises
        // m_nWords, m_nTextWords and that element's table row by 5.
        const uint64_t w = zCountWords(static_cast<zcText*>(node)->GetText());
        wc.m_nWords += w;
        wc.m_nTextWords += w;
        zcNode* parent = node->GetParent();
        // A text node whose parent has no element type still counts in the totals but gets no row,
        // so the element rows can add up to less than m_nTextWords.
        if (parent && parent->GetElement())
            wc.m_ElementWords[parent->GetElement()] += w;
    }
    else if (!node->IsClass(NODE_ERROR) && node->GetElement())
    {
        for (unsigned i = 0; i < node->GetNumAttributes(); ++i)
        {
            zcAttribute* attr = node->GetAttrDesc((int)i);
            if (!attr || attr->GetType() == ATTR_NDATA)
                continue;
            // A row is made even for a count of 0, because operator[] creates it. Attribute words
            // go to m_nWords but not to m_nTextWords, which is how the two totals differ.
            const uint64_t w = zCountWords(node->GetAttributeDisplayAsString(attr, L","));
            wc.m_nWords += w;
            wc.m_AttributeWords[attr] += w;
        }
    }
    for (zcNode* child : node->GetChildren())
        zStatsCountTextWords(wc, child);
}

bool zCountFormattedWords(zcLanguage* section, const zfnEntryText& entryText, zcProgress* progress,
                          const std::wstring& progressTitle, uint64_t& words)
{
    // Nothing to count is success, not cancellation: false is kept for the user's cancel, and
    // callers abandon the whole report on it.
    if (!section || !entryText)
        return true;
    const int n = section->GetNumEntries();
    if (progress)
        progress->Init(progressTitle, L"-", n, 239);
    for (int j = 0; j < n; ++j)
    {
        // At this point j entries are finished, so the position is j while the text names the
        // entry about to be counted: the first pass gives position 0 and "1/n".
        if (progress && progress->ShouldUpdate())
        {
            wchar_t text[64];
            std::swprintf(text, 64, L"%d/%d", j + 1, n);
            if (!progress->Update(j, text))
                return false;
        }
        if (zcEntry* entry = section->GetEntry(j))
            words += zCountWords(entryText(entry));
    }
    return true;
}

std::wstring zWordCountEntryName(zcEntry* entry)
{
    if (!entry)
        return std::wstring();
    // A lemma sign "bank" with homonym number 2 gives "bank 2"; with number 0, or without the
    // attribute, it stays "bank".
    std::wstring name = entry->GetLemmaSignL();
    if (entry->HasHomNumAttribute() && entry->GetHomNum() > 0)
        name += L" " + std::to_wstring(entry->GetHomNum());
    return name;
}

bool zCollectTaggedWordCounts(zcLanguage* section, const std::set<uint32_t>& ids, const zfnEntryText& entryText,
                              const std::function<bool(zcEntry*)>& load, zcProgress* progress,
                              const std::wstring& progressTitle, std::vector<zsTaggedWordCountRow>& rows)
{
    // Works in three stages: find and load the entries, sort them, then format and count.
    // Cancelling is possible in the first stage only, before any row is added, so a false result
    // leaves rows empty.
    rows.clear();
    if (!section || !entryText)
        return true;
    const int n = static_cast<int>(ids.size());
    if (progress)
        progress->Init(progressTitle, L"-", n, 239);
    std::vector<zcEntry*> entries;
    entries.reserve(ids.size());
    int j = 0;
    for (uint32_t id : ids)
    {
        if (progress && progress->ShouldUpdate())
        {
            wchar_t text[64];
            std::swprintf(text, 64, L"%d/%d", j + 1, n);
            if (!progress->Update(j, text))
                return false;
        }
        // Counts the IDs visited, not the entries found, so the progress still reaches n when some
        // IDs name no entry or fail to load.
        ++j;
        zcEntry* entry = section->FindEntryByID(id);
        // Without a load callback an entry that was found is taken as it is.
        if (entry && (!load || load(entry)))
            entries.push_back(entry);
    }
    // The set delivered the IDs in ascending order, and a stable sort keeps that order for entries
    // the section compares as equal.
    std::stable_sort(entries.begin(), entries.end(), [section](zcEntry* a, zcEntry* b) {
        return section->CmpLemmaSignsAndHomNum(a, b) < 0;
    });
    for (zcEntry* entry : entries)
        rows.push_back({zCountWords(entryText(entry)), zWordCountEntryName(entry)});
    return true;
}

bool zCountDocumentWords(zcDocument* doc, const zfnFormattedSectionCount& formatted,
                         std::vector<zsWordCount>& scopes)
{
    scopes.clear();
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    if (!dict)
        return false;
    // Scope 0 gets its own walk from the dictionary node instead of a sum over the sections, so
    // text and attributes outside any section are included.
    scopes.emplace_back();
    zStatsCountTextWords(scopes[0], dict);
    const int numSections = dict->GetNumLanguages();
    // A single section would only repeat scope 0, so no second scope is made and its formatted
    // words go straight into the total.
    if (numSections < 2)
    {
        for (int i = 0; i < numSections; ++i)
            if (formatted && !formatted(dict->GetLanguage(i), scopes[0].m_nFormattedWords))
                return false;
        return true;
    }
    for (int i = 0; i < numSections; ++i)
    {
        zcLanguage* section = dict->GetLanguage(i);
        zsWordCount scope;
        if (const wchar_t* name = section ? section->GetName() : nullptr)
            scope.m_sSectionName = name;
        zStatsCountTextWords(scope, section);
        // On a cancel the scopes finished so far stay in the vector, so the caller must go by the
        // result and not by whether scopes is empty.
        if (formatted && section && !formatted(section, scope.m_nFormattedWords))
            return false;
        // Formatted words exist per section only, so the total is summed here: sections with 120
        // and 80 leave 200 in scope 0.
        scopes[0].m_nFormattedWords += scope.m_nFormattedWords;
        scopes.push_back(std::move(scope));
    }
    return true;
}

namespace
{

std::string Commafy(uint64_t n) { return zCommafyIntC(n); }

// Null text becomes an empty string, and escaping comes before the conversion to UTF-8 because it
// works on wide characters.
std::string Esc(const wchar_t* text) { return zToUTF8(zEscapeHTMLChars(text ? text : L"")); }

const char* const kTableOpen = "<table border=0 style=\"border:1px solid gray;margin-bottom:4px;\">";

template <class T>
std::vector<std::pair<T*, uint64_t>> SortedRows(const std::map<T*, uint64_t>& table)
{
    // The map is ordered by pointer value, which differs from run to run, so the rows are copied
    // into a vector that can be sorted by name.
    return std::vector<std::pair<T*, uint64_t>>(table.begin(), table.end());
}

}  // namespace

std::string zBuildWordCountReport(const std::string& head, const std::vector<zsWordCount>& scopes)
{
    // Scope 0 is the total, so 3 scopes mean 2 sections and the headings read "Section 1/2" and
    // "Section 2/2". The test for empty keeps the unsigned subtraction from wrapping.
    const size_t numSections = scopes.empty() ? 0 : scopes.size() - 1;
    std::string html = head;
    html += "<p style=\"font-family: arial;font-size:1em;\">";
    html += "<div><b>Total word counts:</b></div>";
    for (size_t s = 0; s < scopes.size(); ++s)
    {
        if (s == 0)
            html += "<b>Total</b>";
        else
            html += "<b>Section " + std::to_string(s) + "/" + std::to_string(numSections) + " " +
                    Esc(scopes[s].m_sSectionName.c_str()) + "</b>";
        html += kTableOpen;
        html += "<tr><td>Data/Structured (e.g. 'Tree View' and Attributes)</td><td align=\"right\"><b>" +
                Commafy(scopes[s].m_nWords) + "</b></td></tr>";
        html += "<tr><td>Styled/Formatted (e.g. Preview Area)</td><td align=\"right\"><b>" +
                Commafy(scopes[s].m_nFormattedWords) + "</b></td></tr>";
        html += "</table>";
    }
    html += "<div>&nbsp;</div><div><b>Per-field word counts:</b></div>";
    for (size_t s = 0; s < scopes.size(); ++s)
    {
        const zsWordCount& wc = scopes[s];
        if (s == 0)
            html += "<b>Total</b>";
        else
            html += "<b>Section " + std::to_string(s) + "/" + std::to_string(numSections) + "</b>";
        html += kTableOpen;
        html += "<tr><td>[text]</td><td align=\"right\">" + Commafy(wc.m_nTextWords) + "</td></tr>";

        auto elements = SortedRows(wc.m_ElementWords);
        std::stable_sort(elements.begin(), elements.end(), [](const auto& a, const auto& b) {
            return std::wcscmp(a.first->GetName(), b.first->GetName()) < 0;
        });
        for (const auto& [elem, words] : elements)
            html += "<tr><td>" + Esc(elem->GetName()) + "-&gt;[text]</td><td align=\"right\">" +
                    Commafy(words) + "</td></tr>";

        auto attributes = SortedRows(wc.m_AttributeWords);
        std::stable_sort(attributes.begin(), attributes.end(), [](const auto& a, const auto& b) {
            const zcElement* ea = a.first->GetOwnerElement();
            const zcElement* eb = b.first->GetOwnerElement();
            // An attribute without an owner compares as if its element name were empty, so it
            // sorts before the named ones. Equal names fall through to the attribute index.
            const int c = std::wcscmp(ea ? ea->GetName() : L"", eb ? eb->GetName() : L"");
            if (c != 0)
                return c < 0;
            return a.first->GetAttributeIndex() < b.first->GetAttributeIndex();
        });
        for (const auto& [attr, words] : attributes)
        {
            const zcElement* owner = attr->GetOwnerElement();
            html += "<tr><td>" + Esc(owner ? owner->GetName() : L"") + "::" + Esc(attr->GetName()) +
                    "</td><td align=\"right\">" + Commafy(words) + "</td></tr>";
        }
        html += "</table>";
    }
    html += "</body></html>";
    return html;
}

std::string zBuildTaggedWordCountReport(const std::string& head,
                                        const std::vector<std::vector<zsTaggedWordCountRow>>& sections,
                                        const std::wstring& totalLabel)
{
    std::string html = head;
    html += "<div><b>Tagged Entry Word Counts:</b></div>";
    for (const auto& rows : sections)
    {
        html += "<div>&nbsp;</div><div><b>Section:</b></div><div>&nbsp;</div>";
        html += "<table border=0 cellspacing=1 cellpadding=1>";
        // The total starts again for each section; no sum over all sections is made.
        uint64_t total = 0;
        for (const zsTaggedWordCountRow& row : rows)
        {
            total += row.nWords;
            html += "<tr><td align=right>" + std::to_string(row.nWords) + "</td><td>" +
                    Esc(row.sEntry.c_str()) + "</td></tr>";
        }
        html += "<tr><td align=right>" + std::to_string(total) + "</td><td><b>" +
                Esc(totalLabel.c_str()) + "</b></td></tr></table><div>&nbsp;</div>";
    }
    html += "</body></html>";
    return html;
}

std::string zWordCountPageHead()
{
    std::string head;
    zGenerateHTMLHeader(head, "-", false, nullptr, nullptr, nullptr, nullptr, nullptr);
    return head;
}
