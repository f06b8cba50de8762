/*
 * Checks the menu tree offered for a selected term: top-level commands for three programs, the
 * submenu of web searches, the AI query menus and the menu title. The generators only build
 * zsCommandNode trees, so the tests look at labels, method names and arguments and run no command.
 * Small helpers search such a tree or flatten it. Two concerns run through the tests: labels may
 * shorten a term or alter its ampersands, while the arguments and addresses must carry the term in
 * full. Most addresses are compared as text; one test hands them to Python's URL parser.
 */
#include "Shared/textcommands/textcommands.h"

#include "Shared/localisation/translate.h"
#include "quendle/text/utf.h"
#include "tests/platform/envguard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>

namespace {

/// The child labelled `label`, or null.
const zsCommandNode* Child(const zsCommandNode& node, const std::wstring& label)
{
    // The result points into the node's own children, so callers keep the menu in a variable while
    // they use it. Deeper levels are not searched, and the first match wins.
    for (const zsCommandNode& c : node.m_aChildren)
        if (c.m_sLabel == label)
            return &c;
    return nullptr;
}
// Searches the given level only and returns a pointer into the vector, which must outlive it.
const zsCommandNode* Find(const std::vector<zsCommandNode>& nodes, const std::function<bool(const zsCommandNode&)>& pred)
{
    for (const zsCommandNode& n : nodes)
        if (pred(n))
            return &n;
    return nullptr;
}
std::vector<std::wstring> Labels(const zsCommandNode& node)
{
    std::vector<std::wstring> out;
    for (const zsCommandNode& c : node.m_aChildren)
        out.push_back(c.m_sLabel);
    return out;
}
bool HasLabelStarting(const zsCommandNode& menu, const std::wstring& start)
{
    // rfind with position 0 can match only at the start, so this is a prefix test. Labels are
    // matched this way because their ends may vary, for instance with the term.
    return std::any_of(menu.m_aChildren.begin(), menu.m_aChildren.end(),
                       [&](const zsCommandNode& c) { return c.m_sLabel.rfind(start, 0) == 0; });
}
/// Every address of a submenu tree, depth first.
void Addresses(const zsCommandNode& node, std::vector<std::wstring>& out)
{
    // at() throws if a website node has no argument, so such a node fails the test instead of
    // reading past the end.
    if (node.m_sMethod == "generic_website")
        out.push_back(node.m_asArgs.at(0));
    for (const zsCommandNode& c : node.m_aChildren)
        Addresses(c, out);
}
// Builds the catalogue in a new vector. By default there are no configured servers and no custom
// prompts, so a test states just the inputs it is about.
std::vector<zsCommandNode> Catalogue(zeHtmlProgram program, const std::wstring& term, const std::wstring& code = L"",
                                     const std::vector<std::string>& servers = {},
                                     const std::vector<std::wstring>& prompts = {})
{
    std::vector<zsCommandNode> nodes;
    zGenerateTextCommandsFor(program, nodes, term, code, servers, prompts);
    return nodes;
}

} // namespace

TEST(TextCommandTerms, ShortCodeAndDisplayTerm)
{
    // The code is cut at the hyphen and put in lower case; an empty one stays empty.
    EXPECT_EQ(zTextCommandShortCode(L"en-GB"), L"en");
    EXPECT_EQ(zTextCommandShortCode(L"HE"), L"he");
    EXPECT_EQ(zTextCommandShortCode(L""), L"");
    EXPECT_EQ(zTextCommandDisplayTerm(L"AT&T"), L"\"ATT\"");
    const std::wstring thirty = L"abcdefghijklmnopqrstuvwxyz0123";
    // 24 characters are kept and three dots added. A term of exactly 24 characters, as in the next
    // check, stays whole.
    EXPECT_EQ(zTextCommandDisplayTerm(thirty), L"\"abcdefghijklmnopqrstuvwx...\"");
    EXPECT_EQ(zTextCommandDisplayTerm(thirty.substr(0, 24)), L"\"" + thirty.substr(0, 24) + L"\"");
}

