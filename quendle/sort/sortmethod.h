#pragma once
// zcSortMethod: a document's sort method — the GUID of a registered sort plug-in, the
// user's name for it, the plug-in's configuration block and the sort object it made.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quendle/text/guid.h"

class zcDocument;
class zcSort;
class zcStrCmp;
class zcSortRegistry;

class zcSortMethod {
public:
    zcSortMethod();
    ~zcSortMethod();  // deletes the sort object it owns
    zcSortMethod(const zcSortMethod&) = delete;
    zcSortMethod& operator=(const zcSortMethod&) = delete;

    // Remembers the plug-in GUID and creates the sort object from the registry (the
    // application's g_pSortRegistry when `registry` is null). With no such plug-in the GUID
    // is kept (so the method survives a save) and the sort object stays null: sections then
    // sort by code point. Returns whether a sort object was made.
    bool Init(const zGUID& pluginID, const zcSortRegistry* registry = nullptr);
    const zGUID& GetID() const { return m_ID; }

    void SetName(const wchar_t* name) { m_sName = name ? name : L""; }
    // Same as SetName; kept as its own call for the editor's rename command.
    void RenameSortMethod(const wchar_t* name) { SetName(name); }
    const wchar_t* GetName() const { return m_sName.c_str(); }  // "" before SetName

    // Stores a copy of the block and hands it to the sort object's InitializeSort. Returns
    // false when there is no sort object or InitializeSort returned a value other than 0 or
    // 1 (the block is kept either way, so nothing is lost).
    bool InitUsingCfgData(const void* data, unsigned size);
    // Stores a copy of the block only.
    void SetCfgData(const void* data, unsigned size);
    // Asks the sort object for its configuration (SaveCfgBlock) and stores it.
    void UpdateCfgData();
    const void* GetCfgData() const { return m_aCfg.empty() ? nullptr : m_aCfg.data(); }
    unsigned GetCfgSize() const { return unsigned(m_aCfg.size()); }

    // The sort object; the method owns it. SetSort replaces the pointer; the previous object
    // is not deleted at once (a caller may still hold it) but kept until the method is
    // destroyed. Null clears it.
    void SetSort(zcSort* sort);
    zcSort* GetSort() const { return m_pSort; }
    // Gives up ownership of the sort object without deleting it (it no longer has a document).
    zcSort* ReleaseSort();

    // The document that owns the method (zcDocument::AddSortMethod sets it). Its sort object,
    // now and after Init or SetSort, is told this document through the plug-in's registry
    // entry, so a sort that needs its document (a script sort) has it.
    void SetDocument(zcDocument* doc);
    zcDocument* GetDocument() const { return m_pDoc; }

    // Whether a live method holds the sort object (as its own or a replaced one): such an
    // object is freed with its method only.
    static bool IsHeldByAMethod(const zcStrCmp* sort);

private:
    void Bind(zcSort* sort, zcDocument* doc) const;

    zGUID m_ID{};
    const zcSortRegistry* m_pRegistry = nullptr;  // the one Init used
    zcDocument* m_pDoc = nullptr;
    std::vector<uint8_t> m_aCfg;
    zcSort* m_pSort = nullptr;
    std::vector<zcSort*> m_apRetired;  // replaced sort objects, freed with the method
    std::wstring m_sName;
};
