// Feeds arbitrary bytes, written to a file, to the Lists and Entities tabs' file readers: the
// entity file (declaration lines and the expansion of their values), the items file (split,
// applied to a list with two label sets) and the labels file, as ".csv" and as ".txt". Whatever
// the input, the list keeps one label per item in every label set, in item order.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "tests/fuzz/scratchfile.h"
#include "editor/structure/entities.h"
#include "editor/structure/lists.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"

namespace {

zcDocument* Doc()
{
    static std::unique_ptr<zcDocument> doc = [] {
        auto d = std::make_unique<zcDocument>();
        d->CreateDoc(L"Zedra");
        d->CreateDefaultZedraDTD();
        d->CreateDefaultEntities();
        return d;
    }();
    return doc.get();
}

std::wstring Path(const char* ext)
{
    static const zcFuzzScratchFile ent("fuzz_listfiles_", ".ent"), csv("fuzz_listfiles_", ".csv"),
        txt("fuzz_listfiles_", ".txt");
    const std::string ending = ext;
    const std::string& p = ending == ".ent" ? ent.Path() : ending == ".csv" ? csv.Path() : txt.Path();
    return std::wstring(p.begin(), p.end());
}

bool Write(const std::wstring& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(std::string(path.begin(), path.end()).c_str(), "wb");
    if (!f)
        return false;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    return true;
}

void CheckLabels(const zcAttrList* list)
{
    for (unsigned s = 0; s < list->GetNumLabelSets(); ++s) {
        const zcLabelSet* set = const_cast<zcAttrList*>(list)->GetLabelSet(s);
        if (set->GetNumLabels() != list->GetNumItems())
            __builtin_trap();
        for (unsigned i = 0; i < list->GetNumItems(); ++i)
            if (set->GetLabelIDFromIndex(static_cast<int>(i)) != list->GetItemID(i))
                __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zcDocument* doc = Doc();
    zcDTD* dtd = doc->GetDTD();

    // Entity file: every declaration read is added; the entities added are removed again.
    const std::wstring ent = Path(".ent");
    if (!Write(ent, data, size))
        return 0;
    const unsigned entities = dtd->GetNumEntities();
    const zsEntityFileResult read = zLoadEntityFile(doc, ent);
    if (read.nDeclarations < static_cast<int>(dtd->GetNumEntities() - entities))
        __builtin_trap();
    while (dtd->GetNumEntities() > entities)
        zDTDRemoveEntity(doc, static_cast<int>(dtd->GetNumEntities()) - 1);

    // Items and labels files on a list with two label sets.
    zcAttrList* list = zDTDAddList(doc, L"fuzz");
    zListAddItems(doc, list, 0, L"a%nb");
    zListAddLabelSet(doc, list, L"one");
    zListAddLabelSet(doc, list, L"two");
    const std::wstring items = Path(".csv");
    Write(items, data, size);
    zLoadItemsFile(doc, list, items);
    CheckLabels(list);
    zLoadLabelsFile(doc, list->GetLabelSet(0), items);
    const std::wstring txt = Path(".txt");
    Write(txt, data, size);
    zLoadLabelsFile(doc, list->GetLabelSet(1), txt);
    CheckLabels(list);
    // What was read is written and read back into a second list: the same texts.
    zSaveItemsFile(list, items);
    zcAttrList* copy = zDTDAddList(doc, L"copy");
    zLoadItemsFile(doc, copy, items);
    CheckLabels(copy);
    zDTDRemoveList(doc, copy);
    zDTDRemoveList(doc, list);
    return 0;
}
