/*
 * Matches the entries of the open document against those of a second one and keeps a row for each
 * pair or unmatched entry. LoadOther or SetOther supplies the second document, CompareDatabases
 * builds the rows through AddItem, and the entry events then keep single rows current through
 * Recompare. The row list, the map from current entry to row and the four counters describe the
 * same result, so they must change together. Rows hold plain node pointers, which is why the
 * result is cleared before the second document is deleted.
 */
#include "editor/compare/compareengine.h"
#include "editor/compare/stylesetkeeper.h"

#include <algorithm>

#include "quendle/base/log.h"
#include <wx/config.h>

#include "Shared/editing/editgate.h"
#include "Shared/editing/entryanalysis.h"
#include "Shared/editing/scriptruns.h"
#include "Shared/recent/recent.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/styles.h"
#include "quendle/model/tracking.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"
#include "quendle/runtime/properties.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/escape.h"
#include "quendle/text/strings.h"

namespace {

// A missing document or dictionary gives null, which EntriesOf in turn accepts as an empty list.
zcLanguage* SectionOf(zcDocument* doc, int index)
{
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    return dict ? dict->GetLanguage(index) : nullptr;
}

// Copies the entry pointers, so the caller can sort its list without touching the order in the
// section itself. Null entries are dropped, which lets the later loops use each element unchecked.
std::vector<zcNode*> EntriesOf(zcLanguage* section)
{
    std::vector<zcNode*> out;
    if (!section)
        return out;
    out.reserve(static_cast<size_t>(section->GetNumEntries()));
    for (int i = 0; i < section->GetNumEntries(); ++i)
        if (zcEntry* e = section->GetEntry(i))
            out.push_back(e);
    return out;
}

// The display text of the attribute on the first descendant of its element type, or "".
std::wstring FieldText(zcNode* entry, moID elemID, const zcAttribute* attr)
{
    zcNode* n = entry->GetNthDescendantOfElementType(elemID, 0);
    return n && attr ? n->GetAttributeDisplayAsString(attr) : std::wstring();
}

} // namespace

// The stored result matters only when both nodes are present; a one-sided row is classed by which
// pointer is set. A row with neither node counts as the same.
zeCompareClass zGetCompareClass(const zsCompareItem& item)
{
    if (item.pNode && !item.pNodeOther)
        return COMPARE_ONLYINCURRENT;
    if (!item.pNode && item.pNodeOther)
        return COMPARE_ONLYINOTHER;
    if (!item.pNode || item.nResult == 0)
        return COMPARE_SAME;
    const zcDateTime mine = zGetChangedTimestamp(item.pNode);
    const zcDateTime theirs = zGetChangedTimestamp(item.pNodeOther);
    // The newer class needs two valid timestamps with the other one strictly later. Equal or
    // missing times fall through to plain different.
    if (mine.IsValid() && theirs.IsValid() && mine.GetUnixMs() < theirs.GetUnixMs())
        return COMPARE_DIFFERENTNEWER;
    return COMPARE_DIFFERENT;
}

// ---------------------------------------------------------------- pairing

void zcCompareMerge::LoadOptions(const zcProperties* options)
{
    m_bCompareEntriesByNodeID =
        options && options->GetBool(L"/CompareMerge", L"EntryListCompareEntriesByNodeID", false);
    m_CompareContext.bCompareAttributesByName =
        options && options->GetBool(L"/CompareMerge", L"CompareAttributesByName", false);
}

// Prepares the attributes and special types that PairingKey reads, so it has to run before entries
// of a termbase are sorted or paired. Everything is reset first, which leaves null pointers for a
// document that is not a termbase.
void zcCompareMerge::InitCompare(zcAttribute* indexBy)
{
    m_pTermAttr1 = m_pTermAttr2 = nullptr;
    m_pTermSpecial1 = m_pTermSpecial2 = nullptr;
    if (m_pDoc1 && zIsTermDocument(m_pDoc1)) {
        m_pTermSpecial1 = m_pDoc1->FindSpecial(SPECIAL_TERM_TERM, false);
        // The index attribute counts only when it belongs to this document's structure.
        zcElement* owner = indexBy ? indexBy->GetOwnerElement() : nullptr;
        if (owner && owner->GetDTD() == m_pDoc1->GetDTD())
            m_pTermAttr1 = indexBy;
    }
    if (m_pDoc2 && zIsTermDocument(m_pDoc2)) {
        m_pTermSpecial2 = m_pDoc2->FindSpecial(SPECIAL_TERM_TERM, false);
        if (m_pTermAttr1) {
            // Attribute pointers and ids belong to one document's structure, so the counterpart in
            // the second document is looked up by element name and attribute name.
            zcElement* elem = m_pDoc2->GetDTD()->FindElementByName(m_pTermAttr1->GetOwnerElement()->GetName());
            m_pTermAttr2 = elem ? elem->FindAttributeByName(m_pTermAttr1->GetName()) : nullptr;
        }
    }
}

