// Ruler blocks on arbitrary bytes, read into a two-section document: whatever the input, a read
// either takes whole rulers (then writing them and reading that back gives the same rulers) or
// adds nothing at all, and after the repair every section has a ruler.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "editor/statistics/rulers.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/stream.h"

namespace {

zcDocument* Document()
{
    static zcDocument* doc = [] {
        auto* d = new zcDocument;
        d->CreateDoc(L"Zedra");
        d->CreateDefaultZedraDTD();
        auto* dict = static_cast<zcDictionary*>(d->AllocateElementByID(ELEMID_DICTIONARY));
        d->SetDictionary(dict);
        dict->Create(L"Test", L"Lorvan", 0, L"English", 0, L"", L"");
        return d;
    }();
    return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zcRulers list;
    list.SetDocument(Document());
    zcMemoryViewInStream in(data, size);
    const zeRulerRead result = list.ReadBlock(in);
    if (result == zeRulerRead::Damaged && !list.m_aRulers.empty())
        std::abort();  // a damaged block must add nothing
    const std::string bytes = list.ToBlockBytes();
    zcRulers again;
    again.SetDocument(Document());
    zcMemoryViewInStream back(bytes.data(), bytes.size());
    if (again.ReadBlock(back) != zeRulerRead::Ok || again.m_aRulers.size() != list.m_aRulers.size())
        std::abort();
    for (size_t i = 0; i < list.m_aRulers.size(); ++i) {
        const zcRuler& a = *list.m_aRulers[i];
        const zcRuler& b = *again.m_aRulers[i];
        // Percentages compare by their bits: a NaN read from the input is written back as it was.
        if (a.m_sName != b.m_sName || a.m_nSection != b.m_nSection || a.m_aLetters.size() != b.m_aLetters.size())
            std::abort();
        for (size_t k = 0; k < a.m_aLetters.size(); ++k)
            if (a.m_aLetters[k].m_sLetter != b.m_aLetters[k].m_sLetter ||
                a.m_aLetters[k].m_aVariants != b.m_aLetters[k].m_aVariants ||
                std::memcmp(&a.m_aLetters[k].m_fPercent, &b.m_aLetters[k].m_fPercent, sizeof(float)) != 0)
                std::abort();
    }
    list.CheckRulersValidity();
    if (list.GetNumRulersOfLanguage(0) == 0 || list.GetNumRulersOfLanguage(1) == 0)
        std::abort();
    return 0;
}
