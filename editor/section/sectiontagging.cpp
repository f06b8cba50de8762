/*
 * Keeps the tagged entries of one section as a set of node IDs and offers them as a filter, as
 * entry lists and as an HTML page. Changes go to that set, and readers find the entries again
 * through the section, so an ID without an entry is simply passed over. An entry about to be
 * deleted is untagged by an event handler. The document may hold a pointer to the filter inside
 * this object, so the destructor has to withdraw it.
 */
#include "editor/section/sectiontagging.h"

#include <algorithm>

#include "Shared/editing/editgate.h"
#include "Shared/htmlview/entryhtml.h"
#include "Shared/htmlview/pagehead.h"
#include "Shared/localisation/translate.h"
#include "editor/section/sectionentries.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"
#include "quendle/runtime/progress.h"

const zGUID& zcFilterTagged::GetGUID() const
{
    // Converted once, at the first call; being static, it outlives the call, so the returned
    // reference stays valid.
    static const zGUID g = zStringToGUID(L"{6B1D3E0A-2F47-4C5B-9E81-7A0C4D2F9B36}");
    return g;
}

bool zcFilterTagged::Pass(zcNode* node, std::vector<zsHighlight>*)
{
    // Without an owner no node passes.
    return m_pOwner && m_pOwner->IsTagged(node);
}

zcSectionTagging::zcSectionTagging(zcDocument* doc, zcNode* section, zcSectionEntries* entries)
    : m_pDoc(doc), m_pSection(section), m_pEntries(entries), m_Filter(this)
{
    // Registered under this object, which the handler also captures, so the destructor must remove
    // it by the same key. Deletions in other sections are ignored.
    Evt_EntryPreDelete.AddHandler(this, zEventFunction([this](zcEvent*, void*, void* b) {
        auto* entry = static_cast<zcEntry*>(b);
        if (entry && m_pSection && zGetNodeSection(entry) == m_pSection)
            Untag(entry);
    }));
}

zcSectionTagging::~zcSectionTagging()
{
    Evt_EntryPreDelete.RemoveHandler(this);
    // The document must not keep the filter that goes with this object.
    if (m_pDoc && Language()) {
        // A negative index is raised to 0, since converting -1 to unsigned would give a huge one.
        // The slot is cleared only if it still holds this filter, so a different one set since
        // then stays.
        const unsigned index = static_cast<unsigned>(std::max(m_pSection->FindOurIndex(), 0));
        if (m_pDoc->GetCurrentFilter(index) == &m_Filter)
            m_pDoc->SetFilter(index, nullptr);
    }
}

zcLanguage* zcSectionTagging::Language() const
{
    // The class check is what makes the cast valid; callers take null as "not a section" and do
    // nothing.
    return m_pSection && m_pSection->IsClass(NODE_SECTION) ? static_cast<zcLanguage*>(m_pSection) : nullptr;
}

bool zcSectionTagging::Tag(const zcNode* node)
{
    return node && m_Tags.Tag(node->GetID());
}

bool zcSectionTagging::Untag(const zcNode* node)
{
    return node && m_Tags.Untag(node->GetID());
}

bool zcSectionTagging::IsTagged(const zcNode* node) const
{
    return node && m_Tags.IsTagged(node->GetID());
}

void zcSectionTagging::InvertTagged()
{
    zcLanguage* language = Language();
    if (!language)
        return;
    // Gathers the entries from the section's children, not from the list rows, so entries that the
    // list does not show are toggled too.
    std::vector<uint32_t> ids;
    ids.reserve(static_cast<size_t>(language->GetNumEntries()));
    for (zcNode* child : language->GetChildren())
        if (child && child->IsKindOfClass(NODE_ENTRY))
            ids.push_back(child->GetID());
    m_Tags.Toggle(ids);
}

// Goes by the rows of the list, so only listed entries are tagged. An entry with several rows puts
// its ID into the vector more than once.
void zcSectionTagging::TagAllRows()
{
    const zcEntryListModel& model = m_pEntries->GetModel();
    std::vector<uint32_t> ids;
    ids.reserve(model.GetCount());
    for (size_t row = 0; row < model.GetCount(); ++row)
        if (zcNode* node = model.GetNode(static_cast<long>(row)))
            ids.push_back(node->GetID());
    m_Tags.TagAll(ids);
}

bool zcSectionTagging::TagRangeToSelectedEntry()
{
    const int selected = m_pEntries->GetCurrentEntryListIndex();
    const zcEntryListModel& model = m_pEntries->GetModel();
    if (selected < 0 || static_cast<size_t>(selected) >= model.GetCount())
        return false;
    if (IsTagged(model.GetNode(selected)))
        return false;
    // Walks up to the nearest tagged row: with row 2 tagged and row 6 selected it stops at 2, and
    // rows 3 to 6 gain tags. With no tagged row above, it ends at row 0 and the range starts at
    // the top of the list.
    int stop = selected;
    while (stop > 0 && !IsTagged(model.GetNode(stop)))
        --stop;
    bool any = false;
    // The |= calls Tag for every row; a short-circuiting || would stop tagging after the first
    // success.
    for (int row = stop; row <= selected; ++row)
        any |= Tag(model.GetNode(row));
    return any;
}