std::wstring zcCompareMerge::PairingKey(int side, zcNode* entry) const
{
    zcDocument* doc = side == 1 ? m_pDoc1 : m_pDoc2;
    zcAttribute* attr = side == 1 ? m_pTermAttr1 : m_pTermAttr2;
    zcSpecialType* special = side == 1 ? m_pTermSpecial1 : m_pTermSpecial2;
    std::wstring key;
    // With an index attribute the special type is withheld, so the key is that attribute's text
    // alone. Without one the key is the joined text of the term fields.
    GetTermCompareString(key, doc, entry, attr, attr ? nullptr : special);
    return key;
}

// Returns a negative, zero or positive order, and zero makes a pair. The merge in CompareDatabases
// depends on this being the same order the lists were sorted by, with the current section's
// comparator used for both sides.
int zcCompareMerge::CompareEntries(zcLanguage* section, zcNode* current, zcNode* other) const
{
    if (m_bCompareEntriesByNodeID) {
        if (current->GetID() == other->GetID())
            return 0;
        // The ids are compared rather than subtracted, so a large difference cannot wrap round to
        // the wrong sign.
        return current->GetID() < other->GetID() ? -1 : 1;
    }
    if (!zIsTermDocument(m_pDoc1))
        return section->CmpLemmaSignsAndHomNum(static_cast<zcEntry*>(current), static_cast<zcEntry*>(other));
    return section->CmpLemmaSignsSS(PairingKey(1, current).c_str(), PairingKey(2, other).c_str());
}

// Builds the text from the index attribute plus the other term fields in brackets. With index text
// "cat" and further fields "chat" and "gato" the result is "cat [chat ; gato]"; without an index
// attribute it is "chat ; gato". An entry with no text at all gives "-", and a null entry gives an
// empty string.
void GetTermCompareString(std::wstring& out, zcDocument* doc, zcNode* entry, zcAttribute* termAttr,
                          zcSpecialType* termSpecial)
{
    out.clear();
    if (!entry)
        return;
    if (termAttr && termAttr->GetOwnerElement())
        out = FieldText(entry, termAttr->GetOwnerElement()->GetID(), termAttr);
    if (out.empty())
        out = L"-";
    std::wstring joined;
    if (termSpecial && doc && doc->GetDTD()) {
        for (const zcAttributeDesc& d : termSpecial->aDesc) {
            // The index attribute already leads the text, so it is left out of the bracketed part.
            if (termAttr && termAttr->GetOwnerElement() && d.elemID == termAttr->GetOwnerElement()->GetID() &&
                d.attrID == termAttr->GetID())
                continue;
            // Only the first descendant of each element type contributes; further ones of the same
            // type are not part of the text.
            zcNode* n = entry->GetNthDescendantOfElementType(d.elemID, 0);
            zcAttribute* a = n && n->GetElement() ? n->GetElement()->FindAttributeByID(d.attrID) : nullptr;
            const std::wstring text = a ? n->GetAttributeDisplayAsString(a) : std::wstring();
            if (text.empty())
                continue;
            if (!joined.empty())
                joined += L" ; ";
            joined += text;
        }
    }
    if (joined.empty())
        return;
    if (termAttr)
        out += L" [" + joined + L"]";
    else
        out = joined;
}

// Returning true lets the compare go on; an override that returns false cancels it.
bool zcCompareHost::OnCompareProgress(int)
{
    return true;
}

// The result is read by CompareDatabases as positive for done, zero for cancelled and negative for
// failed. A document that does not belong to the current IO has nothing to be read here, so it
// reports done.
int zcCompareHost::LoadUnreadEntries(zcDocument* doc)
{
    zcIO* io = zApp() ? zApp()->GetCurrentIO() : nullptr;
    if (!doc || !io || io->GetDoc() != doc)
        return 1;
    return zRequestLoadAll(nullptr, true, nullptr, nullptr);
}

std::wstring zcCompareHost::ChooseCompareScript()
{
    return std::wstring();
}

// The default host has no user to ask, so zLogonToOtherDocument refuses a file that needs a logon
// instead of waiting for an answer.
bool zcCompareHost::UserInteractionAllowed()
{
    return false;
}

std::wstring zcCompareHost::LastUserName()
{
    return std::wstring();
}

bool zcCompareHost::AskLogon(std::wstring&, std::wstring&, int)
{
    return false;
}

// Without a config or a settings path for the datasource the name is empty, and so it is when the
// key has never been written.
std::wstring zLastDatasourceUserName(const wxConfigBase* config)
{
    std::wstring group;
    if (!config || !zGetPerDatasourceSettingsPath(group))
        return std::wstring();
    return config->Read(wxString(group + L"/User/Username"), wxString()).ToStdWstring();
}

