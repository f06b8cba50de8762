/*
 * Reads the text at Writer's cursor and inserts text there, by way of the office bridge. Requests
 * are refused until m_bInitialised is set, which Init does once the bridge has started. A reading
 * is one bridge call whose answer zApplyWordRules turns into the text, the sentence and the
 * cursor's place in it; that function touches no bridge, so it can be run on a hand-made answer.
 */
#include "platform/msword.h"

#include <algorithm>

#include "quendle/base/log.h"
#include "quendle/text/strings.h"

bool zApplyWordRules(const zsOfficeAnswer& answer, std::wstring& text, std::wstring& sentence, int& start, int& end,
                     int& relPos, size_t maxLength)
{
    sentence.clear();
    start = end = relPos = -1;
    text.clear();
    if (!answer.Done())
        return false;
    text = zStrTrimmed(answer.sSelection);
    if (text.size() < 2) {
        text = zStrTrimmed(answer.sWord);
        if (text.empty() && answer.nCursor > 0)
            text = zStrTrimmed(answer.sWordBefore);
        sentence = zStrTrimmed(answer.sSentence);
        // A negative or reversed range leaves all three positions at -1, though the sentence
        // itself is still given.
        if (!sentence.empty() && answer.nSentenceStart >= 0 && answer.nSentenceEnd >= answer.nSentenceStart) {
            start = answer.nSentenceStart;
            end = answer.nSentenceEnd;
            // With start 10, end 30 and cursor 35 the offset is 30 - 10 = 20; if trimming left 18
            // characters it becomes 17, so it always indexes a character of the sentence.
            relPos = std::clamp(answer.nCursor, start, end) - start;
            if (relPos >= static_cast<int>(sentence.size()))
                relPos = static_cast<int>(sentence.size()) - 1;
        }
    }
    if (text.size() > maxLength)
        text.resize(maxLength);
    return true;
}

CMSWord::CMSWord(std::wstring pipe, zcOfficeBridge* bridge) : m_sPipe(std::move(pipe)), m_pBridge(bridge) {}

bool CMSWord::Init()
{
    moLog("CMSWord::Init");
    m_bInitialised = false;
    std::wstring error;
    if (!Bridge().Init(error)) {
        moLogError("WARNING: Failed to initialize Word automation control");
        moLog(L"(%ls)", error.c_str());
        return false;
    }
    m_bInitialised = true;
    return true;
}

bool CMSWord::GetWordText(std::vector<wxString>& words, std::wstring& sentence, int& start, int& end, int& relPos,
                          zeOfficeOutcome* outcome)
{
    // Set before the check below, so that a caller turned away there still gets a reason.
    if (outcome)
        *outcome = zOFFICE_NOBRIDGE;
    if (!m_bInitialised)
        return false;
    const zsOfficeAnswer answer = Bridge().ReadWord(m_sPipe);
    if (outcome)
        *outcome = answer.eOutcome;
    // Read into locals first: when the rules reject the answer, the caller's sentence and
    // positions stay as they were.
    std::wstring text, s;
    int a = -1, b = -1, r = -1;
    if (!zApplyWordRules(answer, text, s, a, b, r))
        return false;
    sentence = s;
    start = a;
    end = b;
    relPos = r;
    if (!sentence.empty())
        moLog(L"[Sentence:%ls][SentenceSTART]:%d [SentenceEND]:%d(RelPos=%d)", sentence.substr(0, 512).c_str(), a, b, r);
    words.push_back(wxString(text));
    return true;
}

bool CMSWord::FetchCurrentWordText(std::wstring& text, zeOfficeOutcome* outcome)
{
    std::vector<wxString> words;
    std::wstring sentence;
    int start = -1, end = -1, relPos = -1;
    if (!GetWordText(words, sentence, start, end, relPos, outcome) || words.empty())
        return false;
    text = words.back().ToStdWstring();
    return true;
}

bool CMSWord::InsertText(const std::wstring& text, zeOfficeOutcome* outcome)
{
    moLog(L"CMSWord::InsertText");
    if (outcome)
        *outcome = zOFFICE_NOBRIDGE;
    if (!m_bInitialised)
        return false;
    moLog(L"InsertText:%ls", text.substr(0, 512).c_str());
    const zsOfficeAnswer answer = Bridge().InsertWord(m_sPipe, text);
    if (outcome)
        *outcome = answer.eOutcome;
    return answer.Done();
}
