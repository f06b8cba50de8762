#include "editor/search/multidocentries.h"

#include "Shared/editing/structure.h"
#include "editor/settings/termbasesetup.h"
#include "quendle/base/log.h"
#include "quendle/filter/multisearch.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/privilege.h"
#include "quendle/runtime/coreevents.h"

const wchar_t* const kMultiDocPartialAddWarning =
    L"Please note there is currently only partial support for AddAll in non-zdTerm documents";

namespace
{
zcLanguage* TargetSection(zcDocument* doc, int section)
{
    const int count = doc->GetNumSections();
    if (count <= 0)
        return nullptr;
    return doc->GetSection(static_cast<unsigned>(section >= 0 && section < count ? section : 0));
}

/// Builds and inserts the entry; the caller holds the document's write lock. `leftOut` counts
/// the lines whose language the termbase lacks.
zcEntry* AddLinesLocked(zcDocument* doc, const zsMatchInfo& match, zcLanguage* target, int& leftOut)
{
    auto* entry = static_cast<zcEntry*>(AllocateElementByIDHelper(ELEMID_ENTRY, doc));
    if (!entry)
        return nullptr;
    if (zIsTermDocument(doc)) {
        leftOut += zAddAllLines_zdTerm(doc, entry, match);
        const std::wstring lemma = entry->GetLemmaSignL();
        if (lemma.empty())
            entry->SetLemmaSign(match.aLines.front().sText.c_str());
    } else {
        entry->SetLemmaSign(match.aLines.front().sText.c_str());
    }
    entry->SetChanged(true, false);
    entry->SetNew(true, false);
    if (target->InsertEntry(entry) < 0) {
        doc->DeleteTreeFromMem(entry);
        return nullptr;
    }
    doc->SetDirty();
    return entry;
}

/// Tells the user how many lines were left out for want of their language.
void TellLeftOut(int leftOut)
{
    if (leftOut > 0)
        moLogVisibleWarningStr(std::to_wstring(leftOut) +
                               L" term line(s) were left out: the termbase lacks their language and adding a "
                               L"language needs the right to edit the structure.");
}

/// Adds the languages of the hits a termbase lacks; false (the user told why) when refused.
bool AddTermLanguages(zcDocument* doc, const std::vector<zsMatchInfo>& matches)
{
    if (!zIsTermDocument(doc))
        return true;
    const zsTermbaseSetupResult added = zAddTermLanguagesOfLines(doc, matches);
    if (added.eResult == zeTermbaseSetup::Done)
        return true;
    if (!added.sMessage.empty())
        moLogVisibleWarningStr(added.sMessage);
    return false;
}

bool MayAdd(zcDocument* doc, const zsMatchInfo& match)
{
    return doc && zCheckPrivilege(doc, 300) && doc->GetNumSections() > 0 && !match.aLines.empty();
}
} // namespace

zcEntry* zAddAllLines(zcDocument* doc, const zsMatchInfo& match, int section, bool warn)
{
    moLog("zAddAllLines");
    if (!MayAdd(doc, match))
        return nullptr;
    if (warn && !zIsTermDocument(doc))
        moLogVisibleWarningStr(kMultiDocPartialAddWarning);
    // A language the termbase lacks is added first (with every entry read and checked out),
    // never under the document's lock; when that is refused nothing is made.
    if (!AddTermLanguages(doc, {match}))
        return nullptr;
    zcEntry* entry = nullptr;
    int leftOut = 0;
    {
        zcDocumentWriteLock lock(doc);
        zcLanguage* target = TargetSection(doc, section);
        if (target)
            entry = AddLinesLocked(doc, match, target, leftOut);
    }
    if (entry)
        Evt_LemmaInserted.Trigger(nullptr, entry);
    TellLeftOut(leftOut);
    return entry;
}

zcEntry* zAutoAddAllEntriesFromDocument(zcDocument* target, zcDocument* source, int section, int* made)
{
    moLog("zAutoAddAllEntriesFromDocument");
    if (made)
        *made = 0;
    if (!target || !source || target == source)
        return nullptr;
    std::vector<zcEntry*> added;
    int leftOut = 0;
    {
        zcDocumentReadLock read(source);
        if (target->GetNumSections() <= 0 || !zCheckPrivilege(target, 300) || !zCheckPrivilege(target, 100))
            return nullptr;
        std::vector<zsMatchInfo> matches;
        if (source->DocumentTypeIs(L"TMX"))
            DoShowAllTMX(source, matches);
        else if (source->DocumentTypeIs(L"XLIFF"))
            DoShowAllXLIFF(source, matches);
        moLog("zAutoAddAllEntriesFromDocument:%d matches", static_cast<int>(matches.size()));
        // The languages the termbase lacks are added before the target's lock is taken.
        if (!AddTermLanguages(target, matches))
            return nullptr;
        zcDocumentWriteLock write(target);
        zcLanguage* section0 = TargetSection(target, section);
        for (const zsMatchInfo& m : matches)
            if (!m.aLines.empty())
                if (zcEntry* e = AddLinesLocked(target, m, section0, leftOut))
                    added.push_back(e);
    }
    for (zcEntry* e : added)
        Evt_LemmaInserted.Trigger(nullptr, e);
    TellLeftOut(leftOut);
    moLog("zAutoAddAllEntriesFromDocument:Done");
    if (made)
        *made = static_cast<int>(added.size());
    return added.empty() ? nullptr : added.back();
}