// The examples show which argument fills which placeholder: the second $src, the fourth $term, the
// fifth $codes and the sixth $codet.
TEST(TextCommandTemplates, OnePassAndEncoded)
{
    // A term holding placeholders keeps them: the expansion never reads a value again.
    EXPECT_EQ(zExpandWebAddressTemplate(L"https://h/$src/$term?c=$codes", L"greek", L"", L"a$codes$src", L"el", L""),
              L"https://h/greek/a%24codes%24src?c=el");
    // Reserved characters and spaces cannot reshape the address.
    EXPECT_EQ(zExpandWebAddressTemplate(L"https://h/q?x=$term", L"", L"", L"AT&T #1?/", L"", L""),
              L"https://h/q?x=AT%26T%20%231%3F%2F");
    // Each of the four Hebrew letters is two bytes in UTF-8, hence eight escapes; the first,
    // U+05E9, becomes %D7%A9.
    EXPECT_EQ(zExpandWebAddressTemplate(L"https://h/$term", L"", L"", L"\u05e9\u05dc\u05d5\u05dd", L"", L""),
              L"https://h/%D7%A9%D7%9C%D7%95%D7%9D");
    // A "$" that starts no placeholder stays.
    EXPECT_EQ(zExpandWebAddressTemplate(L"https://h/$x$codet", L"", L"", L"", L"", L"he"), L"https://h/$xhe");
}

TEST(TextCommandCatalogue, EmptyTermAppendsNothingAndKeepsWhatWasThere)
{
    // The generator appends to the caller's vector. The existing node shows that an empty term
    // leaves the vector alone and that a real term puts its commands after what is there.
    std::vector<zsCommandNode> nodes(1);
    nodes[0].m_sLabel = L"before";
    zGenerateTextCommandsFor(zHTMLPROGRAM_EDITOR, nodes, L"", L"en", {}, {});
    ASSERT_EQ(nodes.size(), 1u);
    zGenerateTextCommandsFor(zHTMLPROGRAM_EDITOR, nodes, L"word", L"en", {}, {});
    ASSERT_GT(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].m_sLabel, L"before");
    EXPECT_EQ(nodes[1].m_sLabel, L"Multi-Document Smart Search");
}

