/*
 * Builds the dictionary that a stress run works on, in memory or written straight to a file. Both
 * entry points lead to one builder, which sets up the structure first, then the dictionary element
 * and its sections, and finally the extra elements, style sets and users that rely on them. The
 * caller's random generator decides the section language codes and whether user management is
 * switched on, so the order of the draws is part of the result. A separate helper walks a node
 * tree to collect attributes that may be given a value.
 */
#include "Shared/stresstest/newdictionary.h"

#include <string>

#include "Shared/editing/newstructure.h"
#include "Shared/editing/nodesetup.h"
#include "Shared/options/options.h"
#include "Shared/stresstest/stresstests.h"
#include "quendle/base/log.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/styles.h"
#include "quendle/model/user.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/storage/zedrafile.h"

// The same names in the same order as kElements below, which is the table that creates them; a
// change to one needs the same change in the other.
const wchar_t* const kStressTestElements[13] = {L"Foo", L"Bar", L"i", L"b", L"u", L"X", L"Y",
                                                L"Z",   L"s",   L"D", L"E", L"F", L"G"};

// The draw in zStressTestSetupNewDictionary uses the bound 18, which must follow the size of this
// table: too large reads past the end, too small leaves the last codes undrawn.
const wchar_t* const kStressTestLanguageCodes[18] = {L"",   L"fr", L"en", L"en-gb", L"fr-fr", L"", L"zh", L"en-za", L"af",
                                                     L"ar", L"ca", L"he", L"fa",    L"yi",    L"oc", L"an", L"boguscode", L""};

const wchar_t* const kStressTestQuicklinks =
    L"A=a|B=b|D=d|E=e|F=f|G=g|H=h|I=i|J=j|K=k|L=l|M=m|N=n|O=o|P=p|R=r|S=s|T=t|U=u|V=v|W=w|X=x|Y=y|Z=z";