// Returns true when the document may be used. No logon is needed if user management is absent or
// disabled, has no active users, or already has a current user.
bool zLogonToOtherDocument(zcDocument* other, zcCompareHost& host)
{
    zcUserManager* users = other ? other->GetUserManager() : nullptr;
    if (!users || !users->IsEnabled() || users->GetNumActiveUsers() == 0 || users->GetCurrentUser())
        return true;
    if (!host.UserInteractionAllowed()) {
        moLog("CMP: the other file requires a logon, which needs the user; it is not compared");
        return false;
    }
    std::wstring user = host.LastUserName();
    // There is no limit on attempts: the loop ends with a successful logon or when the host stops
    // asking. The user name is kept between attempts while the password starts empty each time,
    // and the attempt number lets the host tell a retry from the first prompt.
    for (int attempt = 1;; ++attempt) {
        std::wstring password;
        // Giving up the prompt is not always a refusal, because the document itself may allow
        // opening without a logon.
        if (!host.AskLogon(user, password, attempt))
            return users->GetAllowOpenWithoutLogon();
        if (users->Logon(user, password))
            return true;
    }
}

// ---------------------------------------------------------------- labels and colours

zsCompareColour zGetCompareItemColour(zeCompareClass cls)
{
    switch (cls) {
    case COMPARE_ONLYINCURRENT:
        return {0, 0, 128};
    case COMPARE_ONLYINOTHER:
        return {0, 128, 0};
    case COMPARE_DIFFERENTNEWER:
        return {164, 0, 128};
    case COMPARE_DIFFERENT:
        return {192, 0, 0};
    case COMPARE_SAME:
        break;
    }
    return {0, 0, 0};
}

zsCompareColour zGetCompareItemBackground(zeCompareClass cls)
{
    return cls == COMPARE_SAME ? zsCompareColour{255, 255, 255} : zsCompareColour{200, 200, 200};
}

// Adds the difference marks to the entry's text when diffCounts is set. For lemma "run", homonym
// number 2, two changes and one item only on this side, the label is "run [2]" followed by spaces,
// "**", spaces and "+". The repeated characters are the counts, so their number carries the
// meaning.
std::wstring zCompareLabel(zcDocument* doc, zcNode* entry, zcAttribute* termAttr, zcSpecialType* termSpecial,
                           int changed, int onlyHere, bool addOnly, bool diffCounts)
{
    if (!doc || !entry)
        return std::wstring();
    std::wstring label;
    if (zIsTermDocument(doc)) {
        GetTermCompareString(label, doc, entry, termAttr, termSpecial);
    } else if (entry->IsKindOfClass(NODE_ENTRY)) {
        const zcEntry* e = static_cast<const zcEntry*>(entry);
        label = e->GetLemmaSignL();
        if (e->GetHomNum() != 0)
            label += L" [" + zIntToString(e->GetHomNum()) + L"]";
        if (label.empty())
            label = L"-";
    }
    if (!diffCounts)
        return label;
    label += L"   ";
    if (changed > 0)
        label += L"  " + std::wstring(static_cast<size_t>(changed), L'*');
    if (onlyHere > 0)
        label += L"  " + std::wstring(static_cast<size_t>(onlyHere), L'+');
    if (addOnly)
        label += L"  [ADD. ONLY]";
    return label;
}

// The result tells whether the link was a web address and so was dealt with here, not whether it
// opened. A failed open is only logged and still returns true.
bool zCompareOnPreviewLink(const std::wstring& url, const std::function<bool(const std::wstring&)>& open)
{
    moLog("CMP: %ls", url.c_str());
    if (!zIsWebAddress(url))
        return false;
    if (open && !open(url))
        moLog("CMP: the link could not be opened");
    return true;
}

// ---------------------------------------------------------------- the engine

zcCompareEngine::zcCompareEngine(zcDocument* current)
    : m_pDoc(current)
{
    m_CompareMerge.m_pDoc1 = current;
}

zcCompareEngine::~zcCompareEngine()
{
    // The event handlers capture this object, so they are removed before anything they use is torn
    // down.
    StopWatching();
    CleanExistingCompare();
    if (m_pOther)
        m_pOther->DeleteDoc();
}