TEST(TextCommandCatalogue, TheThreeProgramsTopLevels)
{
    // Reduces a catalogue to its top-level labels, with "-" for a separator, so that the order of
    // the whole menu can be compared in one step.
    auto top = [](zeHtmlProgram program) {
        std::vector<std::wstring> out;
        for (const zsCommandNode& n : Catalogue(program, L"word")) {
            // The number of AI submenus depends on servers and models, so they are left out.
            // "OpenAI Integration Settings" contains neither text and stays in the list.
            if (n.m_sLabel.find(L" Query") != std::wstring::npos ||
                n.m_sLabel.find(L"Custom User Prompts") != std::wstring::npos)
                continue;  // the AI group, counted elsewhere
            if (n.IsSeparator())
                out.push_back(L"-");
            else
                out.push_back(n.m_sLabel);
        }
        return out;
    };
    // All three programs share this block; they differ in what stands before and after it. A new
    // web search therefore has to be added here once.
    const std::vector<std::wstring> web = {L"Web Search [DuckDuckGo]", L"Web Search [Bing]", L"Web Search [Google]",
                                           L"Web Image Search [Bing]", L"Web Image Search [Google]",
                                           L"OpenAI Integration Settings", L"MORE SEARCHES: \"word\""};
    std::vector<std::wstring> editor = {L"Multi-Document Smart Search", L"F6 Corpus Search", L"F3 Search",
                                        L"Search in zdCorpus [linked mode][beta]", L"-", zTranslate("MENU_TOOLS_CHARACTER"), L"-"};
    editor.insert(editor.end(), web.begin(), web.end());
    editor.insert(editor.end(), {L"-", L"Insert into Word (if open)", L"Insert into Excel (if open)",
                                 L"Insert as new entry", L"-", L"Copy to clipboard"});
    std::vector<std::wstring> reader = {L"-"};
    reader.insert(reader.end(), web.begin(), web.end());
    reader.insert(reader.end(), {L"-", L"Copy to clipboard"});
    std::vector<std::wstring> corpus = {L"Corpus Search: word", L"-", zTranslate("MENU_TOOLS_CHARACTER"), L"-"};
    corpus.insert(corpus.end(), web.begin(), web.end());
    corpus.insert(corpus.end(), {L"-", L"Insert into Word (if open)", L"Insert into Excel (if open)",
                                 L"Insert as new entry in zdTerm/Zedra/zdDatabase (no dialog box) [linked mode][beta]",
                                 L"Insert as new entry in zdTerm/Zedra/zdDatabase (with dialog box) [linked mode][beta]",
                                 L"-", L"Copy to clipboard"});
    EXPECT_EQ(top(zHTMLPROGRAM_EDITOR), editor);
    EXPECT_EQ(top(zHTMLPROGRAM_READER), reader);
    EXPECT_EQ(top(zHTMLPROGRAM_CORPUS), corpus);

    const std::vector<zsCommandNode> nodes = Catalogue(zHTMLPROGRAM_EDITOR, L"word");
    const zsCommandNode* copy = Find(nodes, [](const zsCommandNode& n) { return n.m_sLabel == L"Copy to clipboard"; });
    ASSERT_TRUE(copy);
    // The copy command passes its term as a variant, so the list of text arguments must be empty
    // and the single variant must hold the term.
    EXPECT_TRUE(copy->m_bVariantCall);
    EXPECT_TRUE(copy->m_asArgs.empty());
    ASSERT_EQ(copy->m_aVariantArgs.size(), 1u);
    EXPECT_EQ(copy->m_aVariantArgs[0].GetString(), L"word");
    const std::vector<zsCommandNode> corpusNodes = Catalogue(zHTMLPROGRAM_CORPUS, L"word");
    const zsCommandNode* linked = Find(corpusNodes, [](const zsCommandNode& n) { return n.m_sMethod == "linkedmode/new_entry"; });
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->m_asArgs, (std::vector<std::wstring>{L"word", L"true"}));
    // A term with "&" shows it in the menu, not as a mnemonic mark; the search gets it as it is.
    const std::vector<zsCommandNode> amp = Catalogue(zHTMLPROGRAM_CORPUS, L"AT&T");
    ASSERT_FALSE(amp.empty());
    EXPECT_EQ(amp[0].m_sLabel, L"Corpus Search: AT&&T");
    // Doubling the ampersand is a matter for the label alone; the argument keeps the term as it
    // was selected.
    EXPECT_EQ(amp[0].m_asArgs, std::vector<std::wstring>{L"AT&T"});
}

