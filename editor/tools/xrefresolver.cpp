#include "editor/tools/xrefresolver.h"
#include "editor/tools/xrefvalueindex.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Shared/editing/editgate.h"
#include "Shared/editing/fields.h"
#include "quendle/base/log.h"
#include "quendle/model/announce.h"
#include "quendle/model/attrdisplay.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/privilege.h"
#include "quendle/model/references.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace
{
enum class zeOutcome { Added, Unmatched, Empty, Skipped };

// What one piece of a source node becomes; nothing is allocated before the entry is checked out.
struct zsPiecePlan
{
    std::wstring sPiece, sType, sRef, sHom;
    zeOutcome eOutcome = zeOutcome::Empty;
    std::vector<zsXrefTarget> aTargets;  // smart references: the candidates that passed the filter
};

// The value a field holds in a node, appended to `out`: the attribute's display text, else the
// children as XML.
void AppendFieldValue(std::wstring& out, zcNode* node, zcAttribute* attr)
{
    if (attr && node->IsElementNode())
        zAppendAttributeDisplay(out, node, attr, L",");
    else
        out += node->GenerateXMLChildren(false, false);
}

// Group 1 when the pattern has groups, else the whole match; `text` unchanged when nothing is found.
void Extract(const std::wstring& piece, const std::wstring& pattern, std::wstring& text)
{
    zcMatch match;
    if (pattern.empty() || !zRegSearch(piece, pattern, match))
        return;
    text = match.aGroups.size() > 1 ? match.GetText(1) : match.GetText(0);
}

// The changed entry (the node's own), its top entry and the document marked, the node
// announced; the node's announcement stamps the entry with the user and the time.
void Announce(zcDocument* doc, zcNode* node, zcEntry* entry)
{
    entry->SetChanged(true, false);
    if (zcEntry* top = zGetNodeEntry(node, true); top && top != entry)
        top->SetChanged(true, true);
    doc->SetDirty();
    zNodeModified(doc, node, true, true);
    Evt_EntryChanged.Trigger(nullptr, entry);
}

// How many references ahead of their look-up a slot of the destination table is asked for.
constexpr size_t kAhead = 16;

// The nodes whose report lines give the room the report is given for the rest.
constexpr size_t kReportSample = 256;
// The most bytes of room given at once; a longer report grows as it goes.
constexpr size_t kReportRoomLimit = size_t(1) << 26;

class zcResolver
{
public:
    zcResolver(zcDocument* doc, const zsXrefResolverSettings& s, std::string& report)
        : m_pDoc(doc), m_pDTD(doc->GetDTD()), m_S(s), m_sReport(report)
    {
    }

    bool Prepare(zsXrefResolverResult& result)
    {
        zFieldList unused;
        zGetFieldListFromStr(m_pDoc, m_aSources, m_S.sFieldsLink);
        zGetFieldListFromStr(m_pDoc, m_aDests, m_S.sFieldsDest);
        zGetFieldListFromStr(m_pDoc, unused, m_S.sFieldsType);
        m_bLinkMode = !m_aSources.empty() && !m_aDests.empty();
        if (!m_bLinkMode) {
            m_aSources.clear();
            m_aDests.clear();
            if (zcElement* elem = m_pDTD->FindElementByName(m_S.sElement.c_str()))
                m_aSources.push_back(
                    {elem, m_S.sAttribute.empty() ? nullptr : elem->FindAttributeByName(m_S.sAttribute.c_str())});
        }
        if (m_aSources.empty()) {
            result.sError = L"No source element or source 'link [ID] field(s)' specified";
            return false;
        }
        if (!m_S.sCreateElement.empty())
            if (zcElement* elem = m_pDTD->FindElementByName(m_S.sCreateElement.c_str())) {
                auto attr = [&](const std::wstring& name) {
                    return name.empty() ? nullptr : elem->FindAttributeByName(name.c_str());
                };
                m_pAttrType = attr(m_S.sCreateAttributeType);
                m_pAttrRef = attr(m_S.sCreateAttributeRef);
                m_pAttrHom = attr(m_S.sCreateAttributeHomonym);
                if (m_pAttrType || m_pAttrRef || m_pAttrHom)
                    m_pCreate = elem;
            }
        CollectFieldNodes();
        // Destination fields in order, nodes in document order. The entries were taken in the
        // walk: a destination node may go with the old content of a source resolved before the
        // reference that names it.
        if (m_bLinkMode)
            m_Dests.Build(static_cast<uint32_t>(m_aDests.size()));
        return true;
    }

    void Run(zsXrefResolverResult& result, const zXrefProgress& progress)
    {
        std::vector<std::pair<zcNode*, zcAttribute*>> nodes;
        std::vector<uint32_t> places;  // each node's record of the walk
        size_t count = 0;
        for (const std::vector<zcNode*>& field : m_aFieldNodes)
            count += field.size();
        nodes.reserve(count);
        places.reserve(count);
        for (size_t f = 0; f < m_aSources.size(); ++f) {
            for (zcNode* n : m_aFieldNodes[f])
                nodes.emplace_back(n, m_aSources[f].second);
            places.insert(places.end(), m_aFieldPlaces[f].begin(), m_aFieldPlaces[f].end());
        }
        m_aChangeOf.assign(m_aPlaces.size(), -1);
        m_aChanges.clear();
        m_aFresh.clear();
        const bool ahead = JoinSourcesAhead(nodes);
        const bool hashed = ahead && !m_aAheadHashes.empty();
        const size_t reportFrom = m_sReport.size();
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (progress && !progress(i, nodes.size())) {
                result.bCancelled = true;
                break;
            }
            // The destination slot a reference reads lies anywhere in the table: it is asked for
            // a few nodes ahead, and the value it points at half as many ahead.
            if (hashed) {
                if (i + kAhead < nodes.size())
                    m_Dests.Prefetch(m_aAheadHashes[i + kAhead]);
                if (i + kAhead / 2 < nodes.size())
                    m_Dests.PrefetchValue(m_aAheadHashes[i + kAhead / 2]);
            }
            // The report grows by a few lines per node: after the first nodes it is given room
            // for all of them at their rate, and a quarter more, instead of being copied each time
            // it outgrows its room.
            if (i == kReportSample)
                m_sReport.reserve(m_sReport.size() + std::min(kReportRoomLimit, (m_sReport.size() - reportFrom) / i *
                                                                                    (nodes.size() - i) * 5 / 4));
            // A source inside one changed before went with its old content.
            if (!m_aGone.count(nodes[i].first)) {
                bool edited;
                if (ahead) {
                    const size_t from = i ? m_aAheadEnds[i - 1] : 0;
                    edited = ResolveNode(nodes[i].first, nodes[i].second, result,
                                         std::wstring_view(m_sAhead).substr(from, m_aAheadEnds[i] - from),
                                         hashed ? &m_aAheadHashes[i] : nullptr);
                } else {
                    edited = ResolveNode(nodes[i].first, nodes[i].second, result);
                }
                if (edited)
                    Changed(places[i], nodes[i].first);
            }
        }
        RebuildRefCaches();
    }

private:
    // The nodes of each source field in document order, found in one walk of the dictionary; the
    // same walk stores each destination field's values (see StoreDestination) while their node
    // is at hand, instead of coming back to a million nodes that have left the caches since.
    void CollectFieldNodes()
    {
        struct zsWalk
        {
            std::vector<moID> aIDs;  // the element type of each source field, then of each destination field
            zcResolver* pSelf;
            zcNode* pRoot;
            uint32_t nSection;  // the section walked (index into m_aSections), or kNoSection
        } walk{{}, this, m_pDoc->GetDictionary(), kNoSection};
        for (const zFieldList* list : {&m_aSources, &m_aDests})
            for (const auto& field : *list)
                walk.aIDs.push_back(field.first->GetID());
        m_aFieldNodes.assign(m_aSources.size(), {});
        m_aFieldPlaces.assign(m_aSources.size(), {});
        m_bAhead = ReadsAhead();
        m_aAheadFields.assign(m_bAhead ? m_aSources.size() : 0, {});
        walk.pRoot->ForAllNodes(
            [](zcNode* n, void* ctx) {
                auto& w = *static_cast<zsWalk*>(ctx);
                if (n == w.pRoot)
                    return true;
                zcResolver& self = *w.pSelf;
                if (n->GetParent() == w.pRoot) {
                    self.CloseSources(nullptr);
                    w.nSection = kNoSection;
                    if (n->GetClassType() == NODE_SECTION) {
                        w.nSection = static_cast<uint32_t>(self.m_aSections.size());
                        self.m_aSections.push_back({static_cast<zcLanguage*>(n), {}});
                    }
                }
                const bool list = w.nSection != kNoSection && n->IsKindOfClass(NODE_REFERENCES);
                if (list)
                    self.CloseSources(n);
                if (n->GetElement()) {
                    const moID id = n->GetElementTypeID();
                    const size_t sources = self.m_aSources.size();
                    uint32_t place = kNoPlace;
                    for (size_t f = 0; f < w.aIDs.size(); ++f)
                        if (w.aIDs[f] == id) {
                            if (f < sources) {
                                if (place == kNoPlace)
                                    place = self.OpenSource(n, w.nSection);
                                self.m_aFieldNodes[f].push_back(n);
                                self.m_aFieldPlaces[f].push_back(place);
                                if (self.m_bAhead)
                                    self.ReadAhead(f, n);
                            } else
                                self.StoreDestination(f - sources, n);
                        }
                }
                if (list)
                    self.m_aSections[w.nSection].aRefs.push_back(static_cast<zcReferences*>(n));
                return true;
            },
            &walk);
        CloseSources(nullptr);
    }

    // The walk's record of where source `node` stands among its section's reference lists, its
    // nearest enclosing source made the one it lies in; returns the record's index.
    uint32_t OpenSource(zcNode* node, uint32_t section)
    {
        CloseSources(node);
        const int32_t outer = m_aOpen.empty() ? -1 : static_cast<int32_t>(m_aOpen.back());
        const uint32_t from = section == kNoSection ? 0 : static_cast<uint32_t>(m_aSections[section].aRefs.size());
        m_aPlaces.push_back({node, section, from, from, outer});
        m_aOpen.push_back(static_cast<uint32_t>(m_aPlaces.size() - 1));
        return m_aOpen.back();
    }

    // Ends the open sources `node` lies outside (all of them when null): their reference lists
    // end before the lists met from now on.
    void CloseSources(const zcNode* node)
    {
        while (!m_aOpen.empty()) {
            zsSourcePlace& open = m_aPlaces[m_aOpen.back()];
            if (node && node->IsDescendantOf(open.pNode))
                return;
            if (open.nSection != kNoSection)
                open.nTo = static_cast<uint32_t>(m_aSections[open.nSection].aRefs.size());
            m_aOpen.pop_back();
        }
    }

    // Appends the reference lists in and under `node` to `out`, in document order.
    static void ListsOf(zcNode* node, std::vector<zcNode*>& out)
    {
        if (node->IsKindOfClass(NODE_REFERENCES))
            out.push_back(node);
        node->FindDescendantsOfClassKind(NODE_REFERENCES, out);
    }

    // Source `node` (walk record `place`) was just edited: its lists are read while it is at hand.
    void Changed(uint32_t place, zcNode* node)
    {
        const uint32_t from = static_cast<uint32_t>(m_aFresh.size());
        ListsOf(node, m_aFresh);
        m_aChangeOf[place] = static_cast<int32_t>(m_aChanges.size());
        m_aChanges.push_back({place, from, static_cast<uint32_t>(m_aFresh.size())});
    }

    // Each section's reference cache as a full rebuild makes it: the lists of the walk, with those
    // inside each changed source (outermost when changed sources nest) as the source holds them
    // now. Only changed sources' subtrees were edited, and a source inside a changed one went with
    // it or is itself changed, so every other list kept its place and its node. A source's lists
    // read at its last change stand unless a source inside it changed after that.
    void RebuildRefCaches()
    {
        auto outermost = [&](uint32_t place) {
            for (int32_t p = m_aPlaces[place].nOuter; p >= 0; p = m_aPlaces[p].nOuter)
                if (m_aChangeOf[p] >= 0)
                    return false;
            return true;
        };
        std::vector<bool> stale(m_aPlaces.size(), false);
        for (size_t c = 0; c < m_aChanges.size(); ++c)
            for (int32_t p = m_aPlaces[m_aChanges[c].nPlace].nOuter; p >= 0; p = m_aPlaces[p].nOuter)
                if (m_aChangeOf[p] >= 0 && static_cast<size_t>(m_aChangeOf[p]) < c)
                    stale[p] = true;
        std::vector<std::vector<uint32_t>> bySection(m_aSections.size());
        for (uint32_t p = 0; p < m_aPlaces.size(); ++p)
            if (m_aChangeOf[p] >= 0 && m_aPlaces[p].nSection != kNoSection && outermost(p))
                bySection[m_aPlaces[p].nSection].push_back(p);
        std::vector<zcNode*> reread;
        for (size_t s = 0; s < m_aSections.size(); ++s) {
            const std::vector<zcReferences*>& old = m_aSections[s].aRefs;
            std::vector<zcReferences*> cache;
            cache.reserve(old.size() + bySection[s].size());
            size_t at = 0;
            for (uint32_t p : bySection[s]) {
                const zsSourcePlace& place = m_aPlaces[p];
                cache.insert(cache.end(), old.begin() + at, old.begin() + place.nFrom);
                const zsChange& change = m_aChanges[m_aChangeOf[p]];
                auto lists = m_aFresh.begin() + change.nFrom, end = m_aFresh.begin() + change.nTo;
                if (stale[p]) {
                    reread.clear();
                    ListsOf(place.pNode, reread);
                    lists = reread.begin();
                    end = reread.end();
                }
                for (; lists != end; ++lists)
                    cache.push_back(static_cast<zcReferences*>(*lists));
                at = place.nTo;
            }
            cache.insert(cache.end(), old.begin() + at, old.end());
            zcLanguage* section = m_aSections[s].pSection;
            section->m_apRefCache.swap(cache);
            section->m_bRebuildRefCache = false;
        }
    }

    // Stores the value destination field `d` holds in `node`, with the node's entry. An empty
    // value is left out: an empty reference is reported empty, never looked up.
    void StoreDestination(size_t d, zcNode* node)
    {
        std::wstring& value = m_sSource;
        value.clear();
        AppendFieldValue(value, node, m_aDests[d].second);
        if (value.empty())
            return;
        zsXrefTarget target{nullptr, 0};
        if (zcEntry* e = zGetNodeEntry(node))
            target = {e, e->GetID()};
        m_Dests.Store(value, zcXrefValueIndex::Hash(value), target, static_cast<uint32_t>(d));
    }

    // Whether the run writes values of the attribute itself: the stamps of a changed entry and
    // automatic numbers.
    static bool WrittenByTheRun(const zcAttribute* attr)
    {
        const int type = attr->GetDefaultType();
        return type == ATTRDEF_DATECHANGED || type == ATTRDEF_USERCHANGED || type == ATTRDEF_AUTONUMBER;
    }

    // With attribute sources only, the sources' values are read before the first edit, in the
    // walk that finds their nodes: resolving a node changes its children and no attribute the
    // sources read, so each value is what the node would give at its turn.
    bool ReadsAhead() const
    {
        for (const auto& field : m_aSources)
            if (!field.second || WrittenByTheRun(field.second))
                return false;
        return true;
    }

    // Appends the value source field `f` holds in `node` to the field's values read ahead.
    void ReadAhead(size_t f, zcNode* node)
    {
        zsAheadValues& values = m_aAheadFields[f];
        AppendFieldValue(values.sValues, node, m_aSources[f].second);
        values.aEnds.push_back(values.sValues.size());
    }

    // The values read in the walk, in the order of `nodes` (source fields in order, nodes in
    // document order); when a whole value is the reference the destination table is searched
    // for, its hash is kept too. False: each value is read at its node's turn.
    bool JoinSourcesAhead(const std::vector<std::pair<zcNode*, zcAttribute*>>& nodes)
    {
        if (!m_bAhead)
            return false;
        m_sAhead.clear();
        m_aAheadEnds.clear();
        if (m_aAheadFields.size() == 1) {
            m_sAhead.swap(m_aAheadFields[0].sValues);
            m_aAheadEnds.swap(m_aAheadFields[0].aEnds);
        } else {
            for (const zsAheadValues& values : m_aAheadFields) {
                const size_t offset = m_sAhead.size();
                m_sAhead += values.sValues;
                for (size_t end : values.aEnds)
                    m_aAheadEnds.push_back(offset + end);
            }
        }
        m_aAheadFields.clear();
        m_aAheadHashes.clear();
        if (m_bLinkMode && m_S.sSplit.empty() && m_S.sRef.empty()) {
            m_aAheadHashes.resize(nodes.size());
            for (size_t i = 0; i < nodes.size(); ++i) {
                const size_t from = i ? m_aAheadEnds[i - 1] : 0;
                m_aAheadHashes[i] = zcXrefValueIndex::Hash(std::wstring_view(m_sAhead).substr(from, m_aAheadEnds[i] - from));
            }
        }
        return true;
    }

    // The entries `ref` names whose homonym number is `hom` (any when empty), into `out`.
    // `hash`: the reference's hash when known.
    void Candidates(zcNode* source, const std::wstring& ref, const std::wstring& hom, std::string& line,
                    std::vector<zsXrefTarget>& out, const uint32_t* hash)
    {
        const bool anyHomonym = hom.empty();
        const int homonym = anyHomonym ? 0 : zStringToInt(hom);
        if (m_bLinkMode) {
            if (zsXrefTarget target{}; m_Dests.Find(ref, hash ? *hash : zcXrefValueIndex::Hash(ref), target) && target.pEntry) {
                // The value found equals the reference; the piece's line, logged whole, carries it.
                line.append("MATCH(SRC:DEST ");
                zAppendUTF8(line, ref);
                line.append(1, '=');
                zAppendUTF8(line, ref);
                line.append(") ");
                if (anyHomonym || homonym == target.pEntry->GetHomNum())
                    out.push_back(target);
            }
        } else if (zcLanguage* section = zGetNodeSection(source)) {
            m_aFound.clear();
            section->FindEntries(ref.c_str(), m_aFound);
            for (zcEntry* c : m_aFound)
                if (anyHomonym || homonym == c->GetHomNum())
                    out.push_back({c, c->GetID()});
        }
    }

    // The type's ID: 0 for no type; a name the structure lacks is added only with privilege 100.
    moID TypeID(const std::wstring& name, bool add, std::wstring& note)
    {
        if (name.empty())
            return 0;
        if (zcRefType* t = m_pDTD->GetCrossRefTypeByName(name.c_str()); t && t->GetID() != 0)
            return t->GetID();
        if (!zUserHasPrivilege(PRIVILEGE_EDITDTD, m_pDoc)) {
            note = L" (type '" + name + L"' is not in the structure and adding it needs privilege 100: type 0 used)";
            return 0;
        }
        return add ? m_pDTD->AddNewRefType(name.c_str()) : 0;
    }

    // `value`: the source's value when read ahead (else read now); `hash`: its hash when the
    // whole value is the reference. True when the node's children were changed.
    bool ResolveNode(zcNode* node, zcAttribute* attr, zsXrefResolverResult& result,
                     std::optional<std::wstring_view> value = std::nullopt, const uint32_t* hash = nullptr)
    {
        zcEntry* entry = zGetNodeEntry(node);
        const wchar_t* lemmaSign = entry ? entry->GetLemmaSign() : nullptr;
        const std::wstring_view lemma = lemmaSign ? lemmaSign : L"";
        std::wstring& source = m_sSource;
        if (value) {
            source.assign(*value);
        } else {
            source.clear();
            AppendFieldValue(source, node, attr);
        }
        if (source.empty()) {
            ++result.nEmpty;
            m_sReport += "EMPTY\n";
            return false;
        }
        // The scratch lists and texts are members, reused from node to node.
        std::vector<std::wstring>& pieces = m_aPieces;
        if (!m_S.sSplit.empty()) {
            pieces = zSmartSplit(source, m_S.sSplit, zSMARTSPLIT_TRIM | zSMARTSPLIT_SKIPEMPTY);
        } else {
            pieces.resize(1);
            pieces[0].assign(source);
        }

        std::vector<zsPiecePlan>& plans = m_aPlans;
        plans.resize(pieces.size());
        // Each piece's line goes straight into the report; a refused check-out rewrites them.
        const size_t reportStart = m_sReport.size();
        std::vector<size_t>& lineStarts = m_aLineStarts;
        lineStarts.clear();
        std::wstring &type = m_sType, &ref = m_sRef, &hom = m_sHom;
        type.clear();
        ref.clear();
        hom.clear();
        bool anyAdded = false;
        for (size_t n = 0; n < pieces.size(); ++n) {
            std::wstring& piece = pieces[n];
            zsPiecePlan& p = plans[n];
            p.aTargets.clear();
            Extract(piece, m_S.sType, type);
            if (m_S.sRef.empty())
                ref = piece;
            else
                Extract(piece, m_S.sRef, ref);
            Extract(piece, m_S.sHomonym, hom);
            p.sType.assign(type);
            p.sRef.assign(ref);
            p.sHom.assign(hom);
            std::string& line = m_sReport;
            lineStarts.push_back(line.size());
            line.append("lemmasign=");
            zAppendUTF8(line, lemma);
            line.append(",src=");
            zAppendUTF8(line, source);
            line.append(",split=");
            zAppendUTF8(line, piece);
            line.append(",type=");
            zAppendUTF8(line, type);
            line.append(",ref=");
            zAppendUTF8(line, ref);
            line.append(",hom=");
            zAppendUTF8(line, hom);
            line.append(" => ");
            if (!ref.empty() && !m_S.sSkip.empty() && zRegContains(piece, m_S.sSkip)) {
                p.eOutcome = zeOutcome::Skipped;
                line += "SKIPPED (due to 'skip regex')";
            } else if (ref.empty()) {
                p.eOutcome = zeOutcome::Empty;
                line += "EMPTY";
            } else if (m_pCreate) {
                p.eOutcome = zeOutcome::Added;
                line += "ADDED";
            } else {
                // The hash read ahead is the reference's while the reference is the whole piece.
                Candidates(node, ref, hom, line, p.aTargets, hash && ref == source ? hash : nullptr);
                if (p.aTargets.empty()) {
                    p.eOutcome = zeOutcome::Unmatched;
                    line += "NO" "_MATCHES";  // a report word, split so it is not taken for a catalogue key
                } else {
                    p.eOutcome = zeOutcome::Added;
                    std::wstring note;
                    TypeID(type, false, note);
                    line.append("ADDED");
                    zAppendUTF8(line, note);
                }
            }
            line.append(1, '\n');
            anyAdded = anyAdded || p.eOutcome == zeOutcome::Added;
            p.sPiece.swap(piece);
        }
        lineStarts.push_back(m_sReport.size());
        // Line i of the text written from reportStart on, without its line end.
        auto lineText = [&](std::string_view written, size_t i) {
            return written.substr(lineStarts[i] - reportStart, lineStarts[i + 1] - lineStarts[i] - 1);
        };
        if (anyAdded && (!entry || !zRequestModify(entry, true))) {
            ++result.nRefused;
            const std::string written = m_sReport.substr(reportStart);
            m_sReport.resize(reportStart);
            for (size_t i = 0; i < plans.size(); ++i) {
                std::string_view l = lineText(written, i);
                if (plans[i].eOutcome == zeOutcome::Added)
                    m_sReport.append(l.substr(0, l.rfind("ADDED"))).append("NOT CHANGED (entry could not be checked out)");
                else
                    m_sReport.append(l);
                m_sReport.append(1, '\n');
            }
            return false;
        }
        for (const zsPiecePlan& p : plans)
            switch (p.eOutcome) {
            case zeOutcome::Added: ++result.nAdded; break;
            case zeOutcome::Unmatched: ++result.nUnmatched; break;
            case zeOutcome::Empty: ++result.nEmpty; break;
            case zeOutcome::Skipped: ++result.nSkipped; break;
            }
        for (size_t i = 0; i < plans.size(); ++i)
            zcLog::LogStr(m_sLine.assign(lineText(std::string_view(m_sReport).substr(reportStart), i)));
        if (anyAdded)
            Apply(node, attr, plans, entry);
        return anyAdded;
    }

    // Replaces the node's children by the pieces' results; unresolved pieces stay as their text.
    void Apply(zcNode* node, zcAttribute* attr, const std::vector<zsPiecePlan>& plans, zcEntry* entry)
    {
        std::vector<moID> typeIDs;
        for (const zsPiecePlan& p : plans) {
            std::wstring note;
            typeIDs.push_back(p.eOutcome == zeOutcome::Added && !m_pCreate ? TypeID(p.sType, true, note) : 0);
        }
        // The text read from the children is replaced. With an attribute source the children
        // are no part of the reference: only the results of an earlier run are replaced.
        const bool fromAttribute = attr && node->IsElementNode();
        auto replaced = [&](zcNode* child) {
            if (!fromAttribute)
                return true;
            return m_pCreate ? child->GetElement() == m_pCreate : child->IsKindOfClass(NODE_REFERENCES);
        };
        std::vector<zcNode*> old;
        for (int i = 0; i < node->GetNumChildren(); ++i)
            if (replaced(node->GetChild(i)))
                node->GetChild(i)->GetAllDescendants(old);
        m_aGone.insert(old.begin(), old.end());
        zcDocumentWriteLock lock(m_pDoc);
        for (int i = node->GetNumChildren() - 1; i >= 0; --i)
            if (zcNode* child = node->GetChild(i); replaced(child)) {
                // Out of the document, announced, then freed: a subtree that is no entry waits
                // for no save.
                zDeleteNodeAnnounced(m_pDoc, child);
            }
        for (size_t i = 0; i < plans.size(); ++i) {
            const zsPiecePlan& p = plans[i];
            if (p.eOutcome != zeOutcome::Added) {
                // An attribute source keeps its text in the attribute, which is not touched.
                if (fromAttribute)
                    continue;
                const std::wstring text = (i > 0 && !m_S.sSplit.empty() ? m_S.sSplit : L"") + p.sPiece;
                if (p.sPiece.find(L'<') == std::wstring::npos ||
                    !node->ParseXML(text, m_pDoc, node->GetNumChildren()))
                    node->AddChildLast(m_pDoc->AllocateTextNodeWithValue(text));
                continue;
            }
            if (m_pCreate) {
                zcNode* made = m_pDoc->AllocateElement(m_pCreate, true, false);
                auto set = [&](zcAttribute* a, const std::wstring& v) {
                    if (a && !v.empty())
                        made->SetAttributeDisplayByString(a, v.c_str(), true, L",");
                };
                set(m_pAttrType, p.sType);
                set(m_pAttrRef, p.sRef);
                set(m_pAttrHom, p.sHom);
                node->AddChildOrdered(made);
            } else {
                auto* list = static_cast<zcReferences*>(m_pDoc->AllocateElementByID(ELEMID_REFERENCES, true, false));
                for (const zsXrefTarget& target : p.aTargets)
                    list->AddRefEntry(target.nID, typeIDs[i]);
                node->AddChildLast(list);
            }
        }
        Announce(m_pDoc, node, entry);
    }

    zcDocument* m_pDoc;
    zcDTD* m_pDTD;
    const zsXrefResolverSettings& m_S;
    std::string& m_sReport;
    zFieldList m_aSources, m_aDests;
    bool m_bLinkMode = false;
    zcElement* m_pCreate = nullptr;
    zcAttribute *m_pAttrType = nullptr, *m_pAttrRef = nullptr, *m_pAttrHom = nullptr;
    std::vector<std::wstring> m_aPieces;
    std::vector<zsPiecePlan> m_aPlans;
    std::vector<size_t> m_aLineStarts;
    std::vector<zcEntry*> m_aFound;
    std::wstring m_sSource, m_sType, m_sRef, m_sHom;
    std::string m_sLine;
    std::vector<std::vector<zcNode*>> m_aFieldNodes;  // per source field
    // Where a source node stood in the walk: its section, the range of the section's reference
    // lists inside it, and its nearest enclosing source node's record (-1: none).
    struct zsSourcePlace
    {
        zcNode* pNode;  // read again only when changed and not inside another changed source
        uint32_t nSection, nFrom, nTo;
        int32_t nOuter;
    };
    // A section with its reference lists in document order, as the walk met them.
    struct zsSectionRefs
    {
        zcLanguage* pSection;
        std::vector<zcReferences*> aRefs;
    };
    static constexpr uint32_t kNoSection = UINT32_MAX, kNoPlace = UINT32_MAX;
    std::vector<zsSourcePlace> m_aPlaces;                // in walk order
    std::vector<std::vector<uint32_t>> m_aFieldPlaces;   // per source field, beside m_aFieldNodes
    std::vector<uint32_t> m_aOpen;                       // the walk's sources enclosing the node it is at
    std::vector<zsSectionRefs> m_aSections;
    // A source node's edit: its walk record and its lists read then (a range of m_aFresh).
    struct zsChange
    {
        uint32_t nPlace, nFrom, nTo;
    };
    std::vector<zsChange> m_aChanges;  // in the order made
    std::vector<int32_t> m_aChangeOf;  // per walk record: its last change, -1: none
    std::vector<zcNode*> m_aFresh;
    // One source field's values read in the walk, one after another, and where each ends.
    struct zsAheadValues
    {
        std::wstring sValues;
        std::vector<size_t> aEnds;
    };
    bool m_bAhead = false;                            // the sources' values are read in the walk
    std::vector<zsAheadValues> m_aAheadFields;        // per source field, until joined
    std::wstring m_sAhead;                            // the source values read ahead, one after another
    std::vector<size_t> m_aAheadEnds;                 // where each ends in m_sAhead
    std::vector<uint32_t> m_aAheadHashes;             // their hashes, when each is a whole reference
    zcXrefValueIndex m_Dests;
    std::unordered_set<zcNode*> m_aGone;  // nodes deleted with a source node's old content
};
} // namespace