// Reads the file into a fresh document and installs it only when every step succeeded, so a
// failure leaves the previous second document in place, though its compare rows are already gone.
// A refused logon returns false with the error text left empty, unlike the other failures.
bool zcCompareEngine::LoadOther(const std::wstring& path, zcIORegistry* registry, zcCompareHost& host,
                                std::wstring& error)
{
    CleanExistingCompare();
    error.clear();
    std::unique_ptr<zcIO> io(registry ? registry->AllocateIO(zZedraFileGUID()) : nullptr);
    if (!io) {
        error = L"The dictionary file driver is not available";
        return false;
    }
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"");
    io->AttachDoc(doc.get());
    // Joins the driver's own messages, one per line, and uses the fallback when there are none. It
    // reads from the IO object, so it can only be called before that object is released.
    const auto reason = [&io](const wchar_t* fallback) {
        std::wstring text;
        for (int i = 0; i < io->GetNumLoadErrors(); ++i)
            if (const wchar_t* e = io->GetLoadError(i))
                text += (text.empty() ? L"" : L"\n") + std::wstring(e);
        return text.empty() ? std::wstring(fallback) : text;
    };
    bool ok = io->OpenDatasource(path) > 0;
    if (!ok)
        error = reason(L"The file could not be opened");
    int progress = 0;
    std::wstring status;
    while (ok) {
        // Loading goes in steps: a positive result asks for another call, zero means finished and
        // a negative one is a failure.
        const int r = io->LoadDictionary(progress, status);
        if (r < 0) {
            ok = false;
            error = reason(L"The file could not be read");
        }
        if (r <= 0)
            break;
    }
    if (ok && (!doc->GetDictionary() || doc->GetDictionary()->GetNumLanguages() == 0)) {
        ok = false;
        error = L"The file holds no dictionary";
    }
    // The document outlives the driver, so it is detached before the driver is destroyed.
    io->DetachDoc();
    io.reset();
    if (!ok) {
        moLog("CMP: the other file was not loaded: %ls", error.c_str());
        doc->DeleteDoc();
        return false;
    }
    if (!zLogonToOtherDocument(doc.get(), host)) {
        doc->DeleteDoc();
        return false;
    }
    doc->OnLoaded();
    SetOther(std::move(doc));
    return true;
}

void zcCompareEngine::SetOther(std::unique_ptr<zcDocument> other)
{
    // The rows point into the old document's nodes and have to go before that document is deleted.
    CleanExistingCompare();
    if (m_pOther)
        m_pOther->DeleteDoc();
    m_pOther = std::move(other);
    m_CompareMerge.m_pDoc2 = m_pOther.get();
}

// A negative index, such as -1 for no selection, becomes the first section. Rows already built are
// not touched; the new choice takes effect at the next CompareDatabases.
void zcCompareEngine::SetSections(int current, int other)
{
    m_nLang = std::max(current, 0);
    m_nLangOther = std::max(other, 0);
}

void zcCompareEngine::CleanExistingCompare()
{
    m_apItems.clear();
    m_RowOfEntry.clear();
    m_nSame = m_nDifferent = m_nOnlyInCurrent = m_nOnlyInOther = 0;
    m_CompareMerge.m_pTermAttr1 = m_CompareMerge.m_pTermAttr2 = nullptr;
    m_CompareMerge.m_pTermSpecial1 = m_CompareMerge.m_pTermSpecial2 = nullptr;
    m_bCancelled = false;
}

// The passed result lasts only for a one-sided row. For a pair ComparePair replaces it with the
// outcome of the content compare, and the counter is chosen after that.
zsCompareItem* zcCompareEngine::AddItem(int result, zcNode* current, zcNode* other)
{
    auto item = std::make_unique<zsCompareItem>();
    item->nResult = result;
    item->pNode = current;
    item->pNodeOther = other;
    zsCompareItem* raw = item.get();
    m_apItems.push_back(std::move(item));
    // Only current entries are indexed, so FindItem never finds a row by its other entry. The raw
    // pointer stays valid while the list grows, because the list owns the items through unique
    // pointers.
    if (current)
        m_RowOfEntry.emplace(current, raw);
    if (current && other) {
        ComparePair(*raw);
        ++(raw->nResult == 0 ? m_nSame : m_nDifferent);
    } else {
        ++(current ? m_nOnlyInCurrent : m_nOnlyInOther);
    }
    return raw;
}

void zcCompareEngine::ComparePair(zsCompareItem& item)
{
    if (m_bCompareOutputText) {
        ComparePairText(item);
        return;
    }
    // Works on a copy of the shared context, so the counts of one pair cannot run into the next.
    zsCompareContext ctx = m_CompareMerge.m_CompareContext;
    ctx.bStrictAttributeTypes = m_TreeOptions.bAttrTypesStrict;
    ctx.bCompareElementIDs = m_TreeOptions.bCompareElementTypeIDs;
    ctx.bCompareElementTypesByName = m_TreeOptions.bCompareElementTypesByName;
    ctx.bCompareNodeIDs = m_TreeOptions.bCompareNodeIDs;
    ctx.bCountDifferences = true;
    ctx.nChanged = ctx.nOnlyHere = ctx.nOnlyThere = 0;
    item.nResult = item.pNode->CompareTree(item.pNodeOther, ctx) ? 0 : 1;
    item.nDiffChanged = ctx.nChanged;
    item.nDiffOnlyCurrent = ctx.nOnlyHere;
    item.nDiffOnlyOther = ctx.nOnlyThere;
}