TEST(TextCommandWebsites, RowsFollowTheLanguage)
{
    struct Case
    {
        const wchar_t* code;
        std::vector<std::wstring> present;
        std::vector<std::wstring> absent;
    };
    // Each row gives a code, label beginnings that must occur and beginnings that must not. The
    // blank in "[he] " keeps it from matching a longer tag, and the quote after "glosbe.com" is
    // part of the expected label.
    const Case cases[] = {
        {L"", {L"[en-he] Milog", L"[en-zh] MDBG", L"[en / zh] www.chinese-dictionary.org", L"[en] Wikipedia"},
         {L"[he] ", L"[ar] ", L"[zh] forvo", L"[] Wikipedia", L"[en] glosbe"}},
        {L"en-GB", {L"[en-he] Milog", L"[en-zh] MDBG", L"[en / zh] www.chinese", L"[en] glosbe.com\""},
         {L"[he] ", L"[ar] "}},
        {L"he", {L"[he] context.reverso.net", L"[he] dictionary.reverso.net", L"[he] www.morfix.co.il he-en",
                 L"[he] forvo.com pronunciations", L"[he] Wikipedia"},
         {L"[en-he] Milog", L"[ar] "}},
        {L"ar", {L"[ar] Almaany ar-en", L"[ar] lisaan masry", L"[ar] dictionary.sensagent.com", L"[ar] glosbe.com\""},
         {L"[he] ", L"[en-zh] MDBG"}},
        {L"zh", {L"[zh] forvo.com", L"[chinese] youglish.com", L"[en / zh] www.chinese", L"[zh] glosbe.com\""},
         {L"[en-zh] MDBG", L"[he] "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << zToUTF8(c.code));
        const zsCommandNode menu = zMakeWebsiteSubmenu(nullptr, L"word", c.code);
        EXPECT_EQ(menu.m_sLabel, L"MORE SEARCHES: \"word\"");
        for (const std::wstring& p : c.present)
            EXPECT_TRUE(HasLabelStarting(menu, p)) << zToUTF8(p);
        for (const std::wstring& a : c.absent)
            EXPECT_FALSE(HasLabelStarting(menu, a)) << zToUTF8(a);
    }
    // Without a code: rows 1-3, 11-15, 18, 30-35 and 37-39, then the Akan and Zulu site and the three submenus.
    const zsCommandNode none = zMakeWebsiteSubmenu(nullptr, L"word", L"");
    // The groups add up to 22 rows, the base for the two counts below. For "he" that is 22 - 3 + 7
    // + 1 = 27.
    EXPECT_EQ(none.m_aChildren.size(), 3u + 5 + 1 + 6 + 3 + 4);
    // Without a code Google is told to detect the source by "auto", while its target and both Bing
    // languages stay empty.
    EXPECT_EQ(none.m_aChildren[0].m_asArgs[0], L"https://translate.google.com/?sl=auto&tl=&text=word&op=translate");
    EXPECT_EQ(none.m_aChildren[1].m_asArgs[0], L"https://www.bing.com/translator/?from=&to=&text=word");
    // "he" drops rows 12, 13 and 15 and adds rows 4-10 and its Wikipedia (no Glosbe row: not in its set);
    // "ar" adds rows 19-29, its Wikipedia and its Glosbe row.
    EXPECT_EQ(zMakeWebsiteSubmenu(nullptr, L"word", L"he").m_aChildren.size(), 27u);
    // 22 + 11 + 2 would be 35; the expected 32 holds because "ar" also loses the three rows that
    // "he" drops.
    EXPECT_EQ(zMakeWebsiteSubmenu(nullptr, L"word", L"ar").m_aChildren.size(), 32u);
    // "en" shows the English Wikipedia row once.
    const zsCommandNode en = zMakeWebsiteSubmenu(nullptr, L"word", L"en-GB");
    // The English Wikipedia row is already there without a code, so a short code of "en" must not
    // add a second one.
    EXPECT_EQ(std::count_if(en.m_aChildren.begin(), en.m_aChildren.end(),
                            [](const zsCommandNode& c) { return c.m_sLabel == L"[en] Wikipedia"; }),
              1);
    // A code that is no host label gets no Wikipedia row of its own.
    EXPECT_FALSE(HasLabelStarting(zMakeWebsiteSubmenu(nullptr, L"word", L"x.y"), L"[x.y]"));
}

TEST(TextCommandWebsites, LongTermsAndAmpersandsInLabelsNotAddresses)
{
    const std::wstring term = L"AT&T abcdefghijklmnopqrstuvwxyz";
    const zsCommandNode menu = zMakeWebsiteSubmenu(nullptr, term, L"he");
    // The cut to 24 characters comes before the ampersand is removed: "AT&T " and 19 letters make
    // 24, and 23 remain. In the other order one more letter, the t, would show.
    EXPECT_EQ(menu.m_sLabel, L"MORE SEARCHES: \"ATT abcdefghijklmnopqrs...\"");
    const zsCommandNode* google = Child(menu, L"Google Translate: \"ATT abcdefghijklmnopqrs...\"");
    ASSERT_TRUE(google);
    // The address holds the whole term, uncut and percent-encoded. The bare & behind it is the
    // separator before the next parameter.
    EXPECT_NE(google->m_asArgs[0].find(L"text=AT%26T%20abcdefghijklmnopqrstuvwxyz&"), std::wstring::npos);
    EXPECT_EQ(google->m_asArgs[0].find(L"sl=he&"), google->m_asArgs[0].find(L"sl="));
}

TEST(TextCommandWebsites, ReversoAndMagicSearchSizesAndMarks)
{
    const zsCommandNode menu = zMakeWebsiteSubmenu(nullptr, L"word", L"en-US");
    const zsCommandNode* context = Child(menu, L"ReversoContext search");
    const zsCommandNode* dictionary = Child(menu, L"ReversoDictionary search");
    const zsCommandNode* magic = Child(menu, L"MagicSearch");
    // Stops here if a submenu is missing, since the lines below dereference all three pointers.
    ASSERT_TRUE(context && dictionary && magic);
    // Fifteen source languages with nine targets each make 135 pairs; the dictionary has 16 with
    // five each, so 80. MagicSearch has no second level and lists its 93 languages directly.
    ASSERT_EQ(context->m_aChildren.size(), 15u);
    for (const zsCommandNode& sub : context->m_aChildren)
        EXPECT_EQ(sub.m_aChildren.size(), 9u);
    ASSERT_EQ(dictionary->m_aChildren.size(), 16u);
    for (const zsCommandNode& sub : dictionary->m_aChildren)
        EXPECT_EQ(sub.m_aChildren.size(), 5u);
    EXPECT_EQ(magic->m_aChildren.size(), 93u);
    // The source of the short code is marked, in the Reverso source submenus and in MagicSearch.
    EXPECT_TRUE(Child(*context, L"*english"));
    EXPECT_TRUE(Child(*context, L"german"));
    EXPECT_TRUE(Child(*magic, L"*english-english"));
    EXPECT_TRUE(Child(*magic, L"western panjabi-english"));
    // The star marks the source submenu only. The pair beneath it has a plain label, and the
    // address uses the plain language name.
    const zsCommandNode* pair = Child(*Child(*context, L"*english"), L"english-hebrew");
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->m_asArgs[0], L"https://context.reverso.net/translation/english-hebrew/word");
    // The blank in the language name stays in the label but has to be %20 in the address.
    EXPECT_EQ(Child(*magic, L"western panjabi-english")->m_asArgs[0],
              L"https://www.magicsearch.org/western%20panjabi-english/word/single");
    // Romanian's code in the table is "rmm", so "ro" marks nothing.
    const zsCommandNode ro = zMakeWebsiteSubmenu(nullptr, L"word", L"ro");
    EXPECT_TRUE(Child(*Child(ro, L"ReversoContext search"), L"romanian"));
    EXPECT_EQ(zTextCommandLanguageCodes().size(), 93u);
}

