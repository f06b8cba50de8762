/*
 * Edits a document's entities and moves them to and from declaration files. Each change finds its
 * entity and asks zMayEditStructure before it takes the write lock, so a refused call neither
 * locks nor announces. Loading collects the raw name and value pairs first and expands them only
 * while adding them, since expansion looks names up in the growing definition. Saving goes the
 * other way: the whole text is built in memory, then written in one step.
 */
#include "editor/structure/entities.h"

#include <algorithm>

#include "editor/structure/dtdelements.h"
#include "quendle/model/announce.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/escape.h"
#include "quendle/text/path.h"
#include "quendle/text/regex.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"

namespace {

// Group 1 is the name, group 2 the value without its quotes. Only the space character counts as a
// blank here, and both groups need at least one character.
const wchar_t* const kDeclaration = L"<!ENTITY +([^ ]+) +\"([^\"]+)\">";

// A negative index is stopped before the cast, which would turn -1 into a huge unsigned number.
zcEntity* EntityAt(zcDocument* doc, int index)
{
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    return dtd && index >= 0 ? dtd->GetEntity(static_cast<unsigned>(index)) : nullptr;
}

/// The character of a reference body ("#37", "#x25"); false when it is none.
bool CharacterReference(const std::wstring& body, std::wstring& out)
{
    if (body.size() < 2 || body[0] != L'#')
        return false;
    const bool hex = body[1] == L'x' || body[1] == L'X';
    const std::wstring digits = body.substr(hex ? 2 : 1);
    // Eight digits at most keep the sum below within 32 bits: the largest inputs are FFFFFFFF in
    // hexadecimal and 99999999 in decimal. "#x25" leaves the digits "25", so the sum is 2 * 16 + 5
    // = 37, the percent sign.
    if (digits.empty() || digits.size() > 8)
        return false;
    unsigned long code = 0;
    for (wchar_t c : digits) {
        int d = -1;
        if (c >= L'0' && c <= L'9')
            d = c - L'0';
        else if (hex && c >= L'a' && c <= L'f')
            d = c - L'a' + 10;
        else if (hex && c >= L'A' && c <= L'F')
            d = c - L'A' + 10;
        if (d < 0)
            return false;
        code = code * (hex ? 16 : 10) + static_cast<unsigned long>(d);
    }
    // Zero, numbers past the end of Unicode and the surrogate range are no characters. The caller
    // then treats the body as an entity name.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    out = std::wstring(1, static_cast<wchar_t>(code));
    return true;
}

/// The five entities every XML document has, whether the definition holds them or not.
bool PredefinedEntity(const std::wstring& name, std::wstring& out)
{
    static const std::pair<const wchar_t*, const wchar_t*> kFive[] = {
        {L"amp", L"&"}, {L"lt", L"<"}, {L"gt", L">"}, {L"quot", L"\""}, {L"apos", L"'"}};
    for (const auto& [n, c] : kFive)
        if (name == n) {
            out = c;
            return true;
        }
    return false;
}

}  // namespace

std::wstring zFreeEntityName(const zcDTD* dtd)
{
    // With "-" and "-2" taken the result is "-3". A name that starts with "-" is no XML name, so a
    // new entity stays out of a saved file until it is renamed. Without a definition the first
    // candidate is returned at once.
    std::wstring name = L"-";
    for (int n = 2; dtd && dtd->GetEntityByName(name.c_str()); ++n)
        name = L"-" + std::to_wstring(n);
    return name;
}

bool zParseEntityLine(const std::wstring& line, std::wstring& name, std::wstring& value)
{
    // A plain search sorts out most lines before the costlier expression runs.
    if (line.find(L"<!ENTITY") == std::wstring::npos)
        return false;
    const std::vector<zcMatch> matches = zRegSearch(line, kDeclaration, true);
    // Group 0 is the whole match, so the name and the value need three groups. A line with more
    // than one match is refused as a whole.
    if (matches.size() != 1 || matches[0].aGroups.size() <= 2)
        return false;
    name = matches[0].GetText(1);
    value = matches[0].GetText(2);
    return !name.empty();
}

// Text already written to `out` is not scanned again. "&#38;lt;" yields "&" for the reference,
// then the plain rest "lt;", so the result is the literal "&lt;" and not "<".
std::wstring zExpandEntityValue(const zcDTD* dtd, const std::wstring& value)
{
    std::wstring out;
    size_t i = 0;
    while (i < value.size()) {
        const size_t amp = value.find(L'&', i);
        if (amp == std::wstring::npos) {
            out.append(value, i, std::wstring::npos);
            break;
        }
        out.append(value, i, amp - i);
        const size_t semi = value.find(L';', amp + 1);
        // An ampersand with no semicolon within 64 characters is ordinary text. It is kept, and
        // the scan goes on right behind it, so a reference further along is still found.
        if (semi == std::wstring::npos || semi - amp > 64) {
            out += L'&';
            i = amp + 1;
            continue;
        }
        const std::wstring body = value.substr(amp + 1, semi - amp - 1);
        std::wstring character;
        // The order decides who wins: a character reference first, then the definition's own
        // entity, and the predefined character only if the definition lacks that name. Whatever
        // remains goes to zExpandEntities with its "&" and ";".
        if (CharacterReference(body, character))
            out += character;
        else if (!(dtd && dtd->GetEntityByName(body.c_str())) && PredefinedEntity(body, character))
            out += character;
        else
            out += zExpandEntities(dtd, std::wstring_view(value).substr(amp, semi - amp + 1));
        i = semi + 1;
    }
    return out;
}

