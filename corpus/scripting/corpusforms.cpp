/*
 * Stands in for editor functions that scripts may call: each one throws through NotAvailable
 * before touching its arguments, and g_pDoc starts as null.
 */
#include "corpus/scripting/corpusforms.h"

#include <stdexcept>

zcDocument* g_pDoc = nullptr;

namespace {
[[noreturn]] void NotAvailable(const char* what)
{
    throw std::runtime_error(std::string("not available in this version: the corpus program ") + what);
}
}  // namespace

bool zCorpusDeleteEntry(zcLanguage*, zcEntry*, bool)
{
    NotAvailable("deletes no dictionary entries");
}

void zCorpusDeleteAttributeHelper(zcDocument*, moID, moID)
{
    NotAvailable("has no structure editor");
}

void zCorpusDeleteElementHelper(zcDocument*, moID)
{
    NotAvailable("has no structure editor");
}