// Every address of the submenu, for terms in Greek, Hebrew and with reserved characters, read by
// Python's own URL parser: an http(s) address whose path segment or query value gives the term back.
TEST(TextCommandWebsites, EveryAddressParsesAndGivesTheTermBack)
{
    TempFolder tmp;
    const std::wstring terms[] = {L"\u03bb\u03cc\u03b3\u03bf\u03c2", L"\u05e9\u05dc\u05d5\u05dd", L"AT&T #1?"};
    for (const std::wstring& term : terms) {
        std::vector<std::wstring> addresses;
        // The five codes together bring in the rows that depend on the language; the general rows
        // simply occur several times.
        for (const wchar_t* code : {L"", L"he", L"ar", L"zh", L"el"})
            Addresses(zMakeWebsiteSubmenu(nullptr, term, code), addresses);
        const auto list = tmp.Path() / "addresses.txt";
        // The temporary stream is closed at the end of this statement, so the term is safely the
        // first line before the next stream appends the addresses.
        std::ofstream(list) << zToUTF8(term) << "\n";
        {
            // The inner block closes the stream, and so writes out its buffer, before Python opens
            // the file.
            std::ofstream out(list, std::ios::app);
            for (const std::wstring& a : addresses)
                out << zToUTF8(a) << "\n";
        }
        const auto script = tmp.Path() / "check.py";
        // The script undoes the encoding of each path segment and query value and wants the exact
        // term among them. An unescaped # would show up as a fragment, and an unescaped & would
        // split the value; both make the address bad. It also fails below 100 lines, so an almost
        // empty list cannot pass. The slice removes the empty piece after the last line end.
        std::ofstream(script) << "import sys, urllib.parse as u\n"
                                 "lines = open(sys.argv[1], encoding='utf-8').read().split('\\n')[:-1]\n"
                                 "term, bad = lines[0], 0\n"
                                 "for a in lines[1:]:\n"
                                 "    p = u.urlsplit(a)\n"
                                 "    vals = [u.unquote(s) for s in p.path.split('/')]\n"
                                 "    vals += [v for vs in u.parse_qs(p.query, keep_blank_values=True).values() for v in vs]\n"
                                 "    if p.scheme not in ('http', 'https') or not p.netloc or p.fragment or term not in vals:\n"
                                 "        print('bad:', a); bad += 1\n"
                                 "print(len(lines) - 1, 'addresses')\n"
                                 "sys.exit(1 if bad or len(lines) < 100 else 0)\n";
        // Needs python3 on the path; a result of 0 means that the script ran and found no bad
        // address.
        EXPECT_EQ(std::system(("python3 " + script.string() + " " + list.string()).c_str()), 0) << zToUTF8(term);
    }
}

