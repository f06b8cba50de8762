#include "editor/compare/fullreversal.h"

#include <algorithm>
#include <cwchar>
#include <string_view>

#include "Shared/editing/editgate.h"
#include "Shared/editing/importhelpers.h"
#include "Shared/editing/reversetext.h"
#include "Shared/localisation/translate.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/filter.h"
#include "quendle/model/nodechecks.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/strings.h"

namespace
{
zcElement* Element(zcDocument* doc, moID id)
{
    return doc && doc->GetDTD() ? doc->GetDTD()->GetElementByID(id) : nullptr;
}

/// The text a field of `node` holds: the attribute's value, or the element's text.
std::wstring FieldText(zcNode* node, zcAttribute* attr)
{
    return attr ? node->GetAttributeDeprecatedAsString(attr) : zGetReverseNodeText(node, 0);
}
} // namespace

zcFullReversal::zcFullReversal(zcDocument* doc, zcLanguage* source, const zsFullReversalOptions& options,
                               zsFullReversalHost host)
    : m_pDoc(doc), m_pSource(source), m_Options(options), m_Host(std::move(host))
{
    m_pTarget = zGetReversalTargetSection(doc, source);
    zcElement* entryElem = Element(doc, ELEMID_ENTRY);
    if (!m_pTarget || !entryElem)
        return;
    // The first target TE field the structure has a path for takes every headword: worked out
    // once, as every target is an entry.
    for (const zcAttributeDesc& field : m_pTarget->m_aTEDesc) {
        std::vector<zcFieldsList> fields;
        zBuildFieldsList(fields, entryElem, field.attrID == 0, field.attrID != 0);
        const int m = zFindField(fields, field.elemID, field.attrID);
        if (m < 0)
            continue;
        m_Path = fields[static_cast<size_t>(m)].aFields;
        moLog("Found: %d", m);
        moLog("%d", static_cast<int>(m_Path.size()));
        m_pAttribute = m_Path.back().pAttribute;
        zcElement* leaf = m_Path.back().pElement;
        // Only a text attribute, or an element that allows text, can take a headword.
        m_bFieldUsable = m_pAttribute ? m_pAttribute->GetType() == ATTR_CDATA : leaf && leaf->AllowsPCDATA();
        break;
    }
}

bool zcFullReversal::RequestModify(zcEntry* entry)
{
    return m_Host.fnRequestModify ? m_Host.fnRequestModify(entry) : zRequestModify(entry, true);
}

std::vector<std::wstring> zcFullReversal::TEHeadwords(zcEntry* target) const
{
    std::vector<std::wstring> texts;
    for (const zcAttributeDesc& field : m_pTarget->m_aTEDesc) {
        std::vector<zcNode*> nodes;
        target->FindDescendantsOfElementType(field.elemID, nodes);
        for (zcNode* node : nodes) {
            zcAttribute* attr =
                field.attrID && node->GetElement() ? node->GetElement()->FindAttributeByID(field.attrID) : nullptr;
            if (std::wstring text = FieldText(node, attr); !text.empty())
                texts.push_back(std::move(text));
        }
    }
    return texts;
}

bool zcFullReversal::AlreadyThere(zcEntry* target, const std::wstring& headword)
{
    if (m_nFirstAppended < 0) {
        const std::vector<std::wstring> texts = TEHeadwords(target);
        return std::find(texts.begin(), texts.end(), headword) != texts.end();
    }
    auto [it, first] = m_Headwords.try_emplace(target);
    if (first)
        ReadHeld(target, it->second);
    return Holds(it->second, headword,
                 &headword == &m_sHeadword ? m_nHeadwordHash : std::hash<std::wstring>{}(headword));
}

void zcFullReversal::ReadHeld(zcEntry* target, zsHeld& held)
{
    held.nOwner = kExistingOwner + m_Headwords.size();
    for (const std::wstring& text : TEHeadwords(target))
        AddHeadword(held, text);
}

void zcFullReversal::Filled(zcEntry* entry, zcNode* node)
{
    if (m_nFirstAppended < 0)
        return;
    // The field was empty before (or is new): its text joins what the entry is known to hold.
    auto [it, first] = m_Headwords.try_emplace(entry);
    if (first)
        ReadHeld(entry, it->second);
    else if (std::wstring text = FieldText(node, m_pAttribute); !text.empty())
        AddHeadword(it->second, text);
}

