/*
 * Tells the converter from the corpus program by the text after the last slash:
 * "/opt/bin/zdconvert" matches, "zdconvert2" does not.
 */
#include "corpus/base/convertermode.h"

bool g_bConverterMode = false;

bool zIsConverterProgram(const std::wstring& programPath)
{
    const size_t slash = programPath.find_last_of(L'/');
    const std::wstring name = slash == std::wstring::npos ? programPath : programPath.substr(slash + 1);
    return name == L"zdconvert";
}

const wchar_t* zCorpusAppName(bool converterMode)
{
    return converterMode ? L"zdConvert" : L"zdCorpus";
}
