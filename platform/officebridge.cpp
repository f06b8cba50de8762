/*
 * Exchanges JSON lines with a child process that works on a running LibreOffice, and turns each
 * reply into an outcome with its texts and positions. The four word and cell operations all go
 * through Request, which checks the pipe name, starts the child if needed, waits for its greeting,
 * writes one numbered line and reads until the reply with that number comes. The child, the
 * greeting flag and the owed number are shared between calls, so calls must not overlap. End kills
 * the child and clears this state, but keeps the last start time for the restart rule.
 */
#include "platform/officebridge.h"

#include <chrono>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "platform/childprocess.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace {

// The steady clock keeps a change of the system time from stretching or cutting deadlines and the
// restart interval.
long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Clamped so that a passed deadline gives 0 rather than a negative limit: 30 ms too late is 0, not
// -30.
int MsLeft(long long deadline)
{
    const long long left = deadline - NowMs();
    return left > 0 ? static_cast<int>(left) : 0;
}

zsOfficeAnswer Refusal(zeOfficeOutcome outcome, std::wstring message)
{
    zsOfficeAnswer a;
    a.eOutcome = outcome;
    a.sMessage = std::move(message);
    return a;
}

// A missing member and one that is not a string both give an empty text, so callers cannot tell
// them apart. The explicit length keeps a text with an embedded zero character whole up to the
// conversion.
std::wstring Member(const rapidjson::Value& o, const char* name)
{
    const auto it = o.FindMember(name);
    if (it == o.MemberEnd() || !it->value.IsString())
        return {};
    return zFromUTF8(std::string_view(it->value.GetString(), it->value.GetStringLength()));
}

// Gives -1 when the member is missing, is not an integer or does not fit an int; this matches the
// "not set" value of the answer's positions.
int IntMember(const rapidjson::Value& o, const char* name)
{
    const auto it = o.FindMember(name);
    return it != o.MemberEnd() && it->value.IsInt() ? it->value.GetInt() : -1;
}

zeOfficeOutcome OutcomeOfReason(const std::wstring& reason)
{
    if (reason == L"nooffice")
        return zOFFICE_NOOFFICE;
    if (reason == L"nodocument")
        return zOFFICE_NODOCUMENT;
    if (reason == L"notonecell")
        return zOFFICE_NOTONECELL;
    if (reason == L"nouno")
        return zOFFICE_NOBRIDGE;
    // An unknown or empty reason also ends here, so a new reason word in the script needs its own
    // case above.
    return zOFFICE_FAILED;
}

}  // namespace

bool zIsValidOfficePipeName(std::wstring_view name)
{
    if (name.empty() || name.size() > 200)
        return false;
    // Plain ASCII ranges, independent of the locale: "zedra_office" passes, an accented letter
    // does not. The comma and semicolon that separate the parts of an accept string are refused
    // too.
    for (wchar_t c : name) {
        const bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
                        c == L'_' || c == L'-';
        if (!ok)
            return false;
    }
    return true;
}

// For example, op "word" with id 7 gives {"op":"word","pipe":"zedra_office","text":"","id":7} and
// a line feed, which ends the request.
std::string zOfficeRequestLine(const char* op, const std::wstring& pipe, const std::wstring& text, unsigned id)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("op");
    w.String(op);
    w.Key("pipe");
    w.String(zToUTF8(pipe));
    w.Key("text");
    w.String(zToUTF8(text));
    w.Key("id");
    w.Uint(id);
    w.EndObject();
    // The writer escapes control characters, so the line holds no raw line break.
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

bool zParseOfficeAnswer(std::string_view line, zsOfficeAnswer& answer, unsigned& id)
{
    // Request passes the same answer object for line after line, so fields of an earlier reply
    // must be cleared first.
    answer = zsOfficeAnswer();
    id = 0;
    rapidjson::Document d;
    d.Parse(line.data(), line.size());
    // The order matters: members may be looked up only once the document is known to be an object.
    if (d.HasParseError() || !d.IsObject() || !d.HasMember("ok") || !d["ok"].IsBool()) {
        answer.sMessage = L"not an answer: " + zFromUTF8(line.substr(0, 200));
        return false;
    }
    // Read before the "ok" test, so that a refusal can be matched to its request as well. A
    // negative or non-numeric id stays 0.
    if (d.HasMember("id") && d["id"].IsUint())
        id = d["id"].GetUint();
    // A refusal is still a well-formed answer, hence true; the caller finds the failure in
    // eOutcome.
    if (!d["ok"].GetBool()) {
        answer.eOutcome = OutcomeOfReason(Member(d, "reason"));
        answer.sMessage = Member(d, "message");
        return true;
    }
    answer.eOutcome = zOFFICE_DONE;
    answer.sSelection = Member(d, "selection");
    answer.sWord = Member(d, "word");
    answer.sWordBefore = Member(d, "before");
    answer.sSentence = Member(d, "sentence");
    answer.nCursor = IntMember(d, "cursor");
    answer.nSentenceStart = IntMember(d, "sentencestart");
    answer.nSentenceEnd = IntMember(d, "sentenceend");
    answer.sText = Member(d, "text");
    return true;
}

