/*
 * Runs searches whose matches are defined by a script of parser rules. A search takes its rules
 * from the script dialog, a named file in the rules folder or a file chooser, then loads them into
 * up to two parsers: a filter that the caller owns and an analyzer kept here for later inspection.
 * The analyzer and the path of its rules are shared state, replaced by each search that gets as
 * far as having rules, and the reload works on that pair.
 */
#include "editor/control/parsersearch.h"

#include <ctime>
#include <fstream>

#include "Shared/options/appoptions.h"
#include "editor/control/textinput.h"
#include "quendle/base/log.h"
#include "quendle/filter/parser.h"
#include "quendle/filter/parserfilter.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/text/format.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace {

zRulesFileChooser& Chooser()
{
    static zRulesFileChooser chooser;
    return chooser;
}

std::unique_ptr<zcFilterParser>& Analyzer()
{
    static std::unique_ptr<zcFilterParser> analyzer;
    return analyzer;
}

// Where the analyzer's rules came from. It is empty after a search from typed text, and such rules
// cannot be reloaded.
std::wstring& RulesPath()
{
    static std::wstring path;
    return path;
}

const wchar_t* const kScriptHelp =
    L"Enter script (see help for guidance on syntax).\r\n"
    L"This parser-based-search needs a rule named 'root' that is the starting point for its search matches. "
    L"Examples:\r\n"
    L"root=ElementName\r\nroot=ChildRuleName\r\nChildRuleName=ElementName\r\n"
    L"Sequences: root=Sense,Example\r\nAlternatives: root=Sense,Example|Subentry\r\n"
    L"Optional parts: root=Sense,[Example],Subentry\r\n"
    L"Blank lines and lines starting with # are ignored; white space before the first = sign is stripped.\r\n"
    L"Text nodes: root=Definition,textnode:. or root=Definition,text-startswith:. or root=Sense,textnode,Subentry "
    L"(surround a rule that contains a comma with quote characters)\r\n"
    L"Actions: action:Sense=InsertParent,Subentry  action:Definition=discard  action:Sense=ReplaceWith,Subentry  "
    L"action:Definition=cliptext\r\n"
    L"The available actions are: SetAttribute SplitText ClipText PrependTextChild AppendTextChild InsertTextAfter "
    L"InsertTextBefore InsertBefore InsertAfter ReplaceWith ReplaceWithAndReorder AddChildToPrev AddChildToNext "
    L"MoveToNext MoveAfterGrandparent MoveAfterParent MergePrev Lua InsertParent InsertChild MoveUp MoveDown "
    L"PullRug MoveToGrandparent Discard Delete (run them with \"Apply parser-match 'actions'\" on the entry "
    L"list; Lua actions run only for documents you trust)\r\n"
    L"Special rules include: text-final text-before text-endswith text-beforeendswith text-startswith "
    L"text-notcontains attr-matchstr attr-matchregex nil anynode anynodeexcept anyelem _hasparent hasparent\r\n"
    L"Searches are open-ended unless ended with the nil rule: root=Sense,Subentry,nil\r\n"
    L"Recursive rules: root=Sense,[MoreSenses]  MoreSenses=Sense,[MoreSenses]\r\n"
    L"Action parameters follow the action name as a comma-separated list (quote a parameter that contains a "
    L"comma), e.g. root=TE with action:TE=SetAttribute,...\r\n"
    L"After actions have run, the tree view may need the entry to be selected again.";

/// A file name of the rules folder: no separators, no parent references.
bool IsBareFileName(const std::wstring& name)
{
    // The option is appended to the rules folder, so "a.txt" passes while "../a.txt" and
    // "sub/a.txt" are refused.
    return !name.empty() && name.find_first_of(L"/\\") == std::wstring::npos && name != L"." && name != L"..";
}

void ShowLoadErrors(const zcParserRulesLoader& loader)
{
    moLogVisibleWarning("There were errors loading the parse rules, check the warning log window for details");
    for (const std::wstring& e : loader.GetErrors())
        moLogVisibleWarning(L"PARSE-RULES-LOAD-ERROR:%ls", e.c_str());
}

/// Loads and prepares rules into one parser; false (reported) on failure.
bool LoadAndPrepare(zcFilterParser& parser, zcDocument* doc, const std::wstring& text, const std::wstring& path,
                    const wchar_t* prepErrorFormat)
{
    zcParserRulesLoader loader(&parser);
    // Non-empty text wins over the path; the path is read only when there is no text.
    const bool loaded = text.empty() ? loader.LoadRules(path, doc) : loader.LoadRulesFromMultiLineString(text, doc);
    // Loading can succeed and still leave errors: they are shown, and the work goes on with what
    // was loaded.
    if (!loaded || !loader.GetErrors().empty())
        ShowLoadErrors(loader);
    if (!loaded)
        return false;
    // Logged before preparing, so the log also holds rules whose preparation then fails.
    zSaveRuleLog(loader);
    std::vector<std::wstring> errors;
    const bool prepared = parser.PrepParseGraph(&errors);
    for (const std::wstring& e : errors)
        moLogVisibleWarning(prepErrorFormat, e.c_str());
    if (!prepared) {
        moLogVisibleWarning("There were errors prepping the parse rules, check the warning log window for details");
        return false;
    }
    // Reached only once the rules are both loaded and prepared.
    parser.IMPORTANTOnRulesLoaded();
    return true;
}

