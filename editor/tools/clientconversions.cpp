/*
 * Rewrites the text markup of one particular dictionary into structured elements in two separate
 * runs, one for cross-references and one for examples and compounds. Both walk the entries of the
 * first section, take a node's content as XML text, reshape it with the string functions here, and
 * put it back through Replace, which checks the entry out and parses the new text. The string
 * functions touch no document. Messages and counts collect in a zsClientConversionRun, which the
 * caller gets back even when a run ends early.
 */
#include "editor/tools/clientconversions.h"

#include <algorithm>
#include <regex>

#include "Shared/editing/editgate.h"
#include "editor/entry/attributeedits.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/text/strings.h"

namespace
{
// Null at any step, from a missing document to a missing dictionary, gives null, and both runs
// then return an empty result.
zcLanguage* FirstSection(zcDocument* doc)
{
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    return dict ? dict->GetLanguage(0) : nullptr;
}

// Each message goes to the log and into the result, so the caller can show the same text.
void Say(zsClientConversionRun& run, const std::wstring& text)
{
    moLog(L"%ls", text.c_str());
    run.messages.push_back(text);
}

// Reads the shared record of the last parse error, so it has to be called right after the failed
// parse, before another one replaces it.
std::wstring ParseProblem()
{
    const zsParseError& e = zGetLastParseError();
    return L"line " + std::to_wstring(e.nLine) + L", column " + std::to_wstring(e.nColumn) + L": " +
           zGetErrorText(e.nType);
}

// A null root or element type gives an empty list, so the callers' loops simply do nothing.
std::vector<zcNode*> NodesOf(zcNode* root, const zcElement* elem)
{
    std::vector<zcNode*> nodes;
    if (root && elem)
        root->FindDescendantsOfElementType(elem->GetID(), nodes);
    return nodes;
}

// The size test comes first because the subtraction would wrap round for a text shorter than the
// ending.
bool EndsWith(const std::wstring& s, const std::wstring& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::wstring Lemma(zcEntry* entry) { return entry ? entry->GetLemmaSignL() : std::wstring(); }

// Replaces the node's whole content with `xml` through the strict parse, the entry checked out
// first; announces the change. False (the node as it was) when refused or when it does not parse.
bool Replace(zsClientConversionRun& run, zcDocument* doc, zcEntry* entry, zcNode* node, const std::wstring& xml,
             std::vector<zcNode*>* created = nullptr)
{
    // Asked for before the write lock is taken. A refusal returns without adding a message to the
    // run.
    if (!zRequestModify(entry, true))
        return false;
    bool ok;
    {
        // The inner block ends the lock before the failure is reported or the change is announced.
        zcDocumentWriteLock lock(doc);
        ok = node->ParseXML(xml, doc, 0, created);
    }
    if (!ok)
    {
        Say(run, L"Left unchanged (entry " + Lemma(entry) + L"): the new content does not parse (" + ParseProblem() +
                     L"): " + xml);
        return false;
    }
    zAnnounceNodeEdit(doc, node);
    // Counts nodes, not entries: an entry with three converted nodes adds 3.
    ++run.nNodesChanged;
    return true;
}
} // namespace

bool zIsClientDictionary(zcDocument* doc, const std::wstring& title)
{
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    // An empty title matches no dictionary, not even one whose own title is empty.
    if (!dict || title.empty())
        return false;
    const wchar_t* own = dict->GetAttributeSByID(1);
    return own && title == own;
}

int zClientConversionConfirmations(bool databaseDocument) { return databaseDocument ? 5 : 1; }

// Moves a superscript standing directly before a small-caps element inside it:
// <sup>2</sup><scap>huis</scap> becomes <scap><sup>2</sup>huis</scap>. A superscript that contains
// further tags, or has text between it and the small caps, is left alone.
std::wstring zMoveSuperscriptsIntoSmallCaps(const std::wstring& xml)
{
    static const std::wregex kSupBeforeScap(L"<sup>([^<>]*)</sup><scap>");
    return std::regex_replace(xml, kSupBeforeScap, L"<scap><sup>$1</sup>");
}

std::vector<std::wstring> zSplitReferenceList(std::wstring text)
{
    // Must run before the next line, which would turn <n>,</n> into an empty <n></n> and a comma.
    // Together the steps turn "<scap>huis</scap><n>,</n> boom <n>3,</n> kat" into "huis, boom
    // <n>3</n>, kat", to be split at its commas into three trimmed pieces.
    zStrReplaceW(text, L"<n>,</n>", L",");
    zStrReplaceW(text, L",</n>", L"</n>,");
    zStrReplaceW(text, L"<n>Vgl.</n> ", L"");
    zStrReplaceW(text, L"<scap>", L"");
    zStrReplaceW(text, L"</scap>", L"");
    return zSmartSplit(text, L",", zSMARTSPLIT_TRIM);
}

// Takes a piece apart from both ends: a leading superscript is the homonym number, a trailing <n>
// element the senses, and the rest the headword. "<sup>2</sup>boom <n>3</n>" gives 2, 3 and
// "boom". Parts that are not there stay empty, so a plain "boom" is all headword.
zsReferenceTarget zParseReferenceTarget(std::wstring piece)
{
    zsReferenceTarget t;
    zStrTrim(piece);
    if (zStrStartsWithW(piece, L"<sup>"))
        if (const size_t end = piece.find(L"</sup>"); end != std::wstring::npos)
        {
            // 5 is the length of <sup>, and the 6 below that of </sup>. In "<sup>2</sup>boom" end
            // is 6, so one character is taken and 12 are erased.
            t.sHomNum = zStrTrimmed(piece.substr(5, end - 5));
            piece.erase(0, end + 6);
        }
    static const std::wregex kTrailingSenses(L"<n>([^<>]*)</n>$");
    std::wsmatch m;
    if (std::regex_search(piece, m, kTrailingSenses))
    {
        t.sSenses = zStrTrimmed(m[1].str());
        piece.erase(size_t(m.position(0)));
    }
    t.sHeadword = zStrTrimmed(piece);
    return t;
}

// First moves homonym numbers into the small caps, then turns the text of three kinds of element
// into one References element per target and links each to the entries it names. The order
// matters: the later part reads only what is inside a scap element, so a number still standing in
// front of it would not be seen.
zsClientConversionRun zResolveClientSmartRefs(zcDocument* doc)
{
    zsClientConversionRun run;
    zcLanguage* section = FirstSection(doc);
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!section || !dtd)
        return run;
    zcElement* definition = dtd->FindElementByName(L"Definisie");
    if (definition)
        for (int i = 0; i < section->GetNumEntries(); ++i)
        {
            zcEntry* entry = section->GetEntry(i);
            for (zcNode* node : NodesOf(entry, definition))
            {
                const std::wstring xml = node->GenerateXMLChildren(false, true);
                const std::wstring moved = zMoveSuperscriptsIntoSmallCaps(xml);
                // Unchanged nodes are skipped, so their entries are not checked out.
                if (moved != xml)
                    Replace(run, doc, entry, node, moved);
            }
        }
    zcElement* references = dtd->FindElementByName(L"References");
    if (!references)
    {
        Say(run, L"No smart-refs element");
        // The first part may already have changed nodes; the run counts as stopped only if it did
        // not.
        run.bStopped = run.nNodesChanged == 0;
        return run;
    }
    struct zsRefElement
    {
        const wchar_t* element;
        const wchar_t* type;
        bool inDefinitionOnly;
    };
    // The scap row has no type name and is limited to definitions, since small caps elsewhere are
    // not treated as references.
    const zsRefElement kRefElements[] = {{L"Vgl", L"vgl", false}, {L"Sien", L"sien", false}, {L"scap", L"", true}};
    for (const zsRefElement& re : kRefElements)
    {
        zcElement* elem = dtd->FindElementByName(re.element);
        if (!elem)
        {
            Say(run, std::wstring(L"Reference element not found: ") + re.element);
            // A missing element type costs only its own row; the others are still converted.
            continue;
        }
        // Stays 0 when the row names no type or the dictionary does not know it. The references
        // are made all the same, with type 0.
        moID type = 0;
        const zcRefType* refType = *re.type ? dtd->GetCrossRefTypeByName(re.type) : nullptr;
        if (refType && refType->GetID() != 0)
            type = moID(refType->GetID());
        else
            Say(run, std::wstring(L"ERROR:Unknown reftype[") + re.element + L":" + re.type + L"]");
        for (int i = 0; i < section->GetNumEntries(); ++i)
        {
            zcEntry* entry = section->GetEntry(i);
            for (zcNode* node : NodesOf(entry, elem))
            {
                // Accepts only nodes placed directly under a definition. Without a definition
                // element in the structure no node of such a row qualifies.
                if (re.inDefinitionOnly && (!definition || !node->GetParent() ||
                                            node->GetParent()->GetElementTypeID() != definition->GetID()))
                    continue;
                // A node that already holds References has been converted, so repeating the run
                // does not wrap its content again.
                if (node->GetNumChildrenOfElementType(references->GetID()) > 0)
                    continue;
                const std::wstring text = node->GenerateXMLChildren(false, true);
                std::vector<std::wstring> pieces;
                std::wstring xml;
                for (const std::wstring& piece : zSplitReferenceList(text))
                {
                    if (piece.empty())
                    {
                        Say(run, L"Warning: Empty reference at:" + text + L" (entry " + Lemma(entry) + L")");
                        continue;
                    }
                    // The list and the XML grow together, so piece p belongs to the p-th
                    // References element; a skipped empty piece is missing from both.
                    pieces.push_back(piece);
                    xml += L"<References>" + piece + L"</References>";
                }
                // When only empty pieces were found the node keeps its content, which would
                // otherwise be replaced with nothing.
                if (pieces.empty())
                    continue;
                std::vector<zcNode*> created;
                if (!Replace(run, doc, entry, node, xml, &created))
                    continue;
                // The parse also reports nodes nested inside the new elements, such as the markup
                // within a piece. Only References directly under the node are kept, which restores
                // the pairing with pieces.
                std::vector<zcReferences*> lists;
                for (zcNode* n : created)
                    if (n->GetParent() == node && n->IsKindOfClass(NODE_REFERENCES))
                        lists.push_back(static_cast<zcReferences*>(n));
                for (size_t p = 0; p < pieces.size() && p < lists.size(); ++p)
                {
                    const zsReferenceTarget target = zParseReferenceTarget(pieces[p]);
                    const std::wstring where = L"[" + target.sHeadword + L"][homnum:" + target.sHomNum +
                                               L",senses:" + target.sSenses + L"](srcentry:" + Lemma(entry) + L")";
                    const std::vector<zcEntry*> found = section->FindEntries(target.sHeadword.c_str());
                    if (found.empty())
                    {
                        Say(run, L"Failed to resolve reference" + where);
                        continue;
                    }
                    // 0 means that no number was given, and then every entry found under the
                    // headword is linked. With "2" only a candidate whose homonym number is 2 is
                    // taken.
                    const int homnum = target.sHomNum.empty() ? 0 : zStringToInt(target.sHomNum);
                    int added = 0;
                    {
                        // Covers just the adding of references; the lookup before it and the
                        // messages after it run without the lock.
                        zcDocumentWriteLock lock(doc);
                        for (zcEntry* candidate : found)
                            if (homnum < 1 || candidate->GetHomNum() == homnum)
                            {
                                lists[p]->AddRefEntry(candidate, type);
                                ++added;
                            }
                    }
                    run.nReferences += added;
                    if (added)
                        Say(run, L"Success" + where + L":" + std::to_wstring(added) + L" refs");
                    else
                        Say(run, L"No matched references at" + where + L" (possibly bad target homonym number?)");
                }
                // Replace announced the node before its references were filled in, so it is
                // announced once more with them.
                zAnnounceNodeEdit(doc, node);
            }
        }
    }
    // Done once for the whole section after all changes, not for each entry.
    section->RebuildRefCache(true);
    return run;
}

