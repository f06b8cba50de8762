#pragma once
// The "TmpWasFrm" named interface of the corpus program, which the text-command menu of selected
// words calls: a new entry in the linked editor, the clipboard, inserting into the running word
// processor or spreadsheet, the character tool and a corpus search. Names compare exactly; an
// unknown name or one missing its text does nothing. Every call answers true; what could not be
// done is told as a visible warning.
#include <string>
#include <vector>

#include "quendle/runtime/interface.h"

class zcCorpusHost;
class zcOfficeBridge;

class zcCorpusInterfaceTmpWasFrm : public zcInterface
{
public:
    /// `host` opens the character tool (may be null); `bridge` the office bridge unless a test
    /// gives its own.
    explicit zcCorpusInterfaceTmpWasFrm(zcCorpusHost* host, zcOfficeBridge* bridge = nullptr);
    bool ICallMethod(const char* method, const std::vector<std::wstring>& args) override;

private:
    void InsertIntoWriter(const std::wstring& text);
    void InsertIntoCalc(const std::wstring& text);

    zcCorpusHost* m_pHost;
    zcOfficeBridge* m_pBridge;
};