bool zcFullReversal::PlanField(zcEntry* entry, zcNode*& fill, zcNode*& branchParent, int& branchFrom) const
{
    fill = branchParent = nullptr;
    branchFrom = -1;
    if (m_Path.empty() || !m_bFieldUsable)
        return false;
    const int length = static_cast<int>(m_Path.size());
    const int lastElement = m_pAttribute ? length - 2 : length - 1;
    std::vector<zcNode*> chain{entry};
    zcNode* current = entry;
    for (int p = 1; p <= lastElement; ++p) {
        const moID type = m_Path[static_cast<size_t>(p)].pElement->GetID();
        zcNode* first = current->GetNthChildOfElementType(type, 0);
        if (first && p < length - 2) {
            current = first;
        } else if (zMayAddMoreChildren(current, type)) {
            branchParent = current;
            branchFrom = p;
            return true;
        } else if (first) {
            current = first;
        } else {
            return false;
        }
        chain.push_back(current);
    }
    if (FieldText(current, m_pAttribute).empty()) {
        fill = current;
        return true;
    }
    // The field holds another headword: a new branch where the structure still allows one.
    for (int p = lastElement; p >= 1; --p)
        if (zMayAddMoreChildren(chain[static_cast<size_t>(p - 1)], m_Path[static_cast<size_t>(p)].pElement->GetID())) {
            branchParent = chain[static_cast<size_t>(p - 1)];
            branchFrom = p;
            return true;
        }
    return false;
}

zcNode* zcFullReversal::MakeBranch(zcNode* parent, int from)
{
    const int lastElement = static_cast<int>(m_pAttribute ? m_Path.size() - 2 : m_Path.size() - 1);
    zcNode* current = parent;
    for (int p = from; p <= lastElement; ++p) {
        zcNode* node = m_pDoc->AllocateElementByID(m_Path[static_cast<size_t>(p)].pElement->GetID());
        if (!node)
            return nullptr;
        current->AddChildOrdered(node);
        current = node;
    }
    return current;
}

void zcFullReversal::Fill(zcNode* node, const std::wstring& headword)
{
    if (m_pAttribute)
        node->SetAttributeS(m_pAttribute, headword.c_str());
    else
        node->AddChildLast(m_pDoc->AllocateTextNodeWithValue(headword));
    ++m_Result.nAdded;
}

void zcFullReversal::Changed(zcEntry* entry)
{
    // During a run an entry given several headwords goes through its post-edit steps once, at
    // the end.
    if (m_nFirstAppended >= 0) {
        if (m_ChangedSet.insert(entry).second)
            m_apChanged.push_back(entry);
        return;
    }
    PostEdit(entry);
}

void zcFullReversal::PostEdit(zcEntry* entry)
{
    // The post-edit steps of one entry (stamps, automatic numbers); its announcement is the
    // section's one at the end. The stamps are zNodeModified's.
    entry->SetChanged(true, false);
    zcEventSuppressor quiet(&Evt_NodeModified);
    zNodeModified(m_pDoc, entry, true, true);
}

uint32_t zcFullReversal::SlotTag(size_t hash) const
{
    // The low bits choose the slot; the tag comes from the other end of the hash.
    const unsigned tagBits = 32 - m_nSlotBits;
    return tagBits ? static_cast<uint32_t>(static_cast<uint64_t>(hash) >> (64 - tagBits)) : 0;
}

zcFullReversal::zsMade* zcFullReversal::FindMade(const std::wstring& text, size_t hash)
{
    if (m_aMadeSlots.empty())
        return nullptr;
    const size_t mask = m_aMadeSlots.size() - 1;
    const uint64_t tag = SlotTag(hash);
    for (size_t i = hash & mask; m_aMadeSlots[i]; i = (i + 1) & mask) {
        const uint64_t slot = m_aMadeSlots[i];
        if (slot >> m_nSlotBits != tag)
            continue;
        zsMade& made = m_aMade[(slot & mask) - 1];
        if (made.nHash == hash && made.text.nLength == text.size() &&
            std::wmemcmp(made.text.pAt, text.data(), text.size()) == 0)
            return &made;
    }
    return nullptr;
}