// Separates a text into a head with the examples and a plain list of compounds after it.
// "<vb1>huis</vb1><vb1>boom</vb1> tuinhuis, boomhuis." becomes "<i>huis</i>, <i>boom</i><n>;</n>
// tuinhuis, boomhuis"; the tail gives the compounds tuinhuis and boomhuis, and the head ends up as
// "<i>huis, boom</i><n>;</n>".
zsExamplesParts zSplitExamplesText(std::wstring s)
{
    // Applied from top to bottom. A closing and opening pair has to come before its single tags,
    // or </vb1><vb1> would turn into </i><i> and the comma between the two examples would be lost.
    static const std::pair<const wchar_t*, const wchar_t*> kMarkup[] = {
        {L"</vblys1><vblys2>", L"</i><n>;</n>"},
        {L"</vblys1>", L"</i>"},
        {L"<vblys1>", L"<i>"},
        {L"<vblys2>", L""},
        {L"</vblys2>", L""},
        {L"</vb1><vb1>", L"</i>, <i>"},
        {L"<vb1>", L"<i>"},
        {L"</vb1>", L"</i>"},
        {L"</vb2><vb2>", L", "},
        {L"</vb2><vb2 Woordsoort=\"\">", L", "},
        {L"<vb2>", L""},
        {L"<vb2 Woordsoort=\"\">", L""},
        {L"</vb2>", L""},
    };
    for (const auto& [find, repl] : kMarkup)
        zStrReplaceW(s, find, repl);
    zsExamplesParts parts;
    // Text after the last italics is separated from them by a semicolon, which the split below
    // then finds. A text that ends in italics has no such tail.
    if (!EndsWith(s, L"</i>"))
    {
        const size_t last = s.rfind(L"</i>");
        if (last == std::wstring::npos)
            parts.sWarning = L"NO ITALICS: Averted bad semicolon generation? [" + s + L"<n>;</n>]";
        else if (s.compare(last + 4, 8, L"<n>;</n>") != 0) // a list's own semicolon is not doubled
            s.insert(last + 4, L"<n>;</n>");
    }
    // Takes off the final full stop, which would otherwise stay on the last compound.
    if (EndsWith(s, L"."))
        s.pop_back();
    // Ends up just behind the last <, > or ;, so the tail contains no markup. With none of the
    // three it stays 0, and the whole text is the tail.
    size_t split = 0;
    for (wchar_t c : {L'<', L'>', L';'})
        if (const size_t p = s.rfind(c); p != std::wstring::npos)
            split = std::max(split, p + 1);
    for (std::wstring item : zcStrTok::StrTokFastWX(zStrTrimmed(s.substr(split)), L","))
        parts.compounds.push_back(zStrTrim(item));
    std::wstring head = s.substr(0, split);
    // Joins neighbouring italics into one element, because zParseClientExamples reads its list of
    // examples only up to the first </i>.
    zStrReplaceW(head, L"</i>, <i>", L", ");
    zStrReplaceW(head, L"</i>,<i> ", L", ");
    zStrReplaceW(head, L"</i>,<i>", L",");
    if (head.find(L"<n>") == std::wstring::npos && EndsWith(head, L";"))
        head.replace(head.size() - 1, 1, L"<n>;</n>");
    parts.sHead = head;
    return parts;
}