namespace
{

struct zsFixtureElement
{
    const wchar_t* sName;
    // Applied in both directions: false also clears the text flag of an element that already
    // existed.
    bool bText;
    std::vector<const wchar_t*> aAttributes;
    std::vector<const wchar_t*> aParents;  // existing elements that allow it
};

// Order matters for aParents: Foo stands before i, b and u because a parent that does not exist
// yet is skipped without notice.
const zsFixtureElement kElements[] = {
    {L"Foo", true, {L"Foo", L"Bar"}, {L"Sense", L"TE"}},
    {L"Bar", true, {L"Blah", L"BlahBlah"}, {L"Lemma", L"Sense", L"Example"}},
    {L"i", true, {}, {L"Foo"}},
    {L"b", true, {}, {L"Foo"}},
    {L"u", true, {}, {L"Foo"}},
    {L"X", true, {L"x"}, {}},
    {L"Y", false, {L"y"}, {}},
    {L"Z", true, {L"z"}, {}},
    {L"s", true, {}, {}},
    {L"D", true, {}, {}},
    {L"E", true, {}, {}},
    {L"F", false, {}, {}},
    {L"G", false, {}, {}},
};

// Parent, child: each added when both exist ("B" is not "b": only a structure that has "B").
const std::pair<const wchar_t*, const wchar_t*> kRelations[] = {
    {L"Foo", L"D"}, {L"Foo", L"F"}, {L"D", L"i"}, {L"i", L"G"}, {L"E", L"u"}, {L"F", L"b"}, {L"G", L"D"},
    {L"D", L"D"},   {L"D", L"B"},   {L"i", L"i"}, {L"i", L"b"}, {L"i", L"u"}, {L"b", L"i"}, {L"b", L"b"},
    {L"b", L"u"},   {L"Bar", L"X"}, {L"Bar", L"Y"}, {L"Bar", L"Z"}, {L"u", L"X"}, {L"u", L"Y"}, {L"u", L"Z"},
    {L"i", L"s"},   {L"b", L"s"},   {L"u", L"s"}, {L"X", L"s"}, {L"Y", L"s"}, {L"Foo", L"s"},
};

struct zsMonkeyUser
{
    const wchar_t* sName;
    const wchar_t* sPassword;
    const wchar_t* sFullName;
};

const zsMonkeyUser kUsers[] = {
    {L"Bob", L"", L"Monkey Bob"}, {L"Alice", L"", L"Monkey Alice"}, {L"a", L"a", L"User"}, {L"b", L"b", L"User"},
    {L"c", L"c", L"User"},        {L"d", L"d", L"User"},            {L"e", L"e", L"User"}, {L"f", L"f", L"User"},
    {L"g", L"g", L"User"},        {L"h", L"h", L"User"},            {L"Admin", L"Vortu", L"User"},
};

void SetText(zcElement* e, bool text)
{
    const unsigned flags = e->GetFlags();
    e->SetFlags(text ? flags | ELEMENTFLAG_PCDATA : flags & ~static_cast<unsigned>(ELEMENTFLAG_PCDATA));
}

// Lets the parent hold any number of the child, including none. A missing element or a child
// already allowed makes this a no-op, so the tables may name elements that the structure lacks and
// no child is listed twice.
void Allow(zcDTD* dtd, const wchar_t* parentName, const wchar_t* childName)
{
    zcElement* parent = dtd->FindElementByName(parentName);
    zcElement* child = dtd->FindElementByName(childName);
    if (!parent || !child)
        return;
    for (unsigned i = 0; i < parent->GetNumChildren(); ++i)
        if (parent->GetChildElement(i) == child)
            return;
    parent->AddChildElement(child, CHILD_ZEROORMORE, 0);
}

void AddFixtureElements(zcDocument* doc)
{
    zcDTD* dtd = doc->GetDTD();
    for (const zsFixtureElement& f : kElements) {
        zcElement* e = zFindOrAddElement(doc, f.sName, L"");
        if (!e)
            continue;
        SetText(e, f.bText);
        for (const wchar_t* a : f.aAttributes)
            zCreateAttribute(doc, e, a, ATTRDEF_IMPLIED, ATTR_CDATA);
        for (const wchar_t* parent : f.aParents) {
            // Allow adds the child but leaves the parent's flags alone, so TE has to be given its
            // text flag here.
            if (std::wstring(parent) == L"TE")
                if (zcElement* te = dtd->FindElementByName(L"TE"))
                    SetText(te, true);
            Allow(dtd, parent, f.sName);
        }
    }
    // Needs its own pass once the elements exist, because the pairs run in circles: i allows b and
    // b allows i, so no creation order would suit both.
    for (const auto& [parent, child] : kRelations)
        Allow(dtd, parent, child);
    // Announced once, after all elements, attributes and relations are in place.
    zDTDStructureHasChanged(doc, false);
}

void AddStyleSets(zcDocument* doc)
{
    zcStyles* full = doc->GetStyleSet(0);
    if (!full)
        return;
    // Renamed before cloning; the two copies are then made from this set under their own names.
    full->SetName(L"Full");
    for (const wchar_t* name : {L"Pocket", L"Mini"}) {
        zcStyles* copy = zCloneStyleSet(full, name);
        if (!copy)
            continue;
        doc->AddStyleSet(copy);
        // Triggered after the set has joined the document, so that a listener can already find it
        // there.
        Evt_StyleSetAdded.Trigger(nullptr, copy);
    }
    zStyleSetsChanged(doc, false, true);
}

}  // namespace

// Maps the option to 1..100 sections: 0 gives the default of 2, 7 stays 7, and both -1 and 250
// give 100.
int zStressTestSectionCount(long long optionValue)
{
    if (optionValue == 0)
        return 2;
    if (optionValue < 0 || optionValue > 100)
        return 100;
    return static_cast<int>(optionValue);
}