namespace {

std::wstring StyleSetName(const zcStyles* set)
{
    const wchar_t* name = set ? set->GetName() : nullptr;
    return name ? name : L"";
}

std::wstring RenderText(zcNode* entry)
{
    if (!entry || !entry->IsKindOfClass(NODE_ENTRY))
        return std::wstring();
    return zEntryToFormattedText(zGetNodeSection(entry), static_cast<zcEntry*>(entry), nullptr, true);
}

} // namespace

// Judges a pair by its formatted text under each style set of the current document, switching the
// other document to the set with the same name. A difference in any one set makes the pair
// different.
void zcCompareEngine::ComparePairText(zsCompareItem& item)
{
    zcDocument* other = m_pOther.get();
    std::wstring left, right;
    {
        // The keepers live in this inner block, so they are gone before the texts are compared.
        zcStyleSetKeeper keepCurrent(m_pDoc);
        zcStyleSetKeeper keepOther(other);
        const unsigned sets = m_pDoc ? m_pDoc->GetNumStyleSets() : 0;
        // With no style sets the loop still runs once, so that the entries are rendered and
        // compared at all.
        for (unsigned s = 0; s < std::max(sets, 1u); ++s) {
            if (sets) {
                m_pDoc->SetCurrentStyleSet(static_cast<int>(s));
                const std::wstring name = StyleSetName(m_pDoc->GetStyleSet(s));
                for (unsigned o = 0; other && o < other->GetNumStyleSets(); ++o)
                    if (StyleSetName(other->GetStyleSet(o)) == name) {
                        other->SetCurrentStyleSet(static_cast<int>(o));
                        break;
                    }
            }
            left += RenderText(item.pNode) + L"\r\n\r\n";
            right += RenderText(item.pNodeOther) + L"\r\n\r\n";
        }
    }
    item.nResult = zeStrcmp(left.c_str(), right.c_str());
    // Text gives no count of single changes, so a differing pair is recorded as one change.
    item.nDiffChanged = item.nResult != 0 ? 1 : 0;
    item.nDiffOnlyCurrent = item.nDiffOnlyOther = 0;
}