std::wstring zOfficeOutcomeReason(zeOfficeOutcome outcome, bool calc)
{
    const wchar_t* app = calc ? L"LibreOffice Calc" : L"LibreOffice Writer";
    // With no default case, compilers that check enum switches can report an outcome added later
    // without a text. zOFFICE_FAILED leaves the switch for the general sentence below.
    switch (outcome) {
    case zOFFICE_DONE:
        return L"";
    case zOFFICE_NOBRIDGE:
        return L"the LibreOffice bridge cannot run (it needs Python with UNO: the python3-uno package)";
    case zOFFICE_NOOFFICE:
        return std::wstring(L"no running ") + app + L" was found";
    case zOFFICE_NODOCUMENT:
        return std::wstring(L"no ") + app + (calc ? L" spreadsheet" : L" document") + L" is open";
    case zOFFICE_NOTONECELL:
        return L"the selection in the spreadsheet is not a single cell";
    case zOFFICE_BADPIPE:
        return L"the office connection name is not valid (letters, digits, \".\", \"_\" and \"-\" only)";
    case zOFFICE_TIMEOUT:
        return std::wstring(app) + L" did not answer in time";
    case zOFFICE_FAILED:
        break;
    }
    return std::wstring(app) + L" refused the operation";
}

// ---- zcOfficeBridge ------------------------------------------------------------------------------

zcOfficeBridge::zcOfficeBridge(zsSettings settings)
    : m_Settings(std::move(settings)), m_pChild(std::make_unique<zcChildProcess>())
{
}

// Defined here because unique_ptr needs the complete zcChildProcess to delete it, and the header
// only declares that class.
zcOfficeBridge::~zcOfficeBridge() = default;

pid_t zcOfficeBridge::GetPid() const
{
    return m_pChild->GetPid();
}

// The null reason keeps the log quiet. The start time stays, so a request soon after Stop can
// still be refused until the restart interval is over.
void zcOfficeBridge::Stop()
{
    End(nullptr);
}

void zcOfficeBridge::End(const char* why)
{
    if (why && m_pChild->GetPid() > 0)
        moLog("Office bridge (pid %d) ended: %s", static_cast<int>(m_pChild->GetPid()), why);
    m_pChild->Kill();
    // A new child must greet again and knows nothing of the old one's debt; an owed id left here
    // would get the new child ended as hanging. The request counter runs on, so ids do not start
    // over with the new process.
    m_bGreeted = false;
    m_nOwedId = 0;
    m_nOwedSinceMs = 0;
}

bool zcOfficeBridge::EnsureStarted(std::wstring& why)
{
    if (m_pChild->IsRunning())
        return true;
    // A child that has exited, or had greeted, leaves state behind that must be cleared before the
    // next start.
    if (m_pChild->GetExitStatus() != -1 || m_bGreeted)
        End("it had ended");
    const long long now = NowMs();
    // Counted from start to start, not from the child's end: with 10000 ms, a child that dies
    // after 2 s is replaced no sooner than 8 s later.
    if (m_bEverStarted && now - m_nLastStartMs < m_Settings.nRestartIntervalMs) {
        why = L"the bridge is restarting";
        return false;
    }
    m_bEverStarted = true;
    // Set before the attempt, so a failed start also holds back the next one.
    m_nLastStartMs = now;
    std::vector<std::string> argv = m_Settings.aInterpreter;
    argv.push_back(m_Settings.sScript);
    std::string error;
    if (!m_pChild->Start(argv, error)) {
        why = zFromUTF8(error);
        moLog("Office bridge cannot start: %s", error.c_str());
        return false;
    }
    moLog("Office bridge started (pid %d)", static_cast<int>(m_pChild->GetPid()));
    return true;
}

// The greeting is taken once per child and must be read before any reply, as both come over the
// same line stream.
bool zcOfficeBridge::ReadGreeting(int limitMs, std::wstring& why)
{
    if (m_bGreeted)
        return true;
    std::string line;
    switch (m_pChild->ReadLine(line, limitMs)) {
    case zcChildProcess::zREAD_LINE: {
        rapidjson::Document d;
        d.Parse(line.data(), line.size());
        if (!d.HasParseError() && d.IsObject() && d.HasMember("ready") && d["ready"].IsBool() && d["ready"].GetBool()) {
            m_bGreeted = true;
            return true;
        }
        why = L"the bridge cannot reach UNO";
        if (!d.HasParseError() && d.IsObject())
            why += L": " + Member(d, "message");
        End("no UNO");
        return false;
    }
    case zcChildProcess::zREAD_TIMEOUT:
        why = L"the bridge is starting";
        // A single timeout leaves the child running, so a later call can pick up the greeting.
        // Only when nHangMs has passed since the start is it given up.
        if (NowMs() - m_nLastStartMs > m_Settings.nHangMs)
            End("it did not start");
        return false;
    case zcChildProcess::zREAD_ENDED:
        break;
    }
    why = L"the bridge ended: " + zFromUTF8(m_pChild->GetErrorText().substr(0, 500));
    End("it ended before its greeting");
    return false;
}