void zcFullReversal::PlaceMade(size_t k)
{
    const size_t mask = m_aMadeSlots.size() - 1;
    size_t i = m_aMade[k].nHash & mask;
    while (m_aMadeSlots[i])
        i = (i + 1) & mask;
    m_aMadeSlots[i] = static_cast<uint32_t>((static_cast<uint64_t>(SlotTag(m_aMade[k].nHash)) << m_nSlotBits) | (k + 1));
}

void zcFullReversal::SetMadeSlots(size_t slots)
{
    // At most half full: a place + 1 fits in the bits that number the slots (up to 2^32 slots, a
    // size no run reaches: its made entries would take hundreds of gigabytes first).
    m_nSlotBits = 0;
    while ((size_t(1) << m_nSlotBits) < slots)
        ++m_nSlotBits;
    m_aMadeSlots.assign(slots, 0);
    for (size_t k = 0; k < m_aMade.size(); ++k)
        PlaceMade(k);
}

void zcFullReversal::AddMade(zsMade made)
{
    m_aMade.push_back(std::move(made));
    if (m_aMade.size() * 2 <= m_aMadeSlots.size()) {
        PlaceMade(m_aMade.size() - 1);
        return;
    }
    // Half full: twice the room, every made entry placed again.
    SetMadeSlots(std::max<size_t>(64, m_aMadeSlots.size() * 2));
}

void zcFullReversal::RoomForTheRest(int done, int total)
{
    if (done <= 0 || done >= total)
        return;
    // What the rest of the source is likely to give, from what its first part gave, with a
    // margin: a table or list grown late copies megabytes no longer in the cache. A first part
    // far richer than the rest reserves at most a few items per source entry.
    const auto expect = [&](size_t sofar) {
        const double likely = static_cast<double>(sofar) * total / done * 1.25;
        return static_cast<size_t>(std::min(likely, 4.0 * total)) + 64;
    };
    const size_t made = expect(m_aMade.size());
    m_aMade.reserve(made);
    m_aMadeKeys.reserve(made);
    m_aPooled.reserve(expect(m_aPooled.size()));
    size_t slots = m_aMadeSlots.size();
    while (slots < 2 * made)
        slots *= 2;
    if (slots != m_aMadeSlots.size())
        SetMadeSlots(slots);
}

const wchar_t* zcFullReversal::Pool(const std::wstring& text)
{
    constexpr size_t kBlock = 1 << 16;
    const size_t need = text.size() + 1;
    if (need > m_nPoolRoom) {
        const size_t size = std::max(kBlock, need);
        m_aPoolBlocks.push_back(std::make_unique_for_overwrite<wchar_t[]>(size));
        m_pPoolFree = m_aPoolBlocks.back().get();
        m_nPoolRoom = size;
    }
    wchar_t* at = m_pPoolFree;
    std::wmemcpy(at, text.c_str(), need);
    m_pPoolFree += need;
    m_nPoolRoom -= need;
    return at;
}

namespace
{
uint64_t HeldKey(uint64_t owner, size_t hash)
{
    uint64_t x = static_cast<uint64_t>(hash) ^ (owner * 0x9E3779B97F4A7C15ull);
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    return x;
}
} // namespace

bool zcFullReversal::Holds(const zsHeld& held, const std::wstring& headword, size_t hash) const
{
    const auto same = [&](size_t k) {
        return m_aPooled[k].nLength == headword.size() &&
               std::wmemcmp(m_aPooled[k].pAt, headword.data(), headword.size()) == 0;
    };
    if (held.nCount <= kFewHeadwords) {
        for (size_t k = held.nFirst; k != kNone; k = m_aPooled[k].nNext)
            if (same(k))
                return true;
        return false;
    }
    // The key may be another text's or another entry's: the owner and the text decide.
    const auto [from, to] = m_Held.equal_range(HeldKey(held.nOwner, hash));
    for (auto it = from; it != to; ++it)
        if (it->second.nOwner == held.nOwner && same(it->second.nPooled))
            return true;
    return false;
}