// Checks the structure first, then rebuilds each Voorbeelde node from three parts: the leading
// italic words as example references, the rest of the head, and a group with the compounds. Words
// that match exactly one entry are linked to it.
zsClientConversionRun zParseClientExamples(zcDocument* doc)
{
    zsClientConversionRun run;
    zcLanguage* section = FirstSection(doc);
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!section || !dtd)
        return run;
    // Set in advance so that each early return of the structure checks reports a stopped run;
    // these checks all come before the first change.
    run.bStopped = true;
    for (const wchar_t* name : {L"SamestellingsGroep", L"Samestellings", L"Samestelling"})
        if (!dtd->FindElementByName(name))
        {
            Say(run, std::wstring(L"The element type \"") + name +
                         L"\" is missing from this dictionary's structure: nothing was converted.");
            return run;
        }
    if (!dtd->FindElementByName(L"VoorbeeldeRefs") || !dtd->FindElementByName(L"VoorbeeldeRef"))
    {
        Say(run, L"This tool needs a recent database of the dictionary (of 2017-07-26 or later) with the new "
                 L"\"VoorbeeldeRefs\" elements: nothing was converted.");
        return run;
    }
    if (!dtd->FindElementByName(L"ReferencesVb"))
    {
        Say(run, L"No smart-refs element");
        return run;
    }
    run.bStopped = false;
    if (zcElement* vb2 = dtd->FindElementByName(L"vb2"); vb2 && vb2->GetNumAttributes() > 0)
        if (const zcAttribute* wordClass = vb2->FindAttributeByName(L"Woordsoort"))
            for (int i = 0; i < section->GetNumEntries(); ++i)
            {
                zcEntry* entry = section->GetEntry(i);
                for (zcNode* node : NodesOf(entry, vb2))
                {
                    const wchar_t* value = node->GetAttributeS(wordClass);
                    // The value is tested first, so an entry is checked out only for a node that
                    // has something in the attribute.
                    if (!value || !*value || !zRequestModify(entry, true))
                        continue;
                    {
                        zcDocumentWriteLock lock(doc);
                        node->SetAttributeS(vb2->GetAttribute(0), L"");
                    }
                    zAnnounceNodeEdit(doc, node);
                    ++run.nNodesChanged;
                }
            }
    zcElement* examples = dtd->FindElementByName(L"Voorbeelde");
    if (!examples)
        return run;
    for (int i = 0; i < section->GetNumEntries(); ++i)
    {
        zcEntry* entry = section->GetEntry(i);
        for (zcNode* node : NodesOf(entry, examples))
        {
            const zsExamplesParts parts = zSplitExamplesText(node->GenerateXMLChildren(false, true));
            if (!parts.sWarning.empty())
                Say(run, L"[" + Lemma(entry) + L"] " + parts.sWarning);
            // Without compounds the node stays as it is; its examples are not turned into
            // references either.
            if (parts.compounds.empty())
            {
                Say(run, L"NothingToDo:[" + parts.sHead + L"]");
                continue;
            }
            std::wstring head = parts.sHead;
            moLog(L"[!!!!!!]%ls[]", head.c_str());
            std::wstring refs;
            const size_t firstClose = head.find(L"</i>");
            // Only italics at the very start of the head are read as examples; later ones remain
            // ordinary text.
            const bool leadingItalics = zStrStartsWithW(head, L"<i>") && firstClose != std::wstring::npos;
            if (leadingItalics)
            {
                // 3 is the length of <i>. In "<i>huis, boom</i><n>;</n>" the first </i> is at 13,
                // so the 10 characters "huis, boom" are split at the comma.
                const std::vector<std::wstring> items =
                    zcStrTok::StrTokFastWX(zStrTrimmed(head.substr(3, firstClose - 3)), L",");
                if (items.empty())
                    Say(run, L"ENTRY[" + Lemma(entry) + L"]EMPTY COMMA LIST[" + head + L"]");
                for (std::wstring item : items)
                {
                    zStrTrim(item);
                    if (item.empty())
                    {
                        Say(run, L"ENTRY[" + Lemma(entry) + L"]EMPTY REF[" + head + L"]");
                        continue;
                    }
                    const std::vector<zcEntry*> found = section->FindEntries(item.c_str());
                    // A link needs exactly one entry. With none, or with several homonyms, the
                    // word is kept as plain text in its own element and the number found is
                    // reported.
                    if (found.size() == 1)
                    {
                        refs += L"<VoorbeeldeRef><ReferencesVb><_ref entry=\"" + std::to_wstring(found[0]->GetID()) +
                                L"\" type=\"0\"/><VoorbeeldeRef>" + item + L"</VoorbeeldeRef></ReferencesVb></VoorbeeldeRef>";
                        ++run.nReferences;
                    }
                    else
                    {
                        Say(run, L"ENTRY[" + Lemma(entry) + L"]REF HAS !=1 TARGET(s) (" + std::to_wstring(found.size()) +
                                     L")[" + head + L"]");
                        refs += L"<VoorbeeldeRef>" + item + L"</VoorbeeldeRef>";
                    }
                }
            }
            // Puts a space between the head and the group that follows. It is added at the end, so
            // firstClose still fits for the erase below.
            if (!head.empty() && head.back() != L' ')
                head += L' ';
            // Removes the italics including the 4 characters of </i>, since their words now stand
            // in refs; left in place they would appear twice.
            if (leadingItalics)
                head.erase(0, firstClose + 4);
            std::wstring group = L"<SamestellingsGroep>";
            // Each compound gets a Samestellings element of its own, all inside one group. Empty
            // ones, as from two commas in a row, are reported and left out.
            for (const std::wstring& compound : parts.compounds)
                if (compound.empty())
                    Say(run, L"EMPTY SAMESTELLING:[" + parts.sHead + L"]");
                else
                    group += L"<Samestellings><Samestelling>" + compound + L"</Samestelling></Samestellings>";
            group += L"</SamestellingsGroep>";
            // For the head "<i>huis, boom</i><n>;</n>" this gives the VoorbeeldeRefs with the two
            // words, then "<n>;</n> ", then the group.
            const std::wstring xml = (leadingItalics ? L"<VoorbeeldeRefs>" + refs + L"</VoorbeeldeRefs>" : L"") +
                                     head + group;
            // The result needs no test: after a failure the node is as it was, and the loop goes
            // on with the next one.
            Replace(run, doc, entry, node, xml);
        }
    }
    return run;
}