int zDTDAddEntity(zcDocument* doc)
{
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!dtd || !zMayEditStructure(doc))
        return -1;
    zcDocumentWriteLock lock(doc);
    if (!dtd->AddEntity(zFreeEntityName(dtd).c_str(), L""))
        return -1;
    zDTDStructureHasChanged(doc, true, nullptr);
    // The index is that of the last entity, which relies on AddEntity appending.
    return static_cast<int>(dtd->GetNumEntities()) - 1;
}

bool zDTDSetEntityName(zcDocument* doc, int index, const std::wstring& name, void* sender)
{
    zcEntity* entity = EntityAt(doc, index);
    if (!entity || !zIsXMLName(name) || !zMayEditStructure(doc))
        return false;
    zcDocumentWriteLock lock(doc);
    entity->SetEntity(name.c_str());
    Evt_EntityChanged.Trigger(sender, entity);
    zDTDStructureHasChanged(doc, true, nullptr);
    return true;
}

bool zDTDSetEntityValue(zcDocument* doc, int index, const std::wstring& value, void* sender)
{
    zcEntity* entity = EntityAt(doc, index);
    if (!entity || !zMayEditStructure(doc))
        return false;
    zcDocumentWriteLock lock(doc);
    entity->SetValue(value.c_str());
    Evt_EntityChanged.Trigger(sender, entity);
    zDTDStructureHasChanged(doc, true, nullptr);
    return true;
}

bool zDTDRemoveEntity(zcDocument* doc, int index)
{
    if (!EntityAt(doc, index) || !zMayEditStructure(doc))
        return false;
    zcDocumentWriteLock lock(doc);
    doc->GetDTD()->DeleteEntity(static_cast<unsigned>(index));
    zDTDStructureHasChanged(doc, true, nullptr);
    return true;
}

zsEntityFileResult zLoadEntityFile(zcDocument* doc, const std::wstring& path)
{
    zsEntityFileResult result;
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!dtd || !zMayEditStructure(doc)) {
        result.bAllowed = false;
        return result;
    }
    int bom = 0;
    zTEXT_HANDLE file = zOpenTextFile(path, bom);
    if (!file)
        return result;
    result.bOpened = true;
    // The file is read completely before the write lock is taken, so slow reading does not block
    // the document.
    std::vector<std::pair<std::wstring, std::wstring>> declarations;
    {
        zcTextFileLineReader reader(file, bom, zENCODING_NONE);
        std::wstring line, name, value;
        while (reader.ReadLineIntoStr(line))
            if (zParseEntityLine(line, name, value))
                declarations.emplace_back(name, value);
    }
    // The block above ends the reader's life before its handle is closed.
    zCloseTextFile(file);
    if (declarations.empty())
        return result;
    zcDocumentWriteLock lock(doc);
    for (const auto& [name, value] : declarations) {
        // Expanded one line at a time: a value may refer to an entity of an earlier line.
        dtd->AddEntity(name.c_str(), zExpandEntityValue(dtd, value).c_str());
        // Counts lines, whatever AddEntity returned, so a name that was already defined counts
        // too.
        ++result.nDeclarations;
    }
    zDTDStructureHasChanged(doc, true, nullptr);
    return result;
}

std::string zEntityFileText(const zcDTD* dtd, std::vector<std::wstring>& skipped)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    auto* definition = const_cast<zcDTD*>(dtd);
    for (unsigned i = 0; definition && i < definition->GetNumEntities(); ++i) {
        const zcEntity* entity = definition->GetEntity(i);
        const std::wstring name = entity->GetEntity();
        if (name == L"amp" || name == L"quot" || name == L"apos" || name == L"lt" || name == L"gt")
            continue;
        if (!zIsXMLName(name)) {
            skipped.push_back(name);
            continue;
        }
        // Escaped first, then "%" as a character reference: "%" would start a parameter entity.
        std::wstring value = zEscapeXMLCharacters(entity->GetValue());
        // "50%" becomes "50&#x25;", which zExpandEntityValue turns back on loading. Replacing "%"
        // before the XML escaping would have the "&" of the new reference escaped as well.
        std::wstring escaped;
        for (wchar_t c : value)
            escaped += c == L'%' ? std::wstring(L"&#x25;") : std::wstring(1, c);
        out += "<!ENTITY " + zToUTF8(name) + " \"" + zToUTF8(escaped) + "\">\n";
    }
    return out;
}

zsEntityFileResult zSaveEntityFile(const zcDTD* dtd, const std::wstring& path)
{
    zsEntityFileResult result;
    if (!dtd)
        return result;
    const std::string text = zEntityFileText(dtd, result.aSkipped);
    result.bOpened = zWriteFileAtomic(path, text);
    // The XML header is one line of the text and is taken off: three line ends mean two entities.
    // When writing fails the count stays 0, but aSkipped is filled all the same.
    if (result.bOpened)
        result.nDeclarations = static_cast<int>(std::count(text.begin(), text.end(), '\n')) - 1;
    return result;
}