// The two typed modes need the node's element: the first asks for elements that fail to match, the
// second for those that match. A missing element or another mode falls back to the plain parser.
std::unique_ptr<zcFilterParser> MakeParser(const std::wstring& mode, zcNode* node)
{
    zcElement* elem = node ? node->GetElement() : nullptr;
    if (mode == L"FindAllOfTypeFailingToMatch" && elem)
        return std::make_unique<zcFilterParserNode>(elem, true);
    if (mode == L"FindAllMatchingOfType" && elem)
        return std::make_unique<zcFilterParserNode>(elem, false);
    return std::make_unique<zcFilterParser>();
}

}  // namespace

void zSetRulesFileChooser(zRulesFileChooser chooser)
{
    Chooser() = std::move(chooser);
}

std::wstring zGetParserRulesFolder()
{
    std::wstring folder = GetDefaultAppDocumentsFolderStd();
    zStrPathAppend(folder, L"ParserRules");
    return folder;
}

// The pointer is borrowed: it dies when a later search replaces the analyzer or when the analyzer
// is released. It is null before the first search.
zcFilterParser* zGetParserAnalyzer()
{
    return Analyzer().get();
}

void zReleaseParserAnalyzer()
{
    Analyzer().reset();
}

// Appends one block per loaded parser, so an ordinary search writes its rules twice, once for the
// filter and once for the analyzer. If the log cannot be opened, nothing is written and the search
// goes on.
void zSaveRuleLog(const zcParserRulesLoader& loader)
{
    std::wstring path = GetDefaultAppDocumentsFolderStd();
    zStrPathAppend(path, L"zdFilterScriptLog.txt");
    std::ofstream out(zToUTF8(path), std::ios::app | std::ios::binary);
    if (!out)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    out << "\n\n#" << std::string(77, '=') << "\n#\n# PARSERLOG\n"
        << zStrFormat8("# DATE: %04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                       t.tm_min, t.tm_sec)
        << "\n#\n#" << std::string(70, '-') << "start\n";
    for (const std::wstring& line : loader.GetRuleLines())
        out << zToUTF8(line) << "\n";
    out << "#" << std::string(70, '-') << "end\n\n\n";
}

// Null means a cancelled or failed search, but also a successful one with NoFilterAnalyzerOnly,
// whose outcome is reached through zGetParserAnalyzer. Every return before the parsers are made
// leaves the previous analyzer and its path as they were.
std::unique_ptr<zcFilterParser> zRunParserRuleSearch(const std::wstring& mode, zcDocument* doc, zcNode* node,
                                                     const std::wstring& option)
{
    if (!doc)
        return nullptr;
    std::wstring text;
    std::wstring path;
    const bool analyzerOnly = option == L"NoFilterAnalyzerOnly";
    if (option == L"UseDialog") {
        // Prefills the script with a rule for the node's own type, such as "root=elem:Sense" on a
        // Sense node.
        if (node && node->GetElement())
            text = std::wstring(L"root=elem:") + node->GetElement()->GetName();
        zsTextInputRequest request;
        request.sTitle = L"Enter script (see help for guidance on syntax)";
        request.sExplanation = kScriptHelp;
        request.sLabel = L"Script";
        request.bMultiLine = true;
        if (!zAskTextInput(request, text) || text.empty())
            return nullptr;
    } else if (!option.empty() && !analyzerOnly) {
        if (!IsBareFileName(option)) {
            moLog("FilterParserMatches: refused, a rules file is named by its file name in the rules folder");
            return nullptr;
        }
        path = zGetParserRulesFolder();
        zStrPathAppend(path, option);
    }
    // Only an empty option and NoFilterAnalyzerOnly get here without rules; both ask the user for
    // a file.
    if (text.empty() && path.empty()) {
        // Works on a copy, so installing another chooser during the call does not destroy the one
        // that is running.
        const zRulesFileChooser chooser = Chooser();
        if (!chooser || !chooser(path))
            return nullptr;
    }
    if (text.empty() && !zFileExists(path))
        return nullptr;

    std::unique_ptr<zcFilterParser> filter = analyzerOnly ? nullptr : MakeParser(mode, node);
    // Filter and analyzer are separate objects loaded from the same rules, so the caller can free
    // the filter without touching the analyzer.
    Analyzer() = MakeParser(mode, node);
    RulesPath() = path;
    // If the filter fails, the new analyzer stays in place without rules, since its own load comes
    // after this one.
    if (filter && !LoadAndPrepare(*filter, doc, text, path, L"PARSE-RULES-PREP-ERROR:%ls"))
        return nullptr;
    if (!LoadAndPrepare(*Analyzer(), doc, text, path, L"PARSE-RULES-ERROR:%ls"))
        return nullptr;
    return filter;
}

// Reads the rules file again into the existing analyzer, so pointers to it stay valid. Filters
// handed out earlier keep the rules they were loaded with.
bool zReloadParserAnalyzerRules(zcDocument* doc)
{
    zcFilterParser* analyzer = Analyzer().get();
    if (!analyzer || RulesPath().empty())
        return false;
    analyzer->ClearRules();
    // Called on the emptied rules too, because LoadAndPrepare calls it only on success; after a
    // failed reload this is the only call made.
    analyzer->IMPORTANTOnRulesLoaded();
    return LoadAndPrepare(*analyzer, doc, std::wstring(), RulesPath(), L"PARSE-RULES-ERROR:%ls");
}
