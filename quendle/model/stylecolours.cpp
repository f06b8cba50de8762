/*
 * Loads and saves the foreground and background colours of a document's current style set as a
 * tab-separated text file. Each line names an element, or an element and attribute joined by a
 * dot, and gives two colours. Both loaders match names to styles the set already holds and create
 * none. The lenient loader applies each good line as it reads it, while the checked one throws on
 * a malformed line before any colour has changed.
 */
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/styles.h"
#include "quendle/text/stream.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"

namespace {

// A "-" unsets the colour. Empty text is refused, since a valid colour has exactly six hex digits,
// and out is left untouched on failure.
bool ReadColour(const std::wstring& text, std::wstring& out)
{
    if (text == L"-") {
        out.clear();
        return true;
    }
    if (!IsValidColourString(text))
        return false;
    out = text;
    return true;
}

}  // namespace

// Returns false only when there is no current set or the file cannot be read. Skipped lines still
// give true, so a caller that cares must look at skippedLines.
bool zLoadColours(zcDocument* doc, const std::wstring& path, int* skippedLines)
{
    if (skippedLines)
        *skippedLines = 0;
    zcStyles* set = doc ? doc->GetCurrentStyles() : nullptr;
    if (!set)
        return false;
    std::wstring text;
    if (!zLoadFileIntoString(path, text))
        return false;

    std::wistringstream in(text);
    std::wstring line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so the logged number matches the line in the
        // file.
        ++lineNo;
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        if (line.empty() || line[0] == L'#')
            continue;
        std::vector<std::wstring> f = zStrSplit(line, L"\t");
        std::wstring fore, back;
        zcStyle* style = nullptr;
        // The name is looked up only once both colours have parsed, so a null style below stands
        // for every kind of bad line.
        if (f.size() == 3 && ReadColour(f[1], fore) && ReadColour(f[2], back)) {
            // The first dot splits the name: "a.b" looks up attribute "b" of element "a", and
            // "a.b.c" looks up "b.c" of "a".
            size_t dot = f[0].find(L'.');
            if (dot == std::wstring::npos)
                style = set->FindElementStyleByName(f[0].c_str());
            else
                style = set->FindAttributeStyleByName(f[0].substr(0, dot).c_str(), f[0].substr(dot + 1).c_str());
        }
        if (!style) {
            moLog("Colour scheme line %d skipped: unknown name or bad colour", lineNo);
            if (skippedLines)
                ++*skippedLines;
            continue;
        }
        style->sColourF = fore;
        style->sColourB = back;
    }
    return true;
}

bool zSaveColours(zcDocument* doc, const std::wstring& path)
{
    zcStyles* set = doc ? doc->GetCurrentStyles() : nullptr;
    if (!set)
        return false;
    // The heading starts with "#", so both loaders skip it as a comment.
    std::wstring text = L"# element[.attribute]\tforeground\tbackground\n";
    auto colour = [](const std::wstring& c) { return c.empty() ? std::wstring(L"-") : c; };
    for (unsigned i = 0; i < set->GetNumStyles(); ++i) {
        const zcStyle* s = set->GetStyle(i);
        std::wstring name;
        if (s->GetType() == STYLE_ELEMENT) {
            // A style bound to no type has no name to be found by on loading, so it is left out.
            const zcElement* e = static_cast<const zcStyleElement*>(s)->pElement;
            if (!e)
                continue;
            name = e->GetName();
        } else {
            const auto* a = static_cast<const zcStyleAttribute*>(s);
            if (!a->pElement || !a->pAttribute)
                continue;
            name = std::wstring(a->pElement->GetName()) + L"." + a->pAttribute->GetName();
        }
        text += name + L"\t" + colour(s->sColourF) + L"\t" + colour(s->sColourB) + L"\n";
    }
    zcFileOutStream out(path, true);
    if (!out.IsOpened())
        return false;
    out.Write(zToUTF8(text));
    return !out.Fail() && out.Commit();
}

// An unknown name is only logged, so a scheme made for another structure still loads. The wrong
// number of fields or a bad colour throws.
void zLoadColoursChecked(zcDocument* doc, const std::wstring& path)
{
    const std::string file = zToUTF8(path);
    zcStyles* set = doc ? doc->GetCurrentStyles() : nullptr;
    if (!set)
        throw std::runtime_error(file + ": the document has no current style set");
    std::wstring text;
    if (!zLoadFileIntoString(path, text))
        throw std::runtime_error(file + ": the file cannot be read");

    // Everything is read before the first colour changes.
    struct Change
    {
        zcStyle* pStyle;
        std::wstring sFore, sBack;
    };
    std::vector<Change> changes;
    std::wistringstream in(text);
    std::wstring line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        if (line.empty() || line[0] == L'#')
            continue;
        const std::string where = file + ":" + std::to_string(lineNo) + ": ";
        std::vector<std::wstring> f = zStrSplit(line, L"\t");
        if (f.size() != 3)
            throw std::runtime_error(where + "expected a name, a foreground and a background colour separated by tabs");
        Change c{nullptr, {}, {}};
        if (!ReadColour(f[1], c.sFore) || !ReadColour(f[2], c.sBack))
            throw std::runtime_error(where + "a colour is six hexadecimal digits or \"-\"");
        const size_t dot = f[0].find(L'.');
        if (dot == std::wstring::npos)
            c.pStyle = set->FindElementStyleByName(f[0].c_str());
        else
            c.pStyle = set->FindAttributeStyleByName(f[0].substr(0, dot).c_str(), f[0].substr(dot + 1).c_str());
        if (!c.pStyle) {
            moLog("Colour scheme line %d skipped: the document has no such element or attribute", lineNo);
            continue;
        }
        changes.push_back(std::move(c));
    }
    // No style is added or removed between the passes, so the stored pointers still hold. If a
    // name occurs twice, its later line wins.
    for (const Change& c : changes) {
        c.pStyle->sColourF = c.sFore;
        c.pStyle->sColourB = c.sBack;
    }
}