TEST(TextCommandAI, ServerTable)
{
    // One configuration and the expected servers, index by index. An empty URL means that it is
    // not checked, and so does an empty model list for the first server; for later servers an
    // empty list means that there must be no models.
    struct Case
    {
        std::vector<std::string> lines;
        std::vector<std::string> names;
        std::vector<std::string> urls;
        std::vector<std::string> models;
    };
    // OpenAI comes first whatever the lines say. An API line belongs to the server above it, so
    // "API=early" has no effect. Without one the port decides: 1234 means LMStudio and 11434
    // ollama, while "myserver" gets no model. Comments, blank lines and a trailing carriage return
    // are ignored, and a server listed twice stays twice.
    const Case cases[] = {
        {{}, {"OpenAI"}, {"https://api.openai.com/v1/engines/"}, {"GPT|ChatGPT|GPT4|GPT4-32k|GPT4-128k"}},
        {{"127.0.0.1:1234"}, {"OpenAI", "127.0.0.1:1234"},
         {"https://api.openai.com/v1/engines/", "http://127.0.0.1:1234/v1/chat/completions"}, {"", "LMStudio"}},
        {{"127.0.0.1:1234", "API=LMStudio"}, {"OpenAI", "127.0.0.1:1234"},
         {"", "http://127.0.0.1:1234/v1/chat/completions"}, {"", "LMStudio"}},
        {{"127.0.0.1:11434", "API=ollama"}, {"OpenAI", "127.0.0.1:11434"},
         {"", "http://127.0.0.1:11434/api/generate"}, {"", "ollama"}},
        {{"192.168.0.10:8080", "API=Ollama"}, {"OpenAI", "192.168.0.10:8080"},
         {"", "http://192.168.0.10:8080/api/generate"}, {"", "Ollama"}},
        {{"# comment", "", "localhost:11434\r"}, {"OpenAI", "localhost:11434"},
         {"", "http://localhost:11434/api/generate"}, {"", "ollama"}},
        {{"myserver"}, {"OpenAI", "myserver"}, {"", ""}, {"", ""}},
        {{"API=early", "myserver", "API=LiteLLM"}, {"OpenAI", "myserver"}, {"", "http://myserver/chat/completions"},
         {"", "LiteLLM"}},
        {{"a:1234", "a:1234"}, {"OpenAI", "a:1234", "a:1234"}, {"", "", ""}, {"", "LMStudio", "LMStudio"}},
    };
    for (const Case& c : cases) {
        const std::vector<zsAIServer> servers = zReadAIServers(c.lines);
        // The loop indexes the expected lists by the server's position, so a different number has
        // to stop the test here.
        ASSERT_EQ(servers.size(), c.names.size());
        for (size_t i = 0; i < servers.size(); ++i) {
            EXPECT_EQ(servers[i].sName, c.names[i]);
            if (!c.urls[i].empty()) {
                EXPECT_EQ(servers[i].sURL, c.urls[i]);
            }
            std::string models;
            // Joins the models with "|" so that their number and order are checked along with
            // their names.
            for (const std::string& m : servers[i].asModels)
                models += (models.empty() ? "" : "|") + m;
            if (!c.models[i].empty() || i > 0) {
                EXPECT_EQ(models, c.models[i]) << c.names[i];
            }
        }
    }
}

