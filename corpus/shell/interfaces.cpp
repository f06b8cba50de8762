/*
 * Maps a method name and its text arguments to one action of the corpus program. ICallMethod tries
 * the known names in turn, and the two insert names go on to helpers that build an office
 * connection for that single call. Only the two pointers given to the constructor last between
 * calls, and they are not deleted here.
 */
#include "corpus/shell/interfaces.h"

#include "Shared/options/options.h"
#include "Shared/text/clipboard.h"
#include "Shared/textcommands/refusedcall.h"
#include "corpus/base/corpushost.h"
#include "corpus/base/corpussignals.h"
#include "corpus/shell/linkedmode.h"
#include "platform/msword.h"
#include "platform/spreadsheet.h"
#include "quendle/base/log.h"
#include "quendle/text/utf.h"

namespace {

const char* const kInterface = "TmpWasFrm";

// Read again for each insertion, so a changed setting counts from the next one. The default also
// serves when there is no options object.
std::wstring OfficePipe()
{
    zcOptions* options = zGetOptions();
    return options ? options->GetString(ZD_OFFICE_CONNECTION_GROUP, ZD_OFFICE_CONNECTION_KEY, ZD_OFFICE_CONNECTION_DEFAULT)
                   : std::wstring(ZD_OFFICE_CONNECTION_DEFAULT);
}

}  // namespace

zcCorpusInterfaceTmpWasFrm::zcCorpusInterfaceTmpWasFrm(zcCorpusHost* host, zcOfficeBridge* bridge)
    : m_pHost(host), m_pBridge(bridge)
{
}

bool zcCorpusInterfaceTmpWasFrm::ICallMethod(const char* method, const std::vector<std::wstring>& args)
{
    const std::string name = method ? method : "";
    // Must stay ahead of the name comparisons, since args[0] is read right after it.
    if (args.empty()) {
        zLogRefusedCall(kInterface, method, "no text");
        return true;
    }
    const std::wstring& text = args[0];
    if (name == "linkedmode/new_entry") {
        zcLinkedModeClient* client = zGetLinkedModeClient();
        if (!client) {
            moLogVisibleWarningStr(kLinkedModeOffText);
            return true;
        }
        // A call without a second argument sends "false" in its place; an empty reply means there
        // is nothing to tell.
        const std::wstring message = client->SendNewEntry(text, args.size() > 1 ? args[1] : L"false");
        if (!message.empty())
            moLogVisibleWarningStr(message);
    } else if (name == "clipboard/copy") {
        zCopyTextToClipboard(text);
    } else if (name == "word/inserttext") {
        InsertIntoWriter(text);
    } else if (name == "excel/inserttext") {
        InsertIntoCalc(text);
    } else if (name == "character_info") {
        if (m_pHost)
            m_pHost->OpenCharacterTool(text);
    } else if (name == "corpus_search") {
        zRequestSearch(text);
    }
    return true;
}

void zcCorpusInterfaceTmpWasFrm::InsertIntoWriter(const std::wstring& text)
{
    // Nothing is started: only a Writer the user runs is reached, and a refusal is said.
    CMSWord word(OfficePipe(), m_pBridge);
    // Preset because a failed Init skips InsertText, and the warning below would then have no
    // outcome to name.
    zeOfficeOutcome outcome = zOFFICE_NOBRIDGE;
    if (word.Init() && word.InsertText(text, &outcome))
        return;
    moLogVisibleWarning(L"Inserting into a word processor is not available: %ls",
                        zOfficeOutcomeReason(outcome, false).c_str());
}

void zcCorpusInterfaceTmpWasFrm::InsertIntoCalc(const std::wstring& text)
{
    zcControlExcel excel(OfficePipe(), m_pBridge);
    excel.Init(zcOfficeBridge::kInsertLimitMs);
    bool inserted = false;
    // Done is paired with a connection that became ready. In the other case `inserted` stays
    // false, so one warning covers both a missing connection and a failed insertion.
    if (excel.IsReady()) {
        inserted = excel.InsertText(text);
        excel.Done();
    }
    if (!inserted)
        moLogVisibleWarning(L"Inserting into a spreadsheet is not available: %ls",
                            zOfficeOutcomeReason(excel.GetLastOutcome(), true).c_str());
}
