/*
 * Builds the menu of actions offered for a term: searches inside the program, web searches, AI
 * queries, dictionary sites, insert commands and copying. zGenerateTextCommands fetches the AI
 * settings and the current program and hands them to zGenerateTextCommandsFor, which fills a local
 * list of zsCommandNode trees and appends it to the caller's nodes. Site addresses are expanded
 * from $-templates while the menu is built, so such a node carries its finished address. The last
 * functions make the menu title and gather terms, with their language codes, from a node's
 * attributes.
 */
#include "Shared/textcommands/textcommands.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "Shared/ai/aisettings.h"
#include "Shared/localisation/translate.h"
#include "quendle/base/globals.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/escape.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace
{

// ---- hosts of the web sites --------------------------------------------------------------------

const wchar_t* const kGoogleTranslate = L"https://translate.google.com";
// A base ends without a slash, since the paths joined to it begin with one.
const wchar_t* const kBing = L"https://www.bing.com";
const wchar_t* const kEuroTermBank = L"https://www.eurotermbank.com";
const wchar_t* const kReversoContext = L"https://context.reverso.net";
const wchar_t* const kReversoDictionary = L"https://dictionary.reverso.net";
const wchar_t* const kBilingual = L"https://www.dict.com";
const wchar_t* const kMorfix = L"https://www.morfix.co.il";
const wchar_t* const kGlosbe = L"https://glosbe.com";
const wchar_t* const kForvo = L"https://forvo.com";
const wchar_t* const kYouGlish = L"https://youglish.com";
const wchar_t* const kPealim = L"https://www.pealim.com";
const wchar_t* const kMilog = L"https://milog.co.il";
const wchar_t* const kMDBG = L"https://www.mdbg.net";
const wchar_t* const kCCCanto = L"https://cantonese.org";
const wchar_t* const kChineseEnglish = L"https://www.chinese-dictionary.org";
const wchar_t* const kTermOnline = L"https://www.termonline.cn";
const wchar_t* const kAlmaany = L"https://www.almaany.com";
const wchar_t* const kSensagent = L"http://dictionary.sensagent.com";
const wchar_t* const kWordList = L"https://www.wordlist.eu";
const wchar_t* const kLisaanMasry = L"https://eg.lisaanmasry.org";
const wchar_t* const kEnglishBilingual = L"https://www.collinsdictionary.com";
const wchar_t* const kTearma = L"https://www.tearma.ie";
const wchar_t* const kFocloir = L"https://www.focloir.ie";
const wchar_t* const kTeanglann = L"https://www.teanglann.ie";
// This and kAkanZuluSite have no scheme, because a language prefix may have to go between the
// scheme and the domain.
const wchar_t* const kWikipediaDomain = L"wikipedia.org";
const wchar_t* const kEnglishDictionary = L"https://www.dictionary.com";
const wchar_t* const kAkanZuluSite = L"kasahorow.org";
const wchar_t* const kMagicSearch = L"https://www.magicsearch.org";
const char* const kPublicAIHost = "api.openai.com";

/// "https://host" without its scheme, as captions show it.
std::wstring Host(const std::wstring& base)
{
    // The 2 skips the slashes themselves; a text without "//" comes back whole.
    const size_t slash = base.find(L"//");
    return slash == std::wstring::npos ? base : base.substr(slash + 2);
}

// The order here is the order of the MagicSearch submenu, and the names go into its addresses, so
// respelling one changes both label and link. Commas alone part the names: a space belongs to the
// name, as in "western panjabi", and is left to the URL escaping. zTextCommandLanguageCodes finds
// a code only under the same spelling.
const wchar_t* const kLanguageList =
    L"afrikaans,albanian,ancient_greek,arabic,armenian,azerbaijani,basque,belarusian,bengali,bosnian,bulgarian,"
    L"burmese,cambodian,cantonese,catalan,cebuano,cherokee,chinese,croatian,czech,danish,dutch,english,esperanto,"
    L"estonian,faroese,farsi,filipino,finnish,french,galician,georgian,german,greek,gujarati,hebrew,hindi,hungarian,"
    L"icelandic,indonesian,irish,italian,japanese,javanese,korean,kurdish,kyrgyz,lao,latin,latvian,lithuanian,"
    L"luxembourgish,macedonian,malagasy,malay,malayalam,maltese,maori,marathi,mongolian,nahuatl,nepali,norwegian,"
    L"pakistani,pashto,persian,polish,portuguese,punjabi,romanian,russian,sanskrit,serbian,serbo-croatian,slovak,"
    L"slovene,slovenian,spanish,swahili,swedish,tagalog,tamil,telugu,thai,tibetan,tigrinya,turkish,ukrainian,urdu,"
    L"vietnamese,welsh,western panjabi,yiddish";

// Short codes that get the extra Glosbe row near the end of zMakeWebsiteSubmenu; a code missing
// here gets no such row.
const wchar_t* const kGlosbeCodes[] = {
    L"en",  L"nso", L"af",  L"sq",  L"xno", L"ar",  L"an",  L"hy",  L"ast", L"az",  L"bn",  L"eu",  L"bar",
    L"be",  L"bs",  L"br",  L"bg",  L"my",  L"ca",  L"zh",  L"crh", L"hr",  L"cs",  L"da",  L"nl",  L"eo",
    L"et",  L"fo",  L"fil", L"fi",  L"fr",  L"gl",  L"oun", L"nmn", L"alu", L"kud", L"hnh", L"gnk", L"xeg",
    L"gwj", L"xam", L"huc", L"apq", L"aou", L"aiw", L"aas", L"kbt", L"abg", L"abf", L"abm", L"mij", L"aau",
    L"abq", L"aba", L"abp", L"abi", L"bsa", L"axb", L"ash", L"ab",  L"aob", L"abo"};

// Compares the whole code, case included, so it needs the short lower-case form: "fr" is found,
// "fr-CA" is not.
bool InGlosbeSet(const std::wstring& code)
{
    return std::any_of(std::begin(kGlosbeCodes), std::end(kGlosbeCodes),
                       [&](const wchar_t* c) { return code == c; });
}

/// The language name with "*" in front when its code is the (non-empty) short code.
std::wstring Marked(const std::wstring& name, const std::wstring& shortCode)
{
    const auto& codes = zTextCommandLanguageCodes();
    const auto it = codes.find(name);
    // Names without a known code are stored with an empty one, so without the test for an empty
    // short code a text of unknown language would star all of them. With "he", "hebrew" becomes
    // "*hebrew" and "greek" stays as it is.
    const bool mark = !shortCode.empty() && it != codes.end() && it->second == shortCode;
    return mark ? L"*" + name : name;
}

/// One site row: when it shows, where it goes and what it says.
struct zsSiteRow
{
    // Tested by Shows against the short code of the term's language.
    enum zeWhen
    {
        ALWAYS,
        HE,
        AR,
        ZH,
        // A term without a language code counts as English here.
        EN_OR_NONE,
        EN_NONE_OR_ZH,
    };
    // The row tables fill these fields by position, so a changed order here must be followed in
    // each table row.
    zeWhen eWhen;
    // Start of the address and, when bHost is set, the source of the host name in the caption.
    const wchar_t* sBase;
    // Template joined to sBase. AddRow gives values for $term and $codes only; $src, $target and
    // $codet would expand to nothing.
    const wchar_t* sPath;
    const wchar_t* sCaptionBefore;  ///< caption text before the host ("" for none)
    bool bHost;                      ///< the host follows
    const wchar_t* sCaptionAfter;   ///< caption text after the host
    bool bTerm;                      ///< the display term ends the caption
};

// Decides by exact comparison, so the code must already be lower-case and without its region: "zh"
// shows the ZH rows, "zh-TW" would not.
bool Shows(zsSiteRow::zeWhen when, const std::wstring& code)
{
    switch (when) {
    case zsSiteRow::ALWAYS:
        return true;
    case zsSiteRow::HE:
        return code == L"he";
    case zsSiteRow::AR:
        return code == L"ar";
    case zsSiteRow::ZH:
        return code == L"zh";
    case zsSiteRow::EN_OR_NONE:
        return code.empty() || code == L"en";
    case zsSiteRow::EN_NONE_OR_ZH:
        return code.empty() || code == L"en" || code == L"zh";
    }
    // Reached only by a value outside the enum. The switch has no default label, so a compiler
    // that checks enum switches can report an enumerator left without a case.
    return false;
}

// Rows 4 to 39 of the submenu, in order (rows 1 to 3 have their own source codes, row 36 its own host).
const zsSiteRow kSiteRows[] = {
    {zsSiteRow::HE, kReversoContext, L"/translation/hebrew-english/$term", L"[he] ", true, L"/translation/hebrew-english/ ", true},
    {zsSiteRow::HE, kReversoDictionary, L"/translation/hebrew-english/$term", L"[he] ", true, L"/translation/hebrew-english/ ", true},
    {zsSiteRow::HE, kBilingual, L"/hebrew-english/$term", L"[he] ", true, L"/hebrew-english/ ", true},
    {zsSiteRow::HE, kMorfix, L"/en/$term", L"[he] ", true, L" he-en", false},
    {zsSiteRow::HE, kGlosbe, L"/he/en/$term", L"[he] ", true, L"", true},
    {zsSiteRow::HE, kForvo, L"/search/$term/he", L"[he] ", true, L" pronunciations ", true},
    {zsSiteRow::HE, kYouGlish, L"/pronounce/$term/hebrew", L"[he] ", true, L" YouTube pronunciation search ", true},
    {zsSiteRow::ALWAYS, kPealim, L"/search/?q=$term", L"[en-he] Pealim English-Hebrew verb conjugations", false, L"", false},
    {zsSiteRow::EN_OR_NONE, kMilog, L"/$term/", L"[en-he] Milog English-Hebrew", false, L"", false},
    {zsSiteRow::EN_OR_NONE, kMDBG, L"/chinese/dictionary?page=worddict&wdrst=0&wdqb=$term", L"[en-zh] MDBG Chinese Dictionary", false, L"", false},
    {zsSiteRow::ALWAYS, kCCCanto, L"/search.php?q=$term", L"[en / zh] CC-Canto Cantonese - English Dictionary", false, L"", false},
    {zsSiteRow::EN_NONE_OR_ZH, kChineseEnglish, L"/chinese/?q=$term", L"[en / zh] ", true, L" Chinese - English Dictionary", false},
    {zsSiteRow::ZH, kForvo, L"/search/$term/zh", L"[zh] ", true, L" pronunciations ", true},
    {zsSiteRow::ZH, kYouGlish, L"/pronounce/$term/chinese", L"[chinese] ", true, L" YouTube pronunciation search ", true},
    {zsSiteRow::ALWAYS, kTermOnline, L"/search?k=$term", L"[zh] TermOnline", false, L"", false},
    {zsSiteRow::AR, kReversoContext, L"/translation/arabic-english/$term", L"[ar] ", true, L"/translation/arabic-english/ ", true},
    {zsSiteRow::AR, kReversoDictionary, L"/translation/arabic-english/$term", L"[ar] ", true, L"/translation/arabic-english/ ", true},
    {zsSiteRow::AR, kBilingual, L"/arabic-english/$term", L"[ar] ", true, L"/arabic-english/ ", true},
    {zsSiteRow::AR, kAlmaany, L"/en/dict/ar-en/$term", L"[ar] Almaany ar-en ", false, L"", true},
    {zsSiteRow::AR, kGlosbe, L"/ar/en/$term", L"[ar] ", true, L"", true},
    {zsSiteRow::AR, kSensagent, L"/$term/en-ar/", L"[ar] ", true, L"", false},
    {zsSiteRow::AR, kWordList, L"/dictionary.php?l1=English&l2=Arabic&word=$term", L"[ar] ", true, L"", false},
    {zsSiteRow::AR, kLisaanMasry, L"/online/search.php?language=EN&key=$term&action=s", L"[ar] lisaan masry", false, L"", false},
    {zsSiteRow::AR, kEnglishBilingual, L"/dictionary/arabic-english/$term", L"[ar] ", true, L"", false},
    {zsSiteRow::AR, kForvo, L"/search/$term/ar", L"[ar] ", true, L" pronunciations ", true},
    {zsSiteRow::AR, kYouGlish, L"/pronounce/$term/arabic", L"[ar] ", true, L" YouTube pronunciation search ", true},
    {zsSiteRow::ALWAYS, kTearma, L"/q/$term", L"[Irish] National Terminology Database for Irish", false, L"", false},
    {zsSiteRow::ALWAYS, kFocloir, L"/en/dictionary/ei/$term", L"[Irish] New English-Irish Dictionary", false, L"", false},
    {zsSiteRow::ALWAYS, kTeanglann, L"/ga/fgb/$term", L"[Irish] Focl\u00f3ir Gaeilge-B\u00e9arla (1977)", false, L"", false},
    {zsSiteRow::ALWAYS, kTeanglann, L"/ga/fb/$term", L"[Irish] An Focl\u00f3ir Beag (1991)", false, L"", false},
    {zsSiteRow::ALWAYS, kTeanglann, L"/ga/eid/$term", L"[Irish] English-Irish Dictionary (1959)", false, L"", false},
};
// Rows 35, 37, 38 and 39: after the Wikipedia rows.
const zsSiteRow kLastRows[] = {
    {zsSiteRow::ALWAYS, kEnglishDictionary, L"/browse/$term?s=t", L"[en] ", true, L"", false},
    {zsSiteRow::ALWAYS, kForvo, L"/search/$term/", L"", true, L" hear words pronounced ", true},
    {zsSiteRow::ALWAYS, kYouGlish, L"/pronounce/$term/", L"", true, L" YouTube pronunciation closed captions search ", true},
};

// Turns one table row into a menu command, or into nothing when the row is for another language.
// The caption is joined from its parts without added spaces, so the table texts carry their own.
// The Hebrew pronunciation row with the term shalom gives: [he] forvo.com pronunciations "shalom".
void AddRow(zcInterface* web, zsCommandNode& menu, const zsSiteRow& row, const std::wstring& term,
            const std::wstring& display, const std::wstring& shortCode)
{
    if (!Shows(row.eWhen, shortCode))
        return;
    std::wstring caption = row.sCaptionBefore;
    if (row.bHost)
        caption += Host(row.sBase);
    caption += row.sCaptionAfter;
    if (row.bTerm)
        caption += display;
    // The address is made from the full term; the shortened display form is for the caption alone.
    zAddGenericWebsiteTextCommand(web, menu, caption, term, std::wstring(row.sBase) + row.sPath, L"", L"", shortCode, L"");
}

// Makes one submenu for each source language and in it one command for each target. The star from
// Marked goes on the submenu label only, while the commands and their addresses use the plain
// name.
zsCommandNode ReversoMenu(zcInterface* web, const wchar_t* label, const wchar_t* base,
                          const std::vector<std::wstring>& sources, const std::vector<std::wstring>& targets,
                          const std::wstring& term, const std::wstring& shortCode)
{
    zsCommandNode menu;
    menu.m_sLabel = label;
    for (const std::wstring& src : sources) {
        // sub is filled completely before the next source is added to menu, so the reference is
        // not used after menu's child list has changed.
        zsCommandNode& sub = menu.AddChild(Marked(src, shortCode));
        for (const std::wstring& target : targets)
            zAddGenericWebsiteTextCommand(web, sub, src + L"-" + target, term,
                                          std::wstring(base) + L"/translation/$src-$target/$term", src, target,
                                          shortCode, L"");
    }
    return menu;
}

// Cuts at each separator and keeps empty pieces: "a,,b" gives "a", "" and "b". An empty text gives
// one empty piece, so the result is not empty. zReadAIPrompts needs the kept pieces, as a blank
// field would otherwise shift the ones after it.
std::vector<std::wstring> Split(const std::wstring& text, wchar_t sep)
{
    std::vector<std::wstring> out;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(sep, from);
        out.push_back(text.substr(from, at == std::wstring::npos ? std::wstring::npos : at - from));
        if (at == std::wstring::npos)
            return out;
        from = at + 1;
    }
}