bool zcOfficeBridge::Init(std::wstring& error, int limitMs)
{
    if (!EnsureStarted(error))
        return false;
    if (ReadGreeting(limitMs, error))
        return true;
    // Still starting: not a failure yet.
    return m_pChild->IsRunning();
}

zsOfficeAnswer zcOfficeBridge::Request(const char* op, const std::wstring& pipe, const std::wstring& text, int limitMs)
{
    // One deadline covers greeting, write and reply: if the greeting takes 100 of 150 ms, about 50
    // ms remain for the rest.
    const long long deadline = NowMs() + limitMs;
    if (!zIsValidOfficePipeName(pipe))
        return Refusal(zOFFICE_BADPIPE, L"pipe name \"" + pipe + L"\"");
    std::wstring why;
    if (!EnsureStarted(why))
        return Refusal(zOFFICE_NOBRIDGE, why);
    // ReadGreeting ends a child that failed, so one still running here is merely slow to start,
    // which counts as a timeout.
    if (!ReadGreeting(MsLeft(deadline), why))
        return Refusal(m_pChild->IsRunning() ? zOFFICE_TIMEOUT : zOFFICE_NOBRIDGE, why);

    std::string line;
    zsOfficeAnswer answer;
    unsigned id = 0;
    // Answers that came too late for their request.
    while (m_nOwedId) {
        const zcChildProcess::eRead r = m_pChild->ReadLine(line, 0);
        if (r == zcChildProcess::zREAD_ENDED) {
            End("it ended");
            return Refusal(zOFFICE_NOBRIDGE, L"the bridge ended");
        }
        // Nothing more is waiting. The child may still be busy with the owed request, so the new
        // one is sent behind it unless the hang limit has passed.
        if (r == zcChildProcess::zREAD_TIMEOUT)
            break;
        zParseOfficeAnswer(line, answer, id);
        if (id == m_nOwedId)
            m_nOwedId = 0;
    }
    if (m_nOwedId && NowMs() - m_nOwedSinceMs > m_Settings.nHangMs) {
        End("it does not answer");
        return Refusal(zOFFICE_NOBRIDGE, L"the bridge did not answer; it is restarting");
    }

    const unsigned mine = m_nNextId++;
    if (!m_pChild->Write(zOfficeRequestLine(op, pipe, text, mine), MsLeft(deadline))) {
        End("its input is closed");
        return Refusal(zOFFICE_NOBRIDGE, L"the bridge ended");
    }
    for (;;) {
        switch (m_pChild->ReadLine(line, MsLeft(deadline))) {
        case zcChildProcess::zREAD_LINE:
            if (!zParseOfficeAnswer(line, answer, id)) {
                moLog(L"Office bridge: %ls", answer.sMessage.c_str());
                continue;
            }
            // The late reply may arrive during this wait. It settles the debt but belongs to an
            // earlier request, so reading goes on until the id is this request's own.
            if (id == m_nOwedId)
                m_nOwedId = 0;
            if (id != mine)
                continue;
            return answer;
        case zcChildProcess::zREAD_TIMEOUT:
            // The time of the first miss is kept while the owed id moves to the newest request.
            // Otherwise a caller that retries steadily would keep resetting the clock, and a
            // hanging child would not be ended.
            if (!m_nOwedId)
                m_nOwedSinceMs = NowMs();
            m_nOwedId = mine;
            return Refusal(zOFFICE_TIMEOUT, L"no answer within " + std::to_wstring(limitMs) + L" ms");
        case zcChildProcess::zREAD_ENDED:
            End("it ended during a request");
            return Refusal(zOFFICE_NOBRIDGE, L"the bridge ended");
        }
    }
}

zsOfficeAnswer zcOfficeBridge::ReadWord(const std::wstring& pipe)
{
    return Request("word", pipe, L"", m_Settings.nReadLimitMs);
}

zsOfficeAnswer zcOfficeBridge::InsertWord(const std::wstring& pipe, const std::wstring& text)
{
    return Request("insert", pipe, text, m_Settings.nInsertLimitMs);
}

zsOfficeAnswer zcOfficeBridge::ReadCell(const std::wstring& pipe, int limitMs)
{
    return Request("cell", pipe, L"", limitMs > 0 ? limitMs : m_Settings.nReadLimitMs);
}

zsOfficeAnswer zcOfficeBridge::InsertCell(const std::wstring& pipe, const std::wstring& text)
{
    return Request("cellinsert", pipe, text, m_Settings.nInsertLimitMs);
}

zcOfficeBridge& zGetOfficeBridge()
{
    // The settings are built once, on the first call, so g_sDataPath must be set by then; later
    // changes to it have no effect.
    static zcOfficeBridge bridge([] {
        zcOfficeBridge::zsSettings s;
        s.sScript = zToUTF8(zPathCombineW(zPathCombineW(g_sDataPath, L"Scripts"), L"officebridge.py"));
        return s;
    }());
    return bridge;
}