void zcFullReversal::AddHeadword(zsHeld& held, const std::wstring& text)
{
    // A source entry's headword goes to many entries: pooled once.
    const wchar_t* at;
    if (text == m_sHeadword && m_pHeadwordOf) {
        if (!m_pHeadwordAt)
            m_pHeadwordAt = Pool(m_sHeadword);
        at = m_pHeadwordAt;
    } else {
        at = Pool(text);
    }
    m_aPooled.push_back(zsPooled{at, text.size(), held.nFirst});
    held.nFirst = m_aPooled.size() - 1;
    if (++held.nCount <= kFewHeadwords)
        return;
    // Past a few, the entry's texts are found through the table: all of them the first time.
    for (size_t k = held.nFirst; k != kNone; k = m_aPooled[k].nNext) {
        const size_t hash = std::hash<std::wstring_view>{}(std::wstring_view(m_aPooled[k].pAt, m_aPooled[k].nLength));
        m_Held.emplace(HeldKey(held.nOwner, hash), zsHeldText{held.nOwner, k});
        if (held.nCount > kFewHeadwords + 1)
            break;
    }
}

const std::wstring& zcFullReversal::RunHeadword(zcNode* te)
{
    const zcEntry* owner = zGetReversalLemma(te);
    if (owner != m_pHeadwordOf) {
        m_pHeadwordOf = owner;
        m_sHeadword = zGetReversalHeadword(te);
        m_pHeadwordAt = nullptr;
        m_nHeadwordHash = std::hash<std::wstring>{}(m_sHeadword);
    }
    return m_sHeadword;
}

void zcFullReversal::ReverseTE(zcNode* te, moID attrID, zcEntry* sourceEntry)
{
    zcDebugInfo scope("TE_Reverse");
    if (!te || !sourceEntry || !m_pTarget)
        return;
    zcAttribute* attr = attrID && te->GetElement() ? te->GetElement()->FindAttributeByID(attrID) : nullptr;
    const std::wstring text = zStrTrimmed(FieldText(te, attr));
    if (text.empty())
        return;
    if (m_Options.nWordLimit != -1 && zCountTokens(text) > static_cast<size_t>(m_Options.nWordLimit)) {
        ++m_Result.nTooLong;
        return;
    }
    // An entry without a headword has nothing to give.
    std::wstring single;
    const std::wstring& headword = m_nFirstAppended < 0 ? (single = zGetReversalHeadword(te)) : RunHeadword(te);
    if (headword.empty())
        return;

    std::vector<zcEntry*> found;
    zsMade* made = nullptr;
    if (m_nFirstAppended < 0) {
        m_pTarget->FindEntries(text.c_str(), found);
    } else {
        // During a run: the entries that were there, then those made in it.
        m_pTarget->FindEntriesBefore(m_nFirstAppended, text.c_str(), found);
        if (found.empty())
            if ((made = FindMade(text, std::hash<std::wstring>{}(text))) != nullptr)
                found.push_back(made->pEntry);
    }
    zcNode* fill = nullptr;
    zcNode* branchParent = nullptr;
    int branchFrom = -1;
    if (!found.empty()) {
        zcEntry* target = found.front();
        const bool there = made ? Holds(made->held, headword, m_nHeadwordHash) : AlreadyThere(target, headword);
        if (there) {
            ++m_Result.nAlreadyThere;
            return;
        }
        if (!PlanField(target, fill, branchParent, branchFrom)) {
            ++m_Result.nNoRoom;
            return;
        }
        if (!RequestModify(target)) {
            ++m_Result.nRefused;
            return;
        }
        zcDocumentWriteLock lock(m_pDoc);
        if (!fill)
            fill = MakeBranch(branchParent, branchFrom);
        if (!fill)
            return;
        Fill(fill, headword);
        if (made) {
            // A new entry went through its post-edit steps when it was made: again at the end.
            if (std::wstring filled = FieldText(fill, m_pAttribute); !filled.empty())
                AddHeadword(made->held, filled);
            if (!made->bChangedAgain) {
                made->bChangedAgain = true;
                m_apChanged.push_back(target);
                m_aMadeAgain.push_back(static_cast<size_t>(made - m_aMade.data()));
            }
            return;
        }
        Filled(target, fill);
        Changed(target);
        return;
    }

    zcDocumentWriteLock lock(m_pDoc);
    auto* entry = static_cast<zcEntry*>(m_pDoc->AllocateElementByID(ELEMID_ENTRY));
    if (!entry)
        return;
    entry->SetLemmaSign(text.c_str());
    // Stamped by its post-edit steps.
    entry->SetNew(true, false);
    if (m_Options.bMarkIncomplete)
        entry->SetIncomplete(true);
    // A target structure without a fitting field still gets the entry, without the headword.
    zsMade known;
    known.pEntry = entry;
    known.held.nOwner = m_aMade.size();
    if (PlanField(entry, fill, branchParent, branchFrom)) {
        if (!fill)
            fill = MakeBranch(branchParent, branchFrom);
        if (fill) {
            Fill(fill, headword);
            // What a new entry holds is known: the one headword just filled in.
            if (std::wstring filled = FieldText(fill, m_pAttribute); !filled.empty() && m_nFirstAppended >= 0)
                AddHeadword(known.held, filled);
        }
    } else {
        ++m_Result.nNoRoom;
    }
    if (m_nFirstAppended < 0) {
        m_pTarget->InsertEntry(entry);
        Changed(entry);
    } else {
        m_pTarget->AddChildLast(entry);
        known.nHash = std::hash<std::wstring>{}(text);
        known.text = zsPooled{Pool(text), text.size(), kNone};
        AddMade(known);
        // Its post-edit steps while its nodes are at hand; most new entries get no further
        // headword.
        PostEdit(entry);
        const zsMade& last = m_aMade.back();
        m_aMadeKeys.push_back({entry, last.text.pAt, entry->GetHomNum(), entry->GetID(), true, last.nHash});
        if (m_aMadeKeys.back().nHomNum != 0)
            m_aNumberedMade.push_back(m_aMade.size() - 1);
    }
    m_apCreated.push_back(entry);
    ++m_Result.nCreated;
}

