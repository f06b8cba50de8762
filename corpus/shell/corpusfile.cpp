#include "corpus/shell/corpusfile.h"

#include "quendle/io/io.h"
#include "quendle/storage/zedrafile.h"

const wchar_t* const CORPUSFILE_TAG = L"zdcorpus";
const int CORPUSFILE_FLAGS = IOFLAG_SAVE | IOFLAG_SAVEACOPY | IOFLAG_SAVEAS | IOFLAG_OPEN;

bool zRegisterCorpusFile(zcIORegistry* registry, const std::wstring& caption)
{
    return zRegisterZedraFile(registry, CORPUSFILE_FLAGS, CORPUSFILE_TAG, caption);
}
