// The search-table passes of one section: stop words, main index, field index, full text, field
// full text, in that order (members of COnlineExporter).
#include <algorithm>
#include <set>

#include "Shared/editing/entryanalysis.h"
#include "editor/publishing/indexwords.h"
#include "editor/publishing/onlineexporter.h"
#include "editor/publishing/onlineindex.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/query.h"
#include "quendle/model/structurenames.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/text/format.h"
#include "quendle/text/regex.h"
#include "quendle/text/utf.h"

#include <chrono>

namespace {

// Puts the field markers around one field's style in the run's style set for as long as it
// lives; the style gets its own texts back however the pass ends.
class CFieldMarker
{
public:
    // A null style set or element, or a field without a style, changes nothing and leaves Marked()
    // false; callers must check that, as no markers will then turn up in the rendered text.
    CFieldMarker(zcStyles* styles, zcElement* elem, zcAttribute* attr)
    {
        if (!styles || !elem)
            return;
        m_pStyle = attr ? static_cast<zcStyle*>(styles->FindAttributeStyle(elem, attr))
                        : static_cast<zcStyle*>(styles->FindElementStyle(elem));
        if (!m_pStyle)
            return;
        m_sBefore = m_pStyle->sBeforeI;
        m_sAfter = m_pStyle->sAfterI;
        // The markers go outside the style's own before and after texts, so those texts become
        // part of what zOnlineMarkedTexts returns.
        m_pStyle->sBeforeI = kOnlineFieldStart + m_sBefore;
        m_pStyle->sAfterI = m_sAfter + kOnlineFieldEnd;
    }
    ~CFieldMarker()
    {
        if (m_pStyle) {
            m_pStyle->sBeforeI = m_sBefore;
            m_pStyle->sAfterI = m_sAfter;
        }
    }
    // A copy would put the style's texts back at its own end, while the first marker is still in
    // use.
    CFieldMarker(const CFieldMarker&) = delete;
    CFieldMarker& operator=(const CFieldMarker&) = delete;
    bool Marked() const { return m_pStyle != nullptr; }

private:
    zcStyle* m_pStyle = nullptr;
    std::wstring m_sBefore, m_sAfter;
};

// Uses the steady clock, so a change of the system time during a pass cannot distort the measured
// duration.
long long MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return (long long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

std::vector<zcAttribute*> COnlineExporter::IndexFields() const
{
    std::vector<zcAttribute*> fields;
    zcDTD* dtd = m_pDoc->GetDTD();
    if (!dtd)
        return fields;
    // A term document is indexed by its term attributes alone; the lemma fields below are not
    // added.
    if (m_Options.IsTermDocument)
        return zFindSpecialAttributes(m_pDoc, SPECIAL_TERM_TERM);
    if (zcElement* entry = dtd->GetElementByID(ELEMID_ENTRY))
        if (zcAttribute* lemma = entry->FindAttributeByID(1))
            fields.push_back(lemma);
    // The lemma attribute found above may be listed here as well. Taking it twice would make the
    // main index go through the same values twice.
    for (zcAttribute* a : zFindSpecialAttributes(m_pDoc, SPECIAL_LEX_LEMMASIGN))
        if (std::find(fields.begin(), fields.end(), a) == fields.end())
            fields.push_back(a);
    return fields;
}

std::wstring COnlineExporter::IndexText(zcLanguage* section, zcEntry* entry) const
{
    // As the published entry: notes fields and the fields the user left unticked stay private.
    return zEntryToFormattedText(section, entry, &m_aExcluded, false, m_pStyles.get());
}

// Each pass walks the section by position and applies the same test, so the tables agree on which
// entries are published. The IDs in m_aSectionIDs must be filled for this section beforehand,
// since EntryIDAt indexes them unchecked. A cancel returns at once, and rows still held in a
// packer are then not written.
int COnlineExporter::WriteIndexes(int index, zcLanguage* section, const SExportOptions& so, int& counter)
{
    const int n = section->GetNumEntries();
    zcDTD* dtd = m_pDoc->GetDTD();
    const zcStopWords stopWords = zOnlineStopWords(m_Options.StopWords);
    zcDictionary* dict = m_pDoc->GetDictionary();
    // Without a dictionary the name is empty, which no marker can match, so there are no field
    // rules and the "j" and "g" passes write nothing.
    const zsOnlineIndexRules rules = zOnlineIndexRules(dict ? dict->GetDatabaseNameL() : std::wstring(),
                                                       m_Options.ClientMarkerA, m_Options.ClientMarkerB);
    auto passes = [&](zcEntry* e) { return e && EntryPasses(m_pDoc, index, e, so, m_pStyles.get()); };
    // Add hands back a statement only when one is ready to be written; an empty string means that
    // the row is held in the packer, which is no failure.
    auto emit = [&](zcSQLRowPacker& packer, const std::string& row) {
        const std::string statement = packer.Add(row);
        return statement.empty() || m_Writer.Statement(statement);
    };
    auto flush = [&](zcSQLRowPacker& packer) {
        const std::string statement = packer.Flush();
        return statement.empty() || m_Writer.Statement(statement);
    };
    // Passes the writer's reason to Fail, then yields -1 through the comma operator, so a caller
    // can return the result directly.
    auto failed = [&]() { return Fail(m_Writer.Error()), -1; };

    // Main index.
    moLog("Forward search index - generate");
    m_Writer.NextFile();
    {
        zcSQLRowPacker packer("INSERT INTO " + zSQLTableName(m_Schema.sPrefix, "i") + " VALUES");
        const std::vector<zcAttribute*> fields = IndexFields();
        const auto start = std::chrono::steady_clock::now();
        zcIndexWords words;
        std::vector<zcNode*> nodes;
        for (int i = 0; i < n; ++i) {
            // Counted before the entry is tested, so skipped entries move the progress on as well.
            ++counter;
            if (!Tick(counter, [&] { return zStrFormat(L"Generating forward index: %d/%d", i + 1, n); }))
                return 0;
            zcEntry* e = section->GetEntry(i);
            if (!passes(e))
                continue;
            // The word list is reused but belongs to one entry: words left from the entry before
            // would be written under this entry's ID.
            words.Clear();
            const int title = (int)TitleIDOf(e);
            // The position i counts skipped and missing entries too, as the ID table does, so it
            // must not be replaced by a count of the entries published.
            const int64_t id = EntryIDAt(index, i);
            for (zcAttribute* attr : fields) {
                zcElement* owner = attr->GetOwnerElement();
                if (!owner)
                    continue;
                nodes.clear();
                // The entry can itself carry the attribute, as with the lemma, so it is put in
                // ahead of the descendants found below it.
                if (e->GetElement() == owner)
                    nodes.push_back(e);
                e->FindDescendantsOfElementType(owner->GetID(), nodes);
                for (zcNode* node : nodes)
                    zGenerateIndexWords(m_pDoc, e, title, node, attr, node->GetAttributeDisplayAsString(attr), words,
                                        m_Options, stopWords, true);
            }
            // These elements feed the index with their own text as a whole field value, so no
            // attribute is passed. A document type that lacks one of them simply skips it.
            for (const std::wstring& name : rules.asExtraElements) {
                zcElement* elem = dtd ? dtd->FindElementByName(name.c_str()) : nullptr;
                if (!elem)
                    continue;
                std::vector<zcNode*> nodes;
                e->FindDescendantsOfElementType(elem->GetID(), nodes);
                for (zcNode* node : nodes)
                    zGenerateIndexWords(m_pDoc, e, title, node, nullptr, zQueryS(node, L"/"), words, m_Options,
                                        stopWords, true);
            }
            // The rendered entry goes in last and as running text (final argument false), adding
            // the words of its other published fields to the same list.
            const std::wstring text = IndexText(section, e);
            if (!text.empty())
                zGenerateIndexWords(m_pDoc, e, title, nullptr, nullptr, text, words, m_Options, stopWords, false);
            for (const zsIndexWord& w : words.Sorted())
                if (!w.sWord.empty() &&
                    !emit(packer, zOnlineIndexRow(w.sWord, id, w.nScore, w.nTitle, w.nSubelement)))
                    return failed();
        }
        // Writes the rows the packer still holds; without this the last rows of the section would
        // be lost.
        if (!flush(packer))
            return failed();
        moLogVisibleWarning(L"TIME:GENERATE_INDEX:%lld ms", MillisecondsSince(start));
    }

    // Field index: the marked field's texts are picked out of the rendered entry.
    for (size_t c = 0; c < rules.aFields.size(); ++c) {
        const zsOnlineIndexField& field = rules.aFields[c];
        moLogVisibleWarning(L"MAP FIELD [%d][%ls][%ls]", (int)c, field.sElement.c_str(), field.sAttribute.c_str());
        // A field the document type does not have is logged and skipped, so one client list can
        // serve dictionaries that hold only some of its fields.
        zcElement* elem = dtd ? dtd->FindElementByName(field.sElement.c_str()) : nullptr;
        if (!elem) {
            moLogVisibleWarning(L"no elem %ls", field.sSpec.c_str());
            continue;
        }
        zcAttribute* attr = field.sAttribute.empty() ? nullptr : elem->FindAttributeByName(field.sAttribute.c_str());
        if (!field.sAttribute.empty() && !attr) {
            moLogVisibleWarning(L"no attr %ls", field.sSpec.c_str());
            continue;
        }
        // Must be in place before IndexText renders, and ends with this turn of the loop, so that
        // only one field is marked at a time and the texts found belong to it.
        CFieldMarker marker(m_pStyles.get(), elem, attr);
        zcSQLRowPacker packer("INSERT INTO " + zSQLTableName(m_Schema.sPrefix, "j") + " VALUES");
        const auto start = std::chrono::steady_clock::now();
        zcIndexWords words;
        for (int i = 0; i < n; ++i) {
            ++counter;
            if (!Tick(counter, [&] { return zStrFormat(L"Generating forward index: %d/%d", i + 1, n); }))
                return 0;
            zcEntry* e = section->GetEntry(i);
            // An unmarked field still walks through the entries, which keeps the progress counter
            // and the cancel check going, but renders nothing.
            if (!marker.Marked() || !passes(e))
                continue;
            words.Clear();
            const int title = (int)TitleIDOf(e);
            const int64_t id = EntryIDAt(index, i);
            // A set, so a text that occurs several times in an entry is indexed once. The
            // replacements come first: with apostrophes removed, "ma's" and "mas" both become
            // "mas" and count as one.
            std::set<std::wstring> texts;
            for (std::wstring t : zOnlineMarkedTexts(IndexText(section, e))) {
                for (const auto& [pattern, repl] : field.aReplacements)
                    zRegReplaceW(t, pattern, repl);
                texts.insert(std::move(t));
            }
            // Fields numbered 5 are split as one whole value, the others as running text.
            for (const std::wstring& t : texts)
                zGenerateIndexWords(m_pDoc, e, title, nullptr, nullptr, t, words, m_Options, stopWords,
                                    field.WholeValue());
            // The last column holds the field's number here, where the main index puts the word's
            // subelement. Fields that share a number cannot be told apart in the "j" table.
            for (const zsIndexWord& w : words.Sorted())
                if (!w.sWord.empty() &&
                    !emit(packer, zOnlineIndexRow(w.sWord, id, w.nScore, w.nTitle, field.nNumber)))
                    return failed();
        }
        if (!flush(packer))
            return failed();
        moLogVisibleWarning(L"TIME:GENERATE_INDEX:%lld ms", MillisecondsSince(start));
    }

    // Full text of each entry.
    moLog("Generating full-text index");
    m_Writer.NextFile();
    // The setting governs both full-text tables: when it is off, neither "f" nor "g" rows are
    // written, and the section still counts as a success.
    if (!m_Options.GenerateTableFullText)
        return 1;
    const std::string fPrefix = "INSERT INTO " + zSQLTableName(m_Schema.sPrefix, "f") + " VALUES(";
    for (int i = 0; i < n; ++i) {
        if (!Tick(counter, [&] { return zStrFormat(L"Generating full index: %d/%d", i + 1, n); }))
            return 0;
        zcEntry* e = section->GetEntry(i);
        if (!passes(e))
            continue;
        const std::wstring text = IndexText(section, e);
        // Tested before normalising, which would turn the empty text into a single blank and so
        // produce a row with nothing to find.
        if (text.empty())
            continue;
        // Each row is a statement of its own, without a packer. Entry 1203 with the text "Cat" and
        // title 0 gives VALUES(1203,' cat_ ',0); the SQL escaping comes after the normalising,
        // which could otherwise blank out characters of an escape.
        if (!m_Writer.Statement(fPrefix + std::to_string(EntryIDAt(index, i)) + ",'" + zSQLString(zNormaliseFullText(text)) +
                                "'," + std::to_string(TitleIDOf(e)) + ");"))
            return failed();
    }
    m_Writer.NextFile();

    // Full text of each field: every marked text its own row, carrying the field's list index.
    const std::string gPrefix = "INSERT INTO " + zSQLTableName(m_Schema.sPrefix, "g") + " VALUES(";
    for (size_t c = 0; c < rules.aFields.size(); ++c) {
        const zsOnlineIndexField& field = rules.aFields[c];
        moLog(L"Generating full-text index [FIELD:%ls]", field.sSpec.c_str());
        zcElement* elem = dtd ? dtd->FindElementByName(field.sElement.c_str()) : nullptr;
        if (!elem)
            continue;
        zcAttribute* attr = field.sAttribute.empty() ? nullptr : elem->FindAttributeByName(field.sAttribute.c_str());
        if (!field.sAttribute.empty() && !attr) {
            moLogVisibleWarning(L"no attr %ls", field.sSpec.c_str());
            continue;
        }
        // The style needs marking afresh, since the marker of the field index pass has already
        // restored it.
        CFieldMarker marker(m_pStyles.get(), elem, attr);
        m_Writer.NextFile();
        for (int i = 0; i < n; ++i) {
            if (!Tick(counter, [&] { return zStrFormat(L"Generating full index: %d/%d [Field %ls]", i + 1, n,
                                                field.sSpec.c_str()); }))
                return 0;
            zcEntry* e = section->GetEntry(i);
            if (!marker.Marked() || !passes(e))
                continue;
            // Unlike the field index, repeated texts are kept and the field's replacements are not
            // applied. The last column is the list index c, so with only markerB matching,
            // Samestelling has 6 here and 5 in its "j" rows.
            for (const std::wstring& t : zOnlineMarkedTexts(IndexText(section, e)))
                if (!m_Writer.Statement(gPrefix + std::to_string(EntryIDAt(index, i)) + ",'" +
                                        zSQLString(zNormaliseFullText(t)) + "'," + std::to_string(TitleIDOf(e)) +
                                        "," + std::to_string(c) + ");"))
                    return failed();
        }
        m_Writer.NextFile();
    }
    return 1;
}