// Rebuilds all rows from the two chosen sections, by node id or by a sorted merge. Returns false
// when reading the entries failed or the user cancelled, and m_bCancelled tells the two apart.
// Without a second document it succeeds with no rows.
bool zcCompareEngine::CompareDatabases(zcCompareHost& host, zcAttribute* indexBy)
{
    moLog("CMP: CompareDatabases");
    CleanExistingCompare();
    if (!m_pOther)
        return true;
    // Entries a database driver has not read hold no content and, in a termbase, no terms to
    // sort and pair by: read first, with no lock held.
    const int loaded = host.LoadUnreadEntries(m_pDoc);
    if (loaded <= 0) {
        m_bCancelled = loaded == 0;
        moLog("CMP: the unread entries were not read (%s)", loaded == 0 ? "cancelled" : "failed");
        return false;
    }
    zcCompareMerge& cm = m_CompareMerge;
    cm.m_pDoc1 = m_pDoc;
    cm.m_pDoc2 = m_pOther.get();
    std::vector<zcNode*> left, right;
    zcLanguage* section = nullptr;
    {
        zcDocumentReadLock lock(m_pDoc);
        section = SectionOf(m_pDoc, m_nLang);
        left = EntriesOf(section);
    }
    right = EntriesOf(SectionOf(m_pOther.get(), m_nLangOther));
    if (!section) {
        // No current section: every other entry stands alone.
        for (zcNode* r : right)
            AddItem(1, nullptr, r);
        return true;
    }
    cm.InitCompare(indexBy);

    const size_t total = left.size() + right.size();
    size_t steps = 0;
    int lastPercent = -1;
    // Asks the host only when the whole percentage changes, so a long list causes at most 101
    // calls. A pair in the merge uses one step for two entries: two identical lists of 50 end at
    // 50 percent, not 100.
    const auto progress = [&]() {
        ++steps;
        const int percent = total ? static_cast<int>(static_cast<float>(steps) / static_cast<float>(total) * 100.0f) : 100;
        if (percent == lastPercent)
            return true;
        lastPercent = percent;
        return host.OnCompareProgress(percent);
    };
    const auto cancel = [this]() {
        CleanExistingCompare();
        // Set after the cleanup, because CleanExistingCompare resets this flag.
        m_bCancelled = true;
        moLog("CMP: the compare was cancelled");
        return false;
    };

    // Held to the end of the function, so the host's progress callback also runs under this read
    // lock.
    zcDocumentReadLock lock(m_pDoc);
    if (cm.m_bCompareEntriesByNodeID) {
        std::unordered_map<uint32_t, zcNode*> byID;
        byID.reserve(right.size());
        // If an id occurs twice in the other section, emplace keeps the first entry; the later one
        // ends up as only in other.
        for (zcNode* r : right)
            byID.emplace(r->GetID(), r);
        std::unordered_map<const zcNode*, bool> paired;
        for (zcNode* l : left) {
            if (!progress())
                return cancel();
            auto it = byID.find(l->GetID());
            // An entry of the other side can be used once. A second current entry with the same id
            // therefore becomes a row of its own.
            if (it != byID.end() && !paired.count(it->second)) {
                paired.emplace(it->second, true);
                AddItem(0, l, it->second);
            } else {
                AddItem(-1, l, nullptr);
            }
        }
        for (zcNode* r : right) {
            if (!progress())
                return cancel();
            if (!paired.count(r))
                AddItem(1, nullptr, r);
        }
        return true;
    }

    // Both lists in the order of the pairing key by the current section's comparator.
    if (zIsTermDocument(m_pDoc)) {
        // Computes the texts once per entry before sorting rather than in each comparison, then
        // sorts positions and rebuilds the list from them.
        const auto sortTerms = [&](std::vector<zcNode*>& list, int side) {
            std::vector<std::pair<std::wstring, std::wstring>> keys;
            std::vector<size_t> order(list.size());
            keys.reserve(list.size());
            for (size_t i = 0; i < list.size(); ++i) {
                std::wstring full;
                GetTermCompareString(full, side == 1 ? cm.m_pDoc1 : cm.m_pDoc2, list[i],
                                     side == 1 ? cm.m_pTermAttr1 : cm.m_pTermAttr2,
                                     side == 1 ? cm.m_pTermSpecial1 : cm.m_pTermSpecial2);
                keys.emplace_back(cm.PairingKey(side, list[i]), std::move(full));
                order[i] = i;
            }
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                const int c = section->CmpLemmaSignsSS(keys[a].first.c_str(), keys[b].first.c_str());
                if (c != 0)
                    return c < 0;
                // The full text only breaks ties between equal pairing keys. The merge does not
                // look at it, but it decides which of several entries with the same key meet each
                // other.
                return section->CmpLemmaSignsSS(keys[a].second.c_str(), keys[b].second.c_str()) < 0;
            });
            std::vector<zcNode*> sorted;
            sorted.reserve(list.size());
            for (size_t i : order)
                sorted.push_back(list[i]);
            list.swap(sorted);
        };
        sortTerms(left, 1);
        sortTerms(right, 2);
    } else {
        const auto byKey = [section](zcNode* a, zcNode* b) {
            return section->CmpLemmaSignsAndHomNum(static_cast<zcEntry*>(a), static_cast<zcEntry*>(b)) < 0;
        };
        // The sort is skipped for a list that is already in order; the stable sort keeps equal
        // entries in their section order.
        if (!std::is_sorted(left.begin(), left.end(), byKey))
            std::stable_sort(left.begin(), left.end(), byKey);
        if (!std::is_sorted(right.begin(), right.end(), byKey))
            std::stable_sort(right.begin(), right.end(), byKey);
    }

    // Walks both sorted lists together and always takes the smaller entry. For a, c against b, c
    // this gives a only in current, b only in other, and a pair for c. With a, a against a single
    // a, the first two pair up and the second a is left as only in current.
    size_t i = 0, j = 0;
    while (i < left.size() || j < right.size()) {
        if (!progress())
            return cancel();
        zcNode* l = i < left.size() ? left[i] : nullptr;
        zcNode* r = j < right.size() ? right[j] : nullptr;
        if (l && r) {
            const int c = cm.CompareEntries(section, l, r);
            if (c < 0) {
                AddItem(c, l, nullptr);
                ++i;
            } else if (c > 0) {
                AddItem(c, nullptr, r);
                ++j;
            } else {
                AddItem(0, l, r);
                ++i;
                ++j;
            }
        } else if (l) {
            AddItem(-1, l, nullptr);
            ++i;
        } else {
            AddItem(1, nullptr, r);
            ++j;
        }
    }
    return true;
}