bool zStressTestSetupNewDictionary(zcDocument* doc, long long sections, zcStressRandom& random)
{
    moLog("zStressTestSetupNewDictionary");
    if (!doc)
        return false;
    std::wstring error;
    // Has to come first: the dictionary element is allocated by its ID, and the fixture elements
    // look up parents such as Sense by name.
    if (!zSetupNewDocumentStructure(doc, L"", error)) {
        moLogError(L"zStressTestSetupNewDictionary: %ls", error.c_str());
        return false;
    }
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY, true, false));
    if (!dict)
        return false;
    dict->SetDoc(doc);
    doc->SetDictionary(dict);
    const int n = zStressTestSectionCount(sections);
    // Two sections make a bilingual dictionary. Any other count starts monolingual and the loop
    // adds the rest: 4 adds Section2, Section3 and Section4, while 1 adds nothing.
    if (n == 2) {
        dict->Create(L"Monkey Dictionary", L"Monkeynese", 0, L"English", 0, L"Monkey auto-created dictionary", L"");
    } else {
        dict->CreateMonolingual(L"Monkey Dictionary", L"Monkeynese", 0, L"Monkey auto-created dictionary", L"");
        for (int i = 2; i <= n; ++i)
            dict->AddLanguage(L"Section" + std::to_wstring(i), 0);
    }
    moLog("RandLangCodes");
    for (int i = 0; i < dict->GetNumLanguages(); ++i) {
        // Drawn before the section is tested for null, so a skipped section still uses up its draw
        // and later ones keep theirs.
        const wchar_t* code = kStressTestLanguageCodes[random.Below(18)];
        moLog(L"RandLangCodes[%d]%ls", i, code);
        zcLanguage* section = dict->GetLanguage(i);
        if (!section)
            continue;
        zSetSectionLanguageCode(section, code);
        section->SetAlphabetQuicklinks(kStressTestQuicklinks);
        if (section->GetOptions() & LANG_NOUNCLASSES)
            doc->CreateNounClassList(section);
    }
    dict->SetCopyright(L"");
    dict->SetURL(L"");
    dict->SetSoundPath(L"");
    doc->CreateDefaultPOSs();
    doc->CreateDefaultLabelSets();
    doc->CreateDefaultRefLabels();
    AddFixtureElements(doc);
    AddStyleSets(doc);
    // Draws from the same generator after the section codes; moving this call ahead of them would
    // change what a given seed builds.
    zCreateSomeMonkeyUsers(doc, random);
    return true;
}

bool zStressTestSetupNewDictionary(zcDocument* doc)
{
    zStressTestOptions_SetupOptions();
    const int sections = zGetOptions()->GetInt(L"/StressTest", L"NumSectionsToCreate", 2);
    // Uses the stress tests' shared generator, so building the dictionary advances the sequence
    // that later users of it see.
    return zStressTestSetupNewDictionary(doc, sections, zStressTests().Random);
}

bool zStressTestWriteNewDictionary(const std::wstring& path, long long sections, zcStressRandom& random,
                                   std::wstring& error)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    if (!zStressTestSetupNewDictionary(&doc, sections, random)) {
        error = L"the new dictionary could not be built";
        return false;
    }
    // Declared after the document it points to, so it is destroyed first.
    zcZedraFile io;
    io.SetDoc(&doc);
    // A negative result means failure. It is kept while the file is closed, so Close runs on both
    // outcomes.
    const bool ok = io.SaveAs(path) >= 0;
    io.Close();
    if (!ok)
        error = L"the new dictionary could not be written to " + path;
    return ok;
}

void zCreateSomeMonkeyUsers(zcDocument* doc, zcStressRandom& random)
{
    moLog("zCreateSomeMonkeyUsers");
    zcUserManager* users = doc ? doc->GetUserManager() : nullptr;
    if (!users)
        return;
    for (const zsMonkeyUser& u : kUsers) {
        // A null result means the user was not added; the changed flag and the event are then
        // skipped for that name.
        if (zcUser* added = users->AddUser(u.sName, u.sPassword, u.sFullName, L"", nullptr)) {
            doc->m_bUsersChanged = true;
            Evt_UserAdded.Trigger(added, doc);
        }
    }
    // True for draws 0 to 49, half of the cases. The tracking attributes are created only when
    // user management is enabled.
    if (random.Below(100) < 50) {
        users->SetEnabled(true);
        doc->m_bUsersChanged = true;
        zCreateUserTrackingAttributesIfNotExist(doc);
    }
}

// Appends to the list without clearing it, a node's own pairs before those of its children. The
// attributes come from the element's definition, so a pair says that the node may carry the
// attribute, not that it has a value now.
void zFindSettableAttributes(zcNode* node, std::vector<std::pair<zcNode*, zcAttribute*>>& out)
{
    if (!node)
        return;
    if (const zcElement* e = node->GetElement()) {
        for (unsigned i = 0; i < e->GetNumAttributes(); ++i) {
            zcAttribute* a = e->GetAttribute(i);
            // Keeps plain character data that is neither fixed nor read-only; other attribute
            // types are left out.
            if (a && a->GetType() == ATTR_CDATA && a->GetDefaultType() != ATTRDEF_FIXED &&
                !(a->GetFlags() & ATTRFLAG_READONLY))
                out.emplace_back(node, a);
        }
    }
    for (int i = 0; i < node->GetNumChildren(); ++i)
        zFindSettableAttributes(node->GetChild(i), out);
}
