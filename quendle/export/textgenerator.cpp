#include "quendle/export/textgenerator.h"

void zcTextGenerator::InitGenerator(zcOutStream* out)
{
    zcOutputGenerator::InitGenerator(out);
    m_bLineStart = true;
}

void zcTextGenerator::NewLine()
{
    if (!m_bLineStart) {
        OutStrA("\n");
        m_bLineStart = true;
    }
}

void zcTextGenerator::WriteSoundFile(const std::wstring& name, const std::wstring& label)
{
    if (!label.empty())
        WriteStr(label);
}

void zcTextGenerator::WriteStr(std::wstring_view text)
{
    if (text.empty())
        return;
    // A line break inside a value would split the entry's line: it becomes a space.
    std::wstring clean(text);
    for (wchar_t& c : clean)
        if (c == L'\n' || c == L'\r')
            c = L' ';
    zcOutputGenerator::WriteStr(clean);
    m_bLineStart = false;
}