// Returns a warning text, or an empty string when the script ran or none was chosen. The result of
// the compare that follows is not part of it.
std::wstring zcCompareEngine::RunCompareScript(zcCompareHost& host, zcAttribute* indexBy)
{
    moLog("CMP: OnCustomScript");
    if (!m_pDoc || !m_pOther)
        return std::wstring();
    const std::wstring path = host.ChooseCompareScript();
    if (path.empty())
        return std::wstring();
    moLog("LuaExec:%ls{", path.c_str());
    // The user's own script: it may change the documents, through the program's run sequence
    // (the edit gate, the record of its changes). It runs from the compare window's button, so
    // nothing in it may close the windows.
    zsScriptRun run;
    run.eKind = zeScriptRunKind::Action;
    run.sName = path;
    run.bInteractive = false;
    run.bReport = false;
    run.bFromWindow = true;
    std::wstring result;
    const int ret = zRunScript(run, [&](std::wstring& error) {
        return zLuaExecuteScriptFromFile(path, error, "Compare", 2, "zcDocument", m_pDoc, "zcDocument", m_pOther.get());
    }, result);
    moLog("}");
    std::wstring warning;
    if (ret != zLUA_OK) {
        warning = result.empty() ? L"The compare script could not be run" : result;
        moLogVisibleWarningStr(L"Ret[" + warning + L"]");
    }
    // Done even after a failed script, since it may have changed entries before it stopped and the
    // old rows would no longer match.
    CompareDatabases(host, indexBy);
    return warning;
}

// Points a row at the given entries and works out its result again, without touching the counters.
// Callers have to adjust those themselves, as RecompareCounted and OnEntryChanged do.
void zcCompareEngine::Recompare(zsCompareItem& item, zcNode* current, zcNode* other)
{
    if (!current && !other) {
        moLog("CMP: a row without entries was left as it was");
        return;
    }
    if (item.pNode && item.pNode != current) {
        auto it = m_RowOfEntry.find(item.pNode);
        // The map entry is removed only if it still leads to this row; another row may have taken
        // over that entry in the meantime.
        if (it != m_RowOfEntry.end() && it->second == &item)
            m_RowOfEntry.erase(it);
    }
    item.pNode = current;
    item.pNodeOther = other;
    if (current)
        m_RowOfEntry[current] = &item;
    if (!current) {
        item.nResult = 1;
        return;
    }
    if (!other) {
        item.nResult = -1;
        return;
    }
    zcLanguage* section = zGetNodeSection(current);
    if (!section)
        section = SectionOf(m_pDoc, m_nLang);
    // If the two entries no longer have equal keys, for instance after the lemma was edited, the
    // row stays a pair with a nonzero result and counts as different. The contents are compared
    // only when the keys match.
    item.nResult = section ? m_CompareMerge.CompareEntries(section, current, other) : 1;
    if (item.nResult == 0)
        ComparePair(item);
}

void zcCompareEngine::Count(const zsCompareItem& item, int delta)
{
    // A row without entries is in none of the counters, although zGetCompareClass would call it
    // the same.
    if (!item.pNode && !item.pNodeOther)
        return;
    switch (zGetCompareClass(item)) {
    case COMPARE_ONLYINCURRENT:
        m_nOnlyInCurrent += delta;
        break;
    case COMPARE_ONLYINOTHER:
        m_nOnlyInOther += delta;
        break;
    case COMPARE_SAME:
        m_nSame += delta;
        break;
    default:
        m_nDifferent += delta;
        break;
    }
}

// Takes the row out of its old counter and adds it to the new one. A row only in current that
// gains an identical partner lowers that counter by one and raises the same counter by one. The
// first Count must come before Recompare, while the row still has its old class.
void zcCompareEngine::RecompareCounted(zsCompareItem& item, zcNode* current, zcNode* other)
{
    if (!current && !other)
        return;
    Count(item, -1);
    Recompare(item, current, other);
    Count(item, 1);
}

// Puts the new row after the given one and past any directly following rows with the new entry's
// lemma. With rows run, run, sun and a new "run" added from the first row, it lands just before
// sun. Returns null if the starting row is not in the list.
zsCompareItem* zcCompareEngine::InsertCurrentOnlyRow(const zsCompareItem* from, zcNode* entry)
{
    if (!from || !entry)
        return nullptr;
    auto it = std::find_if(m_apItems.begin(), m_apItems.end(),
                           [from](const std::unique_ptr<zsCompareItem>& p) { return p.get() == from; });
    if (it == m_apItems.end())
        return nullptr;
    const std::wstring lemma = entry->IsKindOfClass(NODE_ENTRY) ? static_cast<zcEntry*>(entry)->GetLemmaSignL() : L"";
    for (++it; it != m_apItems.end(); ++it) {
        const zcNode* node = (*it)->pNode;
        if (!node || !node->IsKindOfClass(NODE_ENTRY) ||
            zeStrcmp(static_cast<const zcEntry*>(node)->GetLemmaSignL().c_str(), lemma.c_str()) != 0)
            break;
    }
    auto item = std::make_unique<zsCompareItem>();
    item->nResult = -1;
    item->pNode = entry;
    zsCompareItem* raw = item.get();
    m_apItems.insert(it, std::move(item));
    m_RowOfEntry[entry] = raw;
    ++m_nOnlyInCurrent;
    return raw;
}