void zcSectionTagging::GetTaggedEntries(std::vector<zcEntry*>& out) const
{
    zcLanguage* language = Language();
    if (!language)
        return;
    // Entries come in the order of the tag set, whereas CollectTaggedEntries follows the section's
    // order.
    out.reserve(out.size() + m_Tags.GetCount());
    for (uint32_t id : m_Tags.GetIDs())
        if (zcEntry* entry = language->FindEntryByID(id))
            out.push_back(entry);
}

void zcSectionTagging::AddTaggedIDsToSet(std::set<uint32_t>& ids) const
{
    if (!Language())
        return;
    ids.insert(m_Tags.GetIDs().begin(), m_Tags.GetIDs().end());
}

bool zcSectionTagging::IsEntryVisible(const zcEntry* entry) const
{
    // Visible means having a row in the list, whether or not it is scrolled into view.
    return entry && m_pEntries->GetModel().FindFirstRow(entry) >= 0;
}

void zcSectionTagging::CollectAllEntries(std::vector<zcEntry*>& out) const
{
    zcLanguage* language = Language();
    if (!language)
        return;
    for (int i = 0; i < language->GetNumEntries(); ++i)
        if (zcEntry* entry = language->GetEntry(i))
            out.push_back(entry);
}

void zcSectionTagging::CollectFilteredEntries(std::vector<zcEntry*>& out) const
{
    zcLanguage* language = Language();
    if (!language)
        return;
    zcFilter* filter = m_pEntries->GetFilter();
    for (int i = 0; i < language->GetNumEntries(); ++i) {
        zcEntry* entry = language->GetEntry(i);
        // Loaded before the filter looks at it; an entry that cannot be loaded is left out even
        // when no filter is set.
        if (!entry || !zRequestLoadSafe(entry))
            continue;
        if (!filter || filter->Pass(entry, nullptr))
            out.push_back(entry);
    }
}

void zcSectionTagging::CollectSelectedEntry(std::vector<zcEntry*>& out) const
{
    if (Language() && m_pEntries->GetSelectedEntry())
        out.push_back(m_pEntries->GetSelectedEntry());
}

void zcSectionTagging::CollectTaggedEntries(std::vector<zcEntry*>& out) const
{
    zcLanguage* language = Language();
    if (!language)
        return;
    for (int i = 0; i < language->GetNumEntries(); ++i) {
        zcEntry* entry = language->GetEntry(i);
        if (entry && IsTagged(entry))
            out.push_back(entry);
    }
}

// Returns an empty string only when nothing is tagged. Cancelling does not discard the work: the
// page then holds the entries finished so far.
std::string zcSectionTagging::BuildTaggedPage(const zsFormatSettings& format, bool showAll, zcProgress* progress) const
{
    std::vector<zcEntry*> entries;
    GetTaggedEntries(entries);
    if (m_Tags.GetCount() == 0)
        return {};
    zcLanguage* language = Language();
    // Without a sort method the entries keep the tag set's order; the stable sort likewise keeps
    // it among entries that compare equal.
    if (language && language->GetSectionSortMethod())
        std::stable_sort(entries.begin(), entries.end(), [language](const zcEntry* a, const zcEntry* b) {
            return language->CmpLemmaSignsAndHomNum(a, b) < 0;
        });
    const int count = static_cast<int>(entries.size());
    // The range is one more than the number of entries, so the last update stays below it: 5
    // entries give a range of 6 and a last value of 5.
    if (progress)
        progress->Init(zTranslate("GENERIC_PLEASEWAIT"), std::wstring(126, L' '), count + 1,
                       zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL | zPROGRESS_AUTO_HIDE | zPROGRESS_ELAPSED_TIME |
                           zPROGRESS_SMOOTH | zPROGRESS_REMAINING_TIME);
    std::string body;
    for (int i = 1; i <= count; ++i) {
        if (progress && progress->ShouldUpdate() &&
            !progress->Update(i, std::to_wstring(i) + L"/" + std::to_wstring(count)))
            break;
        zcEntry* entry = entries[static_cast<size_t>(i - 1)];
        if (!zRequestLoadSafe(entry))
            continue;
        body += "<p style=\"font-size:6px;margin:0;padding:0\">&nbsp;</p>";
        Entry2HTML(body, entry, format, nullptr, false, showAll, false, nullptr);
    }
    std::string page;
    zGenerateHTMLHeader(page, nullptr, false, "style=\"font-family: Arial; margin: 6px; font-size: 1em\"", nullptr,
                        nullptr, nullptr, nullptr);
    page += body;
    page += "</body></html>";
    return page;
}