const zsFullReversalResult& zcFullReversal::Run()
{
    zcDebugInfo scope("FullReversal");
    if (!m_pTarget || !m_pSource)
        return m_Result;
    zcFilter* filter = nullptr;
    if (m_Options.bUseFilters) {
        for (int i = 0; i < m_pDoc->GetNumSections() && !filter; ++i)
            if (m_pDoc->GetSection(static_cast<unsigned>(i)) == m_pSource)
                filter = m_pDoc->GetCurrentFilter(static_cast<unsigned>(i));
        if (filter) {
            moLog("Using filter.");
            m_Result.bFiltered = true;
        }
    }
    // The source TE fields the structure has; no stand-in field as the single reversal has.
    std::vector<zcAttributeDesc> fields;
    for (const zcAttributeDesc& field : m_pSource->m_aTEDesc)
        if (Element(m_pDoc, field.elemID))
            fields.push_back(field);
    // New entries are appended and put in their sorted places once, at the end.
    {
        zcDocumentWriteLock lock(m_pDoc);
        m_nFirstAppended = m_pTarget->StartAppendingEntries();
    }
    // About an entry per source entry is met: room for them up front, not grown step by step.
    m_Headwords.reserve(static_cast<size_t>(m_pSource->GetNumEntries()));
    m_aMade.reserve(static_cast<size_t>(m_pSource->GetNumEntries()));
    m_aMadeKeys.reserve(static_cast<size_t>(m_pSource->GetNumEntries()));
    size_t slots = 64;
    while (slots < 2 * static_cast<size_t>(m_pSource->GetNumEntries()))
        slots *= 2;
    SetMadeSlots(slots);
    zcProgress* progress = m_Host.pProgress;
    if (progress)
        progress->Init(zTranslate("FULLREVERSAL_TITLE"), zTranslate("FULLREVERSAL_REVERSING"),
                       m_pSource->GetNumEntries(),
                       zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL | zPROGRESS_AUTO_HIDE | zPROGRESS_ELAPSED_TIME |
                           zPROGRESS_SMOOTH | zPROGRESS_REMAINING_TIME);
    std::vector<zcNode*> nodes;
    const int sizingAt = std::min(m_pSource->GetNumEntries(), std::max(1024, m_pSource->GetNumEntries() / 32));
    for (int i = 0; i < m_pSource->GetNumEntries(); ++i) {
        if (i == sizingAt)
            RoomForTheRest(i, m_pSource->GetNumEntries());
        if (progress && progress->ShouldUpdate() &&
            !progress->Update(i, zProgressCountText(i, m_pSource->GetNumEntries()))) {
            m_Result.bCancelled = true;
            break;
        }
        zcEntry* entry = m_pSource->GetEntry(i);
        if (!entry || (filter && !filter->Pass(entry)))
            continue;
        for (const zcAttributeDesc& field : fields) {
            nodes.clear();
            entry->FindDescendantsOfElementType(field.elemID, nodes);
            for (zcNode* node : nodes)
                ReverseTE(node, field.attrID, entry);
        }
    }
    Finish();
    return m_Result;
}