// Reads g_sDataPath at each call, so that path has to be set before a menu with icons is built.
std::wstring MenuIcon(const wchar_t* folder, const wchar_t* file)
{
    return zPathCombineW(zPathCombineW(g_sDataPath, folder), file);
}

// Makes a node that calls one method with the term as its single argument. The interface is looked
// up by name while the menu is built, not when the command is chosen. iconFolder is used only
// together with icon, so pass both or neither.
zsCommandNode Command(const std::wstring& label, const char* iface, const char* method, const std::wstring& term,
                      const wchar_t* iconFolder = nullptr, const wchar_t* icon = nullptr,
                      const wchar_t* description = nullptr)
{
    zsCommandNode node(label, zcInterfaceRegistry::FindNamedInterface(iface), method, {term});
    if (icon)
        node.SetIcon(MenuIcon(iconFolder, icon));
    if (description)
        node.SetDescription(description);
    return node;
}

/// A menu text without its mnemonic marks and accelerator ("&Character helper\tCtrl+K").
std::wstring StripMenuCodes(const std::wstring& text)
{
    // The scan ends at the tab that starts the accelerator. A doubled "&" stands for a real one
    // and leaves one; a single "&" is dropped and the letter after it kept, so "Cut && &Paste"
    // gives "Cut & Paste".
    std::wstring out;
    for (size_t i = 0; i < text.size() && text[i] != L'\t'; ++i) {
        if (text[i] == L'&') {
            // ++i steps onto the second mark, so the loop does not take it for the start of a new
            // one.
            if (i + 1 < text.size() && text[i + 1] == L'&')
                out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

// Adds three menus for each model of each server: the built-in prompts, the same prompts asking
// for XML, and the user's own prompts. A server with five models thus gives fifteen menus. The
// custom menu is added even when custom is empty, and then has no children.
void AddAIMenus(std::vector<zsCommandNode>& out, const std::wstring& term, const std::vector<zsAIServer>& servers,
                const std::vector<zsAIPrompt>& custom)
{
    zcInterface* ai = zcInterfaceRegistry::FindNamedInterface("OpenAI");
    for (const zsAIServer& server : servers) {
        const std::wstring name = zFromUTF8(server.sName);
        for (const std::string& model8 : server.asModels) {
            const std::wstring model = zFromUTF8(model8);
            const std::wstring head = name + L" " + model;
            // The eight arguments go by position: term, template, prompt name, format, server
            // name, request address, base address, model. The template is passed with $term$ still
            // in it, next to the term itself; nothing is filled in here. The model also ends the
            // method name, after "DoQuery.".
            auto item = [&](const zsAIPrompt& prompt, const std::wstring& format) {
                return zsCommandNode(head + L" query: " + prompt.sName, ai, "DoQuery." + model8,
                                     {term, prompt.sTemplate, prompt.sName, format, name, zFromUTF8(server.sURL),
                                      zFromUTF8(server.sBaseURL), model});
            };
            zsCommandNode plain, xml, user;
            plain.m_sLabel = head + L" Query";
            // Uses plain's label, so it has to come after that label is set and before plain is
            // moved into out.
            xml.m_sLabel = plain.m_sLabel + L" (Return XML)";
            user.m_sLabel = head + L" Custom User Prompts";
            for (const zsAIPrompt& prompt : zBuiltInAIPrompts()) {
                plain.AddChildCopy(item(prompt, L""));
                xml.AddChildCopy(item(prompt, L"XML"));
            }
            for (const zsAIPrompt& prompt : custom) {
                // The menu above already names the server and model, so the label from item is
                // replaced by a shorter one. A prompt with a format shows it, for example "[return
                // XML]".
                zsCommandNode node = item(prompt, prompt.sFormat);
                node.m_sLabel = prompt.sFormat.empty() ? L"Custom query: " + prompt.sName
                                                       : L"Custom query: [return " + prompt.sFormat + L"] " + prompt.sName;
                user.AddChildCopy(node);
            }
            out.push_back(std::move(plain));
            out.push_back(std::move(xml));
            out.push_back(std::move(user));
        }
    }
}

} // namespace

// Lower-cases the code and keeps what stands before the first hyphen, so "zh-TW" becomes "zh".
// Shows, Marked and InGlosbeSet compare against this form.
std::wstring zTextCommandShortCode(const std::wstring& code)
{
    return zStrBeforeFirst(zStrToLower(code), L"-");
}

// Cuts a term of more than 24 characters to 24 plus "..." and puts it in quotes, so the result has
// at most 29 characters. The "&" signs are removed because a menu would read them as mnemonic
// marks. That happens after the cut, so a long term with such signs shows fewer than 24 of its
// characters.
std::wstring zTextCommandDisplayTerm(const std::wstring& term)
{
    std::wstring shown = term.size() > 24 ? term.substr(0, 24) + L"..." : term;
    shown.erase(std::remove(shown.begin(), shown.end(), L'&'), shown.end());
    return L"\"" + shown + L"\"";
}

// Walks the template once from left to right and replaces each known $-name with its escaped
// value. Values go straight to the output and are not scanned again, so a "$src" inside the term
// is not expanded. With codes "fr" and term "eau", "/$codes/en/$term" gives "/fr/en/eau". An empty
// value just removes the name.
std::wstring zExpandWebAddressTemplate(const std::wstring& tmpl, const std::wstring& src, const std::wstring& target,
                                       const std::wstring& term, const std::wstring& codes,
                                       const std::wstring& codet)
{
    // The slots point at the caller's strings, which outlive this call. No name here is the
    // beginning of another; adding one that is would make the order of this list matter, since the
    // first match wins.
    const std::pair<const wchar_t*, const std::wstring*> slots[] = {
        {L"$src", &src}, {L"$target", &target}, {L"$term", &term}, {L"$codes", &codes}, {L"$codet", &codet}};
    std::wstring out;
    size_t i = 0;
    while (i < tmpl.size()) {
        bool replaced = false;
        if (tmpl[i] == L'$') {
            for (const auto& [name, value] : slots) {
                const std::wstring_view n(name);
                // Near the end of the template compare sees fewer characters than the name has, so
                // a cut-off name does not match and is copied as it is.
                if (tmpl.compare(i, n.size(), n) == 0) {
                    // Only the values are escaped; the fixed text of a template must already be
                    // fit for an address.
                    out += zFromUTF8(zURLEscape(*value));
                    i += n.size();
                    replaced = true;
                    break;
                }
            }
        }
        // Ordinary characters, and a "$" that starts no known name, pass through unchanged.
        if (!replaced)
            out += tmpl[i++];
    }
    return out;
}

// Adds a command whose one argument is the finished address. The template is expanded here and not
// when the command is chosen, so the term and the codes need not be kept for later.
void zAddGenericWebsiteTextCommand(zcInterface* target, zsCommandNode& parent, const std::wstring& label,
                                   const std::wstring& term, const std::wstring& tmpl, const std::wstring& src,
                                   const std::wstring& targetLang, const std::wstring& codes,
                                   const std::wstring& codet)
{
    parent.AddChildCopy(zsCommandNode(label, target, "generic_website",
                                      {zExpandWebAddressTemplate(tmpl, src, targetLang, term, codes, codet)}));
}

// The list is split once, on the first call. The reference is to a static object, so callers may
// keep it.
const std::vector<std::wstring>& zTextCommandLanguageNames()
{
    static const std::vector<std::wstring> names = Split(kLanguageList, L',');
    return names;
}

// Maps each listed name to its short code, or to an empty text where none is given, as for
// "greek". All names are entered empty first and the known ones then overwritten, so a listed name
// is found either way and an empty code means unknown.
const std::map<std::wstring, std::wstring>& zTextCommandLanguageCodes()
{
    static const std::map<std::wstring, std::wstring> codes = [] {
        std::map<std::wstring, std::wstring> m;
        for (const std::wstring& name : zTextCommandLanguageNames())
            m[name] = L"";
        const std::pair<const wchar_t*, const wchar_t*> known[] = {
            {L"afrikaans", L"af"}, {L"arabic", L"ar"},     {L"chinese", L"zh"},   {L"dutch", L"nl"},
            {L"english", L"en"},   {L"french", L"fr"},     {L"german", L"de"},    {L"hebrew", L"he"},
            {L"italian", L"it"},   {L"japanese", L"ja"},   {L"korean", L"ko"},    {L"polish", L"pl"},
            {L"portuguese", L"pt"}, {L"romanian", L"rmm"}, {L"russian", L"ru"},   {L"spanish", L"es"},
            {L"turkish", L"tr"},   {L"yiddish", L"yi"}};
        for (const auto& [name, code] : known)
            m[name] = code;
        return m;
    }();
    return codes;
}

// Builds the submenu of sites: translators first, then rows chosen by language, Wikipedia, the
// general rows and the nested menus. The code may carry a region; it is shortened once at the top,
// and only the short form is used from there on. Captions take the display form of the term and
// addresses the full one.
zsCommandNode zMakeWebsiteSubmenu(zcInterface* web, const std::wstring& term, const std::wstring& code)
{
    const std::wstring shortCode = zTextCommandShortCode(code);
    const std::wstring display = zTextCommandDisplayTerm(term);
    zsCommandNode menu;
    menu.m_sLabel = L"MORE SEARCHES: " + display;
    // Without a language code the source becomes "auto". $codet is given as empty, so the address
    // names no target language.
    zAddGenericWebsiteTextCommand(web, menu, L"Google Translate: " + display, term,
                                  std::wstring(kGoogleTranslate) + L"/?sl=$codes&tl=$codet&text=$term&op=translate",
                                  L"", L"", shortCode.empty() ? L"auto" : shortCode, L"");
    // Here an unknown language leaves the source empty instead of naming "auto".
    zAddGenericWebsiteTextCommand(web, menu, L"Bing Translate: " + display, term,
                                  std::wstring(kBing) + L"/translator/?from=$codes&to=$codet&text=$term", L"", L"",
                                  shortCode, L"");
    zAddGenericWebsiteTextCommand(web, menu, L"EuroTermBank search: " + display, term,
                                  std::wstring(kEuroTermBank) + L"/search/$term", L"", L"", shortCode, L"");
    for (const zsSiteRow& row : kSiteRows)
        AddRow(web, menu, row, term, display, shortCode);
    zAddGenericWebsiteTextCommand(web, menu, L"[en] Wikipedia", term,
                                  std::wstring(L"https://en.") + kWikipediaDomain + L"/wiki/$term", L"", L"", shortCode,
                                  L"");
    // The short code names the host only when it is a plain language code (letters alone).
    const bool hostCode = !shortCode.empty() && std::all_of(shortCode.begin(), shortCode.end(),
                                                            [](wchar_t c) { return c >= L'a' && c <= L'z'; });
    // "en" already has its row above. The code is joined into the template as it stands, outside
    // the slots and their escaping, so hostCode has to hold before it may become part of the host
    // name.
    if (hostCode && shortCode != L"en")
        zAddGenericWebsiteTextCommand(web, menu, L"[" + shortCode + L"] Wikipedia", term,
                                      L"https://" + shortCode + L"." + kWikipediaDomain + L"/wiki/$term", L"", L"",
                                      shortCode, L"");
    for (const zsSiteRow& row : kLastRows)
        AddRow(web, menu, row, term, display, shortCode);
    // Unlike in the Wikipedia host, the code reaches this path through $codes and is therefore
    // escaped.
    if (!shortCode.empty() && InGlosbeSet(shortCode))
        zAddGenericWebsiteTextCommand(web, menu, L"[" + shortCode + L"] " + Host(kGlosbe) + display, term,
                                      std::wstring(kGlosbe) + L"/$codes/en/$term", L"", L"", shortCode, L"");

    // akan refers to a child of menu. Its four rows are added before menu gets another child, so
    // the reference is not used after that list has changed.
    zsCommandNode& akan = menu.AddChild(kAkanZuluSite);
    const std::wstring english = L"https://" + std::wstring(kAkanZuluSite);
    // From Akan or isiZulu the language is a prefix of the host and the path ends in "en"; from
    // English the host has no prefix and the path ends in the target's code.
    const std::pair<const wchar_t*, std::wstring> akanRows[] = {
        {L"[ak] Akan - English", L"https://ak." + std::wstring(kAkanZuluSite) + L"/app/d/$term/en"},
        {L"[ak] English - Akan", english + L"/app/d/$term/ak"},
        {L"[zu] isiZulu - English", L"https://zu." + std::wstring(kAkanZuluSite) + L"/app/d/$term/en"},
        {L"[zu] English - isiZulu", english + L"/app/d/$term/zu"},
    };
    for (const auto& [caption, address] : akanRows)
        zAddGenericWebsiteTextCommand(web, akan, caption, term, address, L"", L"", shortCode, L"");

    // 15 sources with 9 targets each make 135 commands, so one more source adds nine addresses to
    // build each time the menu is made.
    menu.AddChildCopy(ReversoMenu(web, L"ReversoContext search", kReversoContext,
                                  {L"arabic", L"german", L"english", L"spanish", L"french", L"hebrew", L"italian",
                                   L"japanese", L"dutch", L"polish", L"portuguese", L"romanian", L"russian",
                                   L"turkish", L"chinese"},
                                  {L"arabic", L"german", L"english", L"spanish", L"french", L"hebrew", L"italian",
                                   L"portuguese", L"russian"},
                                  term, shortCode));
    // This site has its own lists: 16 sources with 5 targets each make 80 commands.
    menu.AddChildCopy(ReversoMenu(web, L"ReversoDictionary search", kReversoDictionary,
                                  {L"korean", L"arabic", L"german", L"english", L"spanish", L"french", L"hebrew",
                                   L"italian", L"japanese", L"dutch", L"polish", L"portuguese", L"romanian",
                                   L"russian", L"turkish", L"chinese"},
                                  {L"english", L"spanish", L"french", L"italian", L"russian"}, term, shortCode));
    zsCommandNode& magic = menu.AddChild(L"MagicSearch");
    // Pairs each listed language with English, English itself included. The star is put on the
    // label only, and the address takes the plain name.
    for (const std::wstring& src : zTextCommandLanguageNames())
        zAddGenericWebsiteTextCommand(web, magic, Marked(src, shortCode) + L"-english", term,
                                      std::wstring(kMagicSearch) + L"/$src-$target/$term/single", src, L"english",
                                      shortCode, L"");
    return menu;
}

namespace
{
/// The path a server of the kind serves requests on: ollama's generate endpoint (its body then
/// takes the generate form, zMakeAIRequest), LM Studio's chat completions under "/v1", and
/// "/chat/completions" for any other kind (LiteLLM and the like).
std::string AIPathOfKind(std::string kind)
{
    // Makes the comparison ignore case, so "LMStudio" and "lmstudio" are one kind. The cast to
    // unsigned char is needed because tolower is undefined for a negative char.
    for (char& c : kind)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (kind == "ollama")
        return "/api/generate";
    if (kind == "lmstudio")
        return "/v1/chat/completions";
    return "/chat/completions";
}
} // namespace

// Takes a plain line as a server name and an "API=" line as the kind of the server before it;
// blank lines and lines starting with "#" are skipped. The result begins with the OpenAI entry
// even when lines is empty and then follows the order of the lines. A name listed twice comes out
// twice, both times with the same values.
std::vector<zsAIServer> zReadAIServers(const std::vector<std::string>& lines)
{
    struct zsValues
    {
        std::string sAPI, sBaseURL, sURL;
    };
    // Keeps the order and the repeats, which the map beside it would lose.
    std::vector<std::string> names{"OpenAI"};
    std::map<std::string, zsValues> values;
    std::string current;
    // Taken as a copy because the carriage return of a Windows line end is cut off below.
    for (std::string line : lines) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // Belongs to the server line read last and replaces what its port gave. A server box:4000
        // followed by "API=LiteLLM" gets the request path "/chat/completions". Before the first
        // server line current is empty, and as that name is not in names, such a line yields no
        // server.
        if (line.rfind("API=", 0) == 0) {
            zsValues& v = values[current];
            v.sAPI = line.substr(4);
            v.sBaseURL = "http://" + current + "/";
            v.sURL = "http://" + current + AIPathOfKind(v.sAPI);
            continue;
        }
        current = line;
        names.push_back(line);
        zsValues& v = values[line];
        // Two ports settle the kind without an "API=" line: 1234 for LM Studio and 11434 for
        // ollama. A server on another port has no addresses until an "API=" line gives its kind.
        if (line.find(":1234") != std::string::npos)
            v = {"LMStudio", "http://" + line + "/", "http://" + line + "/v1/chat/completions"};
        else if (line.find(":11434") != std::string::npos)
            v = {"ollama", "http://" + line + "/", "http://" + line + "/api/generate"};
    }
    // Set after the loop, so a settings line named OpenAI cannot change these two addresses.
    values["OpenAI"].sURL = std::string("https://") + kPublicAIHost + "/v1/engines/";
    values["OpenAI"].sBaseURL = std::string("https://") + kPublicAIHost + "/";
    std::vector<zsAIServer> out;
    for (const std::string& name : names) {
        const zsValues& v = values[name];
        zsAIServer server{name, v.sAPI, v.sBaseURL, v.sURL, {}};
        // The port is asked before the kind, so a server on 11434 lists the model "ollama" even
        // when an "API=" line gave it another kind. A server on another port uses its kind as the
        // model name, which is empty when no "API=" line followed it.
        if (name == "OpenAI")
            server.asModels = {"GPT", "ChatGPT", "GPT4", "GPT4-32k", "GPT4-128k"};
        else if (name.find(":11434") != std::string::npos)
            server.asModels = {"ollama"};
        else if (name.find(":1234") != std::string::npos)
            server.asModels = {"LMStudio"};
        else
            server.asModels = {v.sAPI};
        out.push_back(std::move(server));
    }
    return out;
}

// Reads tab-separated prompts: label, question text and, if present, a return format. A line with
// fewer than two fields is skipped and fields after the third are ignored. A missing format
// becomes an empty text, which AddAIMenus shows as a prompt without one.
std::vector<zsAIPrompt> zReadAIPrompts(const std::vector<std::wstring>& lines)
{
    std::vector<zsAIPrompt> out;
    for (std::wstring line : lines) {
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        if (line.empty() || line[0] == L'#')
            continue;
        const std::vector<std::wstring> fields = Split(line, L'\t');
        if (fields.size() < 2)
            continue;
        out.push_back({fields[0], fields[1], fields.size() > 2 ? fields[2] : std::wstring()});
    }
    return out;
}

// The built-in prompts go through the same parser as the user's, once, on the first call. Each
// entry therefore needs its tab, as one without it would be dropped without notice. A third field
// would have no effect, since AddAIMenus passes its own format for these prompts.
const std::vector<zsAIPrompt>& zBuiltInAIPrompts()
{
    static const std::vector<zsAIPrompt> prompts = zReadAIPrompts({
        L"Explain\tExplain: $term$",
        L"Check grammar of\tCheck grammar of: $term$",
        L"Proofread\tProofread: $term$",
        L"Check and correct grammar of\tCheck and correct grammar of: $term$",
        L"Guess the language of\tGuess the language of: $term$",
        L"List all senses of\tList all senses (meanings) of the word: '$term$'",
        L"List all homonyms of\tList all homonyms (along with part of speech) for: '$term$'",
        L"List synonyms of\tList synonyms of: '$term$'",
        L"List antonyms of\tList antonyms of: '$term$'",
        L"List collocations of\tList all collocations of '$term$'",
        L"List figurative collocations of\tList all figurative collocations of '$term$'",
        L"List non-literal collocations of\tList all non-literal collocations of '$term$'",
        L"List idioms for\tList all idioms for '$term$'",
        L"List `proverbs for\tList all proverbs for '$term$'",
        L"Create sample dictionary entry\tCreate a long, detailed sample dictionary entry for the word '$term$'",
        L"Create sample humorous dictionary entry\tCreate a long, detailed sample humorous dictionary entry for the "
        L"word '$term$'",
        L"Write long sample dictionary entry\tWrite a long, detailed sample dictionary entry for the word '$term$'",
        L"Write long sample humorous dictionary entry\tWrite a long, detailed sample humorous dictionary entry for "
        L"the word '$term$'",
        L"Write short sample dictionary entry\tWrite a short sample dictionary entry for the word '$term$'",
        L"Write short sample humorous dictionary entry\tWrite a short sample humorous dictionary entry for the word "
        L"'$term$'",
        L"Sample usage examples\tGive a few sample dictionary usage examples for: '$term$'",
        L"Sample definitions\tGive a few sample dictionary definitions for: '$term$'",
    });
    return prompts;
}

// Puts the menu together for the given program. The editor and the corpus program have their own
// search and insert commands, the reader goes without the character row, and the web, AI, site and
// copy commands are added for each program. The settings come in as raw lines, so the caller
// decides where they are read from. An empty term leaves nodes as it was.
void zGenerateTextCommandsFor(zeHtmlProgram program, std::vector<zsCommandNode>& nodes, const std::wstring& term,
                              const std::wstring& code, const std::vector<std::string>& servers,
                              const std::vector<std::wstring>& customPrompts)
{
    if (term.empty())
        return;
    const wchar_t* const menu = L"Images/Menu";
    const wchar_t* const tools = L"Images";
    // Collected apart and appended at the end, so nodes the caller already has stay in front.
    std::vector<zsCommandNode> out;
    if (program == zHTMLPROGRAM_EDITOR) {
        out.push_back(Command(L"Multi-Document Smart Search", "TmpWasFrm", "mdm/search", term, menu,
                              L"MultiDocument.png", L"Search in the Multi-Document Smart-Search tool"));
        out.push_back(Command(L"F6 Corpus Search", "TmpWasFrm", "search_f6", term, tools, L"F6.png",
                              L"Search in the integrated Corpus (F6) tool"));
        out.push_back(Command(L"F3 Search", "TmpWasFrm", "search_f3", term, tools, L"F3.png",
                              L"Search in your open document using the 'Search (F3)' tool"));
        out.push_back(Command(L"Search in zdCorpus [linked mode][beta]", "TmpWasFrm", "linkedmode_corpus/search", term,
                              tools, L"F6.png", L"Search for this in a linked-mode zdCorpus, if present"));
    } else if (program == zHTMLPROGRAM_CORPUS) {
        // The ampersands are escaped in the label only; the search gets the term as it is.
        out.push_back(Command(L"Corpus Search: " + zEscapeMenuAmpersands(term), "TmpWasFrm", "corpus_search", term, nullptr, nullptr,
                              L"Launch a corpus search for the given word"));
    }
    // A default-constructed node stands between groups, here and below.
    out.emplace_back();
    if (program != zHTMLPROGRAM_READER) {
        // The label is the translated text of a menu entry; the mnemonic and accelerator in it
        // belong to that entry, so they are stripped here.
        out.push_back(Command(StripMenuCodes(zTranslate("MENU_TOOLS_CHARACTER")), "TmpWasFrm", "character_info", term,
                              menu, L"Character.png", L"View in the Character Information Tool"));
        out.emplace_back();
    }
    const std::pair<const wchar_t*, const char*> searches[] = {
        {L"Web Search [DuckDuckGo]", "duckduckgo"}, {L"Web Search [Bing]", "bing"},
        {L"Web Search [Google]", "google"},         {L"Web Image Search [Bing]", "bing_images"},
        {L"Web Image Search [Google]", "google_images"}};
    // The second text of a pair is the method called on "websearch", so it has to be a name that
    // interface knows.
    for (const auto& [label, engine] : searches)
        out.push_back(Command(label, "websearch", engine, term));
    out.push_back(Command(L"OpenAI Integration Settings", "OpenAI", "Settings", term));
    // Both lists of settings lines are parsed anew for each menu.
    AddAIMenus(out, term, zReadAIServers(servers), zReadAIPrompts(customPrompts));
    out.push_back(zMakeWebsiteSubmenu(zcInterfaceRegistry::FindNamedInterface("websearch"), term, code));
    out.emplace_back();
    if (program == zHTMLPROGRAM_EDITOR || program == zHTMLPROGRAM_CORPUS) {
        out.push_back(Command(L"Insert into Word (if open)", "TmpWasFrm", "word/inserttext", term, menu,
                              L"MicrosoftWord.png",
                              L"Insert text into current Word document, if you have a Word document open"));
        out.push_back(Command(L"Insert into Excel (if open)", "TmpWasFrm", "excel/inserttext", term, menu,
                              L"Excel.png", L"Insert text into current Excel cell, if you have an Excel document open"));
    }
    if (program == zHTMLPROGRAM_EDITOR) {
        out.push_back(Command(L"Insert as new entry", "TmpWasFrm", "section/new_entry", term, menu, L"Add.png",
                              L"Insert as new entry in your own document, if you have a document open"));
        out.emplace_back();
    } else if (program == zHTMLPROGRAM_CORPUS) {
        // Two commands that differ only in label and second argument, where "true" goes with the
        // label without a dialog box. Command passes the term alone, so these nodes are built by
        // hand.
        for (const auto& [label, noDialog] :
             {std::pair<const wchar_t*, const wchar_t*>{
                  L"Insert as new entry in zdTerm/Zedra/zdDatabase (no dialog box) [linked mode][beta]", L"true"},
              {L"Insert as new entry in zdTerm/Zedra/zdDatabase (with dialog box) [linked mode][beta]", L"false"}}) {
            zsCommandNode node(label, zcInterfaceRegistry::FindNamedInterface("TmpWasFrm"), "linkedmode/new_entry",
                               {term, noDialog});
            node.SetIcon(MenuIcon(menu, L"Add.png"));
            node.SetDescription(L"Insert as new entry in a linked Zedra or zdTerm or zdDatabase");
            out.push_back(std::move(node));
        }
        out.emplace_back();
    }
    zsCommandNode copy(zcInterfaceRegistry::FindNamedInterface("Clipboard"), "Copy", L"Copy to clipboard");
    // The term goes into m_aVariantArgs with this flag set, unlike in the nodes above, which carry
    // their arguments as a list of strings. Keep the flag and the value together.
    copy.m_bVariantCall = true;
    copy.m_aVariantArgs.emplace_back(term);
    copy.SetIcon(MenuIcon(menu, L"Clipboard.png"));
    copy.SetDescription(L"Copy text to the system clipboard");
    out.push_back(std::move(copy));
    for (zsCommandNode& node : out)
        nodes.push_back(std::move(node));
}

// Fetches the AI settings and the current program, then leaves the building to
// zGenerateTextCommandsFor, which takes them as arguments. An empty term is turned away first, so
// the settings are not read for nothing.
void zGenerateTextCommands(std::vector<zsCommandNode>& nodes, const std::wstring& term, const std::wstring& code)
{
    if (term.empty())
        return;
    std::vector<std::string> servers;
    std::vector<std::wstring> prompts;
    zGetAI_Servers(servers);
    zGetOpenAI_CustomPrompts(prompts);
    zGenerateTextCommandsFor(zGetHtmlProgram(), nodes, term, code, servers, prompts);
}

// Cuts a title of more than 64 characters to 61 plus "...". The text before the term takes 34
// characters and the closing quote one, so a term of up to 29 characters fits whole; a longer one
// keeps its first 27 and loses the closing quote.
std::wstring zTextCommandMenuTitle(const std::wstring& term, const std::wstring& code)
{
    std::wstring title = L"Search / AI / Text Commands for: \"" + term + L"\"";
    if (title.size() > 64)
        title = title.substr(0, 61) + L"...";
    // Added after the cut, so the code shows in full, and the title may then be longer than 64
    // characters.
    if (!code.empty())
        title += L" [" + code + L"]";
    return title;
}

// Climbs from the node to its ancestors and returns the first non-empty language found, so the
// nearest setting wins. On the same node "xml:lang" goes before "lang". An empty value counts as
// not set and the search goes on. The result is empty when nothing is found or node is null.
std::wstring zGetInheritedXMLLang(const zcNode* node)
{
    for (const zcNode* n = node; n; n = n->GetParent()) {
        for (const wchar_t* name : {L"xml:lang", L"lang"}) {
            // The cast lets this getter be called through a const pointer; the value is only read
            // here.
            const wchar_t* value = const_cast<zcNode*>(n)->GetAttributeSByName(name);
            if (value && *value)
                return value;
        }
    }
    return std::wstring();
}

// Appends the displayed attribute values of the node as terms, each with the node's own or
// inherited language at the same index in codes. The two vectors must have equal length on entry,
// or the pairs no longer line up. One call adds at most eight terms, however many the caller
// already had.
void zCollectTextCommandTermsFromAttributes(const zcNode* node, std::vector<std::wstring>& terms,
                                            std::vector<std::wstring>& codes)
{
    if (!node)
        return;
    const std::wstring lang = zGetInheritedXMLLang(node);
    int added = 0;
    // added counts only the terms appended, so skipped attributes do not use up the limit of
    // eight.
    for (unsigned i = 0; i < node->GetNumAttributes() && added < 8; ++i) {
        const zcAttribute* attr = node->GetAttributeDescriptor(i);
        if (!attr || attr->GetType() == ATTR_LUASCRIPT)
            continue;
        // Leaves out attributes whose default type is a number, a media file or user data. The
        // continue belongs to the for loop, not to the switch, so it goes on to the next
        // attribute.
        switch (attr->GetDefaultType()) {
        case ATTRDEF_AUTONUMBER:
        case ATTRDEF_SOUNDFILE:
        case ATTRDEF_IMAGEFILE:
        case ATTRDEF_VIDEOFILE:
        case ATTRDEF_USERCREATED:
        case ATTRDEF_USERCHANGED:
            continue;
        default:
            break;
        }
        const std::wstring value = node->GetAttributeDisplayAsStringByIndex(i);
        // Looks through the whole vector, so a value the caller put there before is not added
        // again either; the first occurrence keeps its language code.
        if (value.empty() || std::find(terms.begin(), terms.end(), value) != terms.end())
            continue;
        // Both vectors grow in the same step, which keeps term and code at one index.
        terms.push_back(value);
        codes.push_back(lang);
        ++added;
    }
}