zsCompareItem* zcCompareEngine::FindItem(const zcNode* entry) const
{
    auto it = m_RowOfEntry.find(entry);
    return it == m_RowOfEntry.end() ? nullptr : it->second;
}

zsCompareItem* zcCompareEngine::OnEntryChanged(zcNode* entry)
{
    zsCompareItem* item = FindItem(entry);
    if (!item)
        return nullptr;
    // Taken before Recompare, which overwrites the result this class is derived from.
    const zeCompareClass before = zGetCompareClass(*item);
    Recompare(*item, item->pNode, item->pNodeOther);
    // A pair that became same or different moves between the two counters.
    const bool wasSame = before == COMPARE_SAME, isSame = zGetCompareClass(*item) == COMPARE_SAME;
    if (item->pNode && item->pNodeOther && wasSame != isSame) {
        m_nSame += isSame ? 1 : -1;
        m_nDifferent += isSame ? -1 : 1;
    }
    return item;
}

// Must run while the entry still exists. A pair turns into a row only in other and is returned; a
// row only in current leaves the list, null is returned and its ownership passes to the caller
// through removed.
zsCompareItem* zcCompareEngine::OnEntryPreDelete(zcNode* entry, std::unique_ptr<zsCompareItem>& removed)
{
    removed.reset();
    zsCompareItem* item = FindItem(entry);
    if (!item)
        return nullptr;
    moLog("CMP: OnEntryPreDelete(%u : %ls)", static_cast<unsigned>(entry->GetID()),
          GetLemmaSignF(*item, 0, false).c_str());
    m_RowOfEntry.erase(entry);
    if (item->pNodeOther) {
        ++m_nOnlyInOther;
        // The old result selects the counter, so this comes before the result is overwritten.
        --(item->nResult == 0 ? m_nSame : m_nDifferent);
        item->pNode = nullptr;
        item->nResult = 1;
        return item;
    }
    --m_nOnlyInCurrent;
    auto it = std::find_if(m_apItems.begin(), m_apItems.end(),
                           [item](const std::unique_ptr<zsCompareItem>& p) { return p.get() == item; });
    if (it != m_apItems.end()) {
        removed = std::move(*it);
        m_apItems.erase(it);
    }
    return nullptr;
}

void zcCompareEngine::WatchEntryEvents(void* ownSender, zRowUpdate onRow)
{
    // Drops earlier handlers first, so a repeated call does not register them twice.
    StopWatching();
    m_bWatching = true;
    Evt_EntryChanged.AddHandler(this, zEventFunction([this, ownSender, onRow](zcEvent*, void* sender, void* data) {
        // Changes sent by the caller's own sender are ignored. The delete handler below has no
        // such filter, because a row must not keep a pointer to a deleted entry whoever deleted
        // it.
        if (sender == ownSender || !data)
            return;
        zsCompareItem* row = OnEntryChanged(static_cast<zcNode*>(data));
        if (row && onRow)
            onRow(row, nullptr);
    }));
    Evt_EntryPreDelete.AddHandler(this, zEventFunction([this, onRow](zcEvent*, void*, void* data) {
        if (!data)
            return;
        std::unique_ptr<zsCompareItem> removed;
        zsCompareItem* row = OnEntryPreDelete(static_cast<zcNode*>(data), removed);
        // A null row with a second argument means the row has left the list. That item is
        // destroyed when the handler returns, so the callback must not keep the pointer.
        if (onRow && (row || removed))
            onRow(row, removed.get());
    }));
}

void zcCompareEngine::StopWatching()
{
    if (!m_bWatching)
        return;
    Evt_EntryChanged.RemoveHandler(this);
    Evt_EntryPreDelete.RemoveHandler(this);
    m_bWatching = false;
}

std::wstring zcCompareEngine::GetLemmaSignF(const zsCompareItem& item, int side, bool diffCounts) const
{
    // A side counts as additions only when nothing was changed, it has at least one item of its
    // own and the opposite side has none.
    const bool addOnlyCurrent = item.nDiffChanged == 0 && item.nDiffOnlyCurrent >= 1 && item.nDiffOnlyOther == 0;
    const bool addOnlyOther = item.nDiffChanged == 0 && item.nDiffOnlyOther >= 1 && item.nDiffOnlyCurrent == 0;
    if (side == 0)
        return zCompareLabel(m_pDoc, item.pNode, m_CompareMerge.m_pTermAttr1, m_CompareMerge.m_pTermSpecial1,
                             item.nDiffChanged, item.nDiffOnlyCurrent, addOnlyCurrent, diffCounts);
    return zCompareLabel(m_pOther.get(), item.pNodeOther, m_CompareMerge.m_pTermAttr2, m_CompareMerge.m_pTermSpecial2,
                         item.nDiffChanged, item.nDiffOnlyOther, addOnlyOther, diffCounts);
}