TEST(TextCommandAI, MenusOfServersAndPrompts)
{
    // An empty server list: three submenus for each of OpenAI's five models.
    auto aiMenus = [](const std::vector<zsCommandNode>& nodes) {
        // Collects pointers into the catalogue it is given. The first use below passes a temporary
        // and takes only the count, within the same expression; the second keeps its catalogue in
        // a variable because the pointers are used later.
        std::vector<const zsCommandNode*> out;
        for (const zsCommandNode& n : nodes)
            if (n.IsSubmenu() && n.m_sLabel.rfind(L"MORE SEARCHES", 0) != 0)
                out.push_back(&n);
        return out;
    };
    EXPECT_EQ(aiMenus(Catalogue(zHTMLPROGRAM_EDITOR, L"w", L"", {}, {L"Short\tSay $term$"})).size(), 15u);

    const std::vector<zsCommandNode> nodes =
        Catalogue(zHTMLPROGRAM_EDITOR, L"w", L"", {"myserver", "127.0.0.1:1234"},
                  {L"# note", L"Short\tSay $term$ briefly", L"Tree\tGive $term$\tStructured XML", L"no tab"});
    const std::vector<const zsCommandNode*> menus = aiMenus(nodes);
    // Five OpenAI models, one group for "myserver" although it has no model, and one for LMStudio
    // make seven groups of three, so 21. The first server after OpenAI starts at index 15, the
    // next at 18.
    ASSERT_EQ(menus.size(), 21u);
    // The model name is empty, which leaves two blanks in the label and a method that ends in its
    // dot.
    EXPECT_EQ(menus[15]->m_sLabel, L"myserver  Query");
    EXPECT_EQ(menus[15]->m_aChildren[0].m_sMethod, "DoQuery.");
    EXPECT_EQ(menus[18]->m_sLabel, L"127.0.0.1:1234 LMStudio Query");
    EXPECT_EQ(menus[19]->m_sLabel, L"127.0.0.1:1234 LMStudio Query (Return XML)");
    ASSERT_EQ(menus[18]->m_aChildren.size(), 22u);
    const zsCommandNode& explain = menus[19]->m_aChildren[0];
    EXPECT_EQ(explain.m_sLabel, L"127.0.0.1:1234 LMStudio query: Explain");
    EXPECT_EQ(explain.m_sMethod, "DoQuery.LMStudio");
    // The prompt is passed with $term$ still in it and the term travels separately as the first
    // argument. The fourth argument is the return format; server name, full URL, base address and
    // model follow.
    EXPECT_EQ(explain.m_asArgs,
              (std::vector<std::wstring>{L"w", L"Explain: $term$", L"Explain", L"XML", L"127.0.0.1:1234",
                                         L"http://127.0.0.1:1234/v1/chat/completions", L"http://127.0.0.1:1234/",
                                         L"LMStudio"}));
    // Index 9 is the start of the fourth group, and so of the fourth OpenAI model.
    EXPECT_EQ(menus[9]->m_aChildren[0].m_sMethod, "DoQuery.GPT4-32k");
    const zsCommandNode& custom = *menus[20];
    // A prompt line is split at tabs into name, prompt and an optional return format. The comment
    // line and the line without a tab give no entry, so two of the four lines remain.
    EXPECT_EQ(Labels(custom), (std::vector<std::wstring>{L"Custom query: Short",
                                                         L"Custom query: [return Structured XML] Tree"}));
    EXPECT_EQ(custom.m_aChildren[1].m_asArgs[3], L"Structured XML");
    EXPECT_EQ(zBuiltInAIPrompts().at(13).sName, L"List `proverbs for");
}

TEST(TextCommandMenus, Title)
{
    // The fixed text and its opening quote take 34 characters. With 29 more and the closing quote
    // the title is exactly 64 long and stays whole; with 30 it would be 65, so 61 characters and
    // three dots are left.
    const std::wstring t29(29, L'x'), t30(30, L'x');
    EXPECT_EQ(zTextCommandMenuTitle(t29, L"").size(), 64u);
    EXPECT_EQ(zTextCommandMenuTitle(t29, L"").back(), L'"');
    const std::wstring cut = zTextCommandMenuTitle(t30, L"");
    EXPECT_EQ(cut.size(), 64u);
    EXPECT_EQ(cut.substr(61), L"...");
    // The language tag is added after the cut, so it never gets shortened and the title may then
    // exceed 64 characters.
    EXPECT_EQ(zTextCommandMenuTitle(t30, L"en"), cut + L" [en]");
    EXPECT_EQ(zTextCommandMenuTitle(L"dog", L""), L"Search / AI / Text Commands for: \"dog\"");
}
