#pragma once
// The text-command catalogue: the commands offered for one piece of text (a headword, a value, a
// corpus word), described as command nodes that call the named interfaces "TmpWasFrm",
// "websearch", "OpenAI" and "Clipboard". Built anew for every menu; only the language-name table
// is kept. Addresses carry the term percent-encoded (UTF-8), and every template is expanded in one
// pass, so a term is never read as a placeholder.
#include <map>
#include <string>
#include <vector>

#include "Shared/htmlview/program.h"
#include "Shared/menus/commandnode.h"

class zcInterface;
class zcNode;

/// The language code lower-cased and cut before its first "-" ("en-GB" gives "en").
std::wstring zTextCommandShortCode(const std::wstring& code);
/// The term as labels show it: at most 24 characters then "...", without "&", in double quotes.
std::wstring zTextCommandDisplayTerm(const std::wstring& term);

/// The address of a template: "$src", "$target", "$term", "$codes" and "$codet" replaced, in one
/// pass, by their values percent-encoded as UTF-8. Text of a value is never scanned again.
std::wstring zExpandWebAddressTemplate(const std::wstring& tmpl, const std::wstring& src, const std::wstring& target,
                                       const std::wstring& term, const std::wstring& codes,
                                       const std::wstring& codet);
/// Appends to `parent` an item calling "generic_website" of `target` with the expanded address.
void zAddGenericWebsiteTextCommand(zcInterface* target, zsCommandNode& parent, const std::wstring& label,
                                   const std::wstring& term, const std::wstring& tmpl, const std::wstring& src,
                                   const std::wstring& targetLang, const std::wstring& codes,
                                   const std::wstring& codet);

/// The 93 lower-case English language names, in list order.
const std::vector<std::wstring>& zTextCommandLanguageNames();
/// Language name to code; the names without a code map to "". Filled on first use.
const std::map<std::wstring, std::wstring>& zTextCommandLanguageCodes();
/// The submenu "MORE SEARCHES: " + display term of web-site searches for the term.
zsCommandNode zMakeWebsiteSubmenu(zcInterface* websearch, const std::wstring& term, const std::wstring& code);

/// One AI server of the "/AI" "Servers" list with its API kind and addresses.
struct zsAIServer
{
    std::string sName;
    std::string sAPI;
    std::string sBaseURL;
    std::string sURL;
    std::vector<std::string> asModels;
};
/// The servers of the list lines ("OpenAI" first, then each server line in order; "#" lines and
/// empty lines skipped; "API=" lines set the current server's kind), each with its models.
std::vector<zsAIServer> zReadAIServers(const std::vector<std::string>& lines);

/// A prompt: its name, its template ("$term$" is the text) and the return format ("" for none).
struct zsAIPrompt
{
    std::wstring sName;
    std::wstring sTemplate;
    std::wstring sFormat;
};
/// Prompts from tab-separated lines (name, template, optional format); "#" lines, empty lines and
/// lines with fewer than two fields are skipped.
std::vector<zsAIPrompt> zReadAIPrompts(const std::vector<std::wstring>& lines);
/// The 22 built-in prompts.
const std::vector<zsAIPrompt>& zBuiltInAIPrompts();

/// Appends the catalogue for the term to `nodes` (nodes already there stay in front) as the
/// program running says (zGetHtmlProgram). An empty term appends nothing.
void zGenerateTextCommands(std::vector<zsCommandNode>& nodes, const std::wstring& term, const std::wstring& code);
/// The same for a given program, with the AI servers and custom prompts given as lines.
void zGenerateTextCommandsFor(zeHtmlProgram program, std::vector<zsCommandNode>& nodes, const std::wstring& term,
                              const std::wstring& code, const std::vector<std::string>& servers,
                              const std::vector<std::wstring>& customPrompts);

/// The title of a text-command menu: "Search / AI / Text Commands for: " and the quoted term, cut
/// to 61 characters and "..." past 64, then " [code]" when the code is not empty.
std::wstring zTextCommandMenuTitle(const std::wstring& term, const std::wstring& code);

/// The language a node's text is in: the "xml:lang" (else "lang") value of the node or its nearest
/// ancestor that has one; "" when none has.
std::wstring zGetInheritedXMLLang(const zcNode* node);
/// Appends to `terms` (and the node's inherited language to `codes`) the node's attribute values
/// that suit a text command, in attribute order: at most 8 per call, none empty, none already in
/// `terms`; Lua-script, autonumber, sound, image, video and user attributes are left out.
void zCollectTextCommandTermsFromAttributes(const zcNode* node, std::vector<std::wstring>& terms,
                                            std::vector<std::wstring>& codes);
