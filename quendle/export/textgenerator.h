#pragma once
// zcTextGenerator: plain text output of the formatted walk, UTF-8. Paragraph styles and "%n"
// start new lines, each entry ends its line; inline formatting and links leave no trace.
#include "quendle/export/outputgenerator.h"

class zcTextGenerator : public zcOutputGenerator
{
public:
    void InitGenerator(zcOutStream* out) override;
    void ParagraphBegin(const zcStyle* style) override { NewLine(); }
    void ParagraphEnd(const zcStyle* style) override { NewLine(); }
    void ParagraphB() override { NewLine(); }
    void RowE() override { NewLine(); }
    void ColE() override { WriteStr(L"\t"); }
    void TableHeading(const std::wstring& text) override { WriteStr(text + L"\t"); }
    void TableHeaderRowE() override { NewLine(); }
    void ArticleBegin(zcEntry* entry) override { NewLine(); }
    void ArticleEnd(zcEntry* entry) override { NewLine(); }
    void WriteSoundFile(const std::wstring& name, const std::wstring& label) override;
    void WriteStr(std::wstring_view text) override;

private:
    /// Ends the current line unless nothing was written on it.
    void NewLine();
    bool m_bLineStart = true;
};