std::wstring zXrefResolverSummary(const zsXrefResolverResult& r)
{
    return L"Added: " + std::to_wstring(r.nAdded) + L"; Unmatched: " + std::to_wstring(r.nUnmatched) +
           L"; Empty: " + std::to_wstring(r.nEmpty) + L"; Skipped: " + std::to_wstring(r.nSkipped) +
           L"; RefSenses: 0";
}

zsXrefResolverResult zResolveCrossReferences(zcDocument* doc, const zsXrefResolverSettings& s, std::string& report,
                                             const zXrefProgress& progress)
{
    zsXrefResolverResult result;
    if (!doc || !doc->GetDictionary() || !doc->GetDTD()) {
        result.sError = L"There is no dictionary to resolve cross-references in.";
        return result;
    }
    if (!zUserCanEditEntries(doc)) {
        result.sError = L"You may not edit entries in this document.";
        return result;
    }
    zcResolver resolver(doc, s, report);
    if (!resolver.Prepare(result))
        return result;
    const std::wstring values[] = {s.sElement, s.sAttribute, s.sType, s.sRef, s.sHomonym, s.sCreateElement,
                                   s.sCreateAttributeType, s.sCreateAttributeRef, s.sCreateAttributeHomonym,
                                   s.sSkip, s.sFieldsLink, s.sFieldsDest, s.sFieldsType, s.sSplit};
    report += "SETTINGS USED\n";
    for (size_t i = 0; i < std::size(values); ++i) {
        report.append("[").append(std::to_string(i)).append("]");
        zAppendUTF8(report, values[i]);
        report.append("\n");
    }
    report.append(62, '-').append("\n");
    result.bRan = true;
    resolver.Run(result, progress);
    report += "\n";
    zAppendUTF8(report, zXrefResolverSummary(result));
    report.append(result.bCancelled ? " (cancelled)\n" : "\n");
    if (result.nRefused)
        report += "Source nodes left unchanged (entry could not be checked out): " + std::to_string(result.nRefused) + "\n";
    return result;
}

zsXrefResolverResult zResolveCrossReferences(zcDocument* doc, const zsXrefResolverSettings& s, std::wstring& report,
                                             const zXrefProgress& progress)
{
    std::string bytes;
    const zsXrefResolverResult result = zResolveCrossReferences(doc, s, bytes, progress);
    zFromUTF8Append(bytes, report);
    return result;
}
