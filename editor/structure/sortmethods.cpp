/*
 * Carries out sorting changes on the document, with no user interface of its own. The functions
 * test their arguments first and leave early on a bad one, before the document is touched. Changes
 * to the document run under a zcDocumentWriteLock, and sections whose order depends on the change
 * are re-sorted within it. MarkSortingChanged then flags the sorting data and marks the document
 * dirty.
 */
#include "editor/structure/sortmethods.h"

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/sort/sortfile.h"
#include "quendle/sort/sortmethod.h"

namespace {

void MarkSortingChanged(zcDocument* doc)
{
    doc->m_bSortingChanged = true;
    doc->SetDirty();
}

zcLanguage* Section(zcDocument* doc, int section)
{
    return doc && section >= 0 && section < doc->GetNumSections() ? doc->GetSection((unsigned)section) : nullptr;
}

}  // namespace

int zFindSortMethodIndex(const zcDocument* doc, const zcSortMethod* method)
{
    return doc && method ? doc->GetSortMethodIndex(method) : -1;
}

// The number shown counts from 1: a method named Standard at index 0 reads "(1) Standard".
std::wstring zSortMethodDisplayForm(const zcDocument* doc, const zcSortMethod* method)
{
    if (!method)
        return L"-";
    return L"(" + std::to_wstring(zFindSortMethodIndex(doc, method) + 1) + L") " + method->GetName();
}

bool zSetSectionSortMethod(zcDocument* doc, int section, zcSortMethod* method)
{
    zcLanguage* lang = Section(doc, section);
    // A null method is valid and switches auto-sorting off; a method that doesn't belong to this
    // document is refused.
    if (!lang || (method && zFindSortMethodIndex(doc, method) < 0))
        return false;
    zcDocumentWriteLock lock(doc);
    lang->SetSortMethod(method);
    if (method)
        lang->ResortEntries(true, true, true);
    MarkSortingChanged(doc);
    return true;
}

bool zResortSection(zcDocument* doc, int section)
{
    zcLanguage* lang = Section(doc, section);
    if (!lang)
        return false;
    zcDocumentWriteLock lock(doc);
    lang->ResortEntries(true, true, true);
    // Sets no sorting flag, since the methods and their assignment to sections stay the same.
    doc->SetDirty();
    return true;
}

zcSortMethod* zAddSortMethod(zcDocument* doc, const zGUID& plugin, const std::wstring& name,
                             const zcSortRegistry* registry)
{
    if (!doc)
        return nullptr;
    // Set up completely before the lock is taken and the document gets it, so the document doesn't
    // hold a half-initialised method.
    auto* method = new zcSortMethod;
    method->Init(plugin, registry);
    method->SetName(name.c_str());
    method->InitUsingCfgData(nullptr, 0);
    zcDocumentWriteLock lock(doc);
    doc->AddSortMethod(method);
    MarkSortingChanged(doc);
    return method;
}

zeSortMethodDeletion zDeleteSortMethod(zcDocument* doc, int index)
{
    zcSortMethod* method = doc && index >= 0 ? doc->GetSortMethod((unsigned)index) : nullptr;
    if (!method)
        return zeSortMethodDeletion::NoSuchMethod;
    zcSortMethod* replacement = nullptr;
    int usable = 0;
    for (unsigned i = 0; i < doc->GetNumSortMethods(); ++i) {
        zcSortMethod* m = doc->GetSortMethod(i);
        if (!m->GetSort())
            continue;
        ++usable;
        // The first other usable method in document order takes over the sections. With A unusable
        // and B and C usable, deleting B gives them C.
        if (m != method && !replacement)
            replacement = m;
    }
    if (usable <= 1 && method->GetSort())
        return zeSortMethodDeletion::NeedOne;
    zcDocumentWriteLock lock(doc);
    for (int s = 0; s < doc->GetNumSections(); ++s) {
        zcLanguage* lang = doc->GetSection((unsigned)s);
        if (!lang || lang->GetSectionSortMethod() != method)
            continue;
        // Sections are moved off the method before DeleteSortMethod runs, so none still refers to
        // it afterwards. The replacement is null when no method is usable.
        lang->SetSortMethod(replacement);
        if (replacement)
            lang->ResortEntries(true, true, true);
    }
    doc->DeleteSortMethod((unsigned)index);
    MarkSortingChanged(doc);
    return zeSortMethodDeletion::Deleted;
}

void zSortMethodReconfigured(zcDocument* doc, zcSortMethod* method)
{
    if (!doc || !method)
        return;
    zcDocumentWriteLock lock(doc);
    method->UpdateCfgData();
    for (int s = 0; s < doc->GetNumSections(); ++s)
        if (zcLanguage* lang = doc->GetSection((unsigned)s); lang && lang->GetSectionSortMethod() == method)
            lang->ResortEntries(true, true, true);
    MarkSortingChanged(doc);
}

zcSortMethod* zLoadSortPlugin(const std::wstring& path, zcDocument* doc, std::wstring* error,
                              const zcSortRegistry* registry)
{
    if (!doc)
        return nullptr;
    // Read before locking; if the file can't be read, the document stays unchanged.
    zcSortMethod* method = zReadSortMethodFile(path, error, registry);
    if (!method)
        return nullptr;
    zcDocumentWriteLock lock(doc);
    doc->AddSortMethod(method);
    MarkSortingChanged(doc);
    return method;
}

bool zSaveSortPlugin(const std::wstring& path, const zcSortMethod* method, std::wstring* error)
{
    if (!method) {
        if (error)
            *error = L"no sort method";
        return false;
    }
    return zWriteSortMethodFile(path, *method, error);
}