void zcFullReversal::Finish()
{
    if (m_bFinished || !m_pTarget)
        return;
    m_bFinished = true;
    const bool run = m_nFirstAppended >= 0;
    // The new entries that came with a homonym number, in the order they were made: read while
    // each entry was at hand after its last post-edit steps, not in one more pass over them all.
    std::vector<zcEntry*> numbered;
    if (run) {
        zcDocumentWriteLock lock(m_pDoc);
        if (m_pTarget->GetNumEntries() > m_nFirstAppended) {
            // Placed by what the run knows of them: the new entries are not read again, but for
            // those given a further headword, which may have changed since (a few).
            for (size_t i : m_aMadeAgain)
                m_aMadeKeys[i].nHomNum = m_aMade[i].pEntry->GetHomNum();
            m_pTarget->PlaceAppendedEntries(m_nFirstAppended, m_aMadeKeys);
        }
        m_nFirstAppended = -1;
        for (zcEntry* entry : m_apChanged)
            PostEdit(entry);
        std::vector<size_t> numberedAt;
        for (size_t i : m_aNumberedMade)
            if (!m_aMade[i].bChangedAgain)
                numberedAt.push_back(i);
        for (size_t i : m_aMadeAgain)
            if (m_aMade[i].pEntry->GetHomNum() != 0)
                numberedAt.push_back(i);
        std::sort(numberedAt.begin(), numberedAt.end());
        for (size_t i : numberedAt)
            numbered.push_back(m_aMade[i].pEntry);
        std::vector<size_t>().swap(m_aNumberedMade);
        std::vector<size_t>().swap(m_aMadeAgain);
        std::vector<zsMade>().swap(m_aMade);
        std::vector<zcLanguage::zsAppendedKey>().swap(m_aMadeKeys);
        std::vector<uint32_t>().swap(m_aMadeSlots);
        m_nSlotBits = 0;
        m_aPoolBlocks.clear();
        m_pPoolFree = nullptr;
        m_nPoolRoom = 0;
        std::vector<zsPooled>().swap(m_aPooled);
        std::unordered_multimap<uint64_t, zsHeldText>().swap(m_Held);
        m_pHeadwordOf = nullptr;
        m_sHeadword.clear();
        m_pHeadwordAt = nullptr;
        m_Headwords.clear();
        m_apChanged.clear();
        m_ChangedSet.clear();
    }
    if (m_Result.nCreated == 0 && m_Result.nAdded == 0)
        return;
    {
        zcDocumentWriteLock lock(m_pDoc);
        if (run && m_pTarget->IsSorted()) {
            // A run makes an entry only for a lemma sign no entry has, one per lemma sign: each
            // stands alone in its group, and only a number it came with needs mending.
            if (!numbered.empty())
                zFixLangHomonymNumbers(m_pTarget, numbered);
        } else if (!m_apCreated.empty()) {
            zFixLangHomonymNumbers(m_pTarget, m_apCreated);
        }
        m_pDoc->SetDirty();
    }
    Evt_LemmasInserted.Trigger(nullptr, m_pTarget);
}
