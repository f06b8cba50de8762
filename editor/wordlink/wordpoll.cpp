/*
 * Follows the word and sentence in a word processor and the active spreadsheet cell, looks them up
 * and builds an HTML page of the matches. Tick compares each reading with what it remembered and,
 * only when something changed, runs Search and then WritePage. Search covers the panel's own
 * document section by section and the side documents held by the manager, also trying phrases of
 * neighbouring words around the cursor. The window state carries the options, the current texts
 * and the result strings; links in the page refer to those strings and to the matches by position,
 * so page, strings and results belong together.
 */
#include "editor/wordlink/wordpoll.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "Shared/editing/entryanalysis.h"
#include "Shared/text/sentenceparser.h"
#include "editor/search/multidocmanager.h"
#include "Shared/htmlview/pagehead.h"
#include "editor/search/multidocsearch.h"
#include "quendle/base/assert.h"
#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "quendle/export/exportformatted.h"
#include "quendle/export/htmlgenerator.h"
#include "quendle/filter/nodeset.h"
#include "quendle/filter/resultslines.h"
#include "quendle/io/exporter.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/model/user.h"
#include "quendle/text/escape.h"
#include "quendle/text/strings.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

namespace
{
// How long one tick is taken to last when the refresh countdown runs down. A caller ticking at
// another pace stretches or shrinks that wait.
constexpr int kTickMs = 200;
// Leaves a div and a span open: the caller closes the span after the switch and the div at the end
// of the box.
constexpr const char* kBox = "<div style=\"box-shadow:0.2em 0.2em 0.5em #808080;margin:0.4em;padding:0.2em;border:1px "
                             "dotted grey;\"><span style=\"font-size:0.8em\">";
constexpr const char* kMatchBox = "<div style=\"border:1px dotted grey;box-shadow:0.1em 0.1em 0.3em "
                                  "#808080;margin:0.5em 0.3em 0.5em 0.3em;\">";

// Must keep at least ten entries, as must the list of cells below: the stress code picks with
// random() % 10.
const wchar_t* const kStressWords[] = {L"test",   L"the",    L"dog days", L"a",   L"absolute",
                                       L"dkljfsdklf", L"dog", L"memory",   L"search", L"Run"};
const wchar_t* const kStressCells[] = {L"test",   L"the",     L"access", L"FDJjdk", L"absolute",
                                       L"dkljfsdklf", L"program", L"Abladen", L"search", L"Run"};

// Escapes while the text is still wide, then converts, because the page is assembled as UTF-8
// bytes.
std::string Esc(const std::wstring& text)
{
    return zToUTF8(zEscapeHTMLChars(text));
}

/// The "ON OFF" switch of a box: the state that is on as text, the other as its link.
std::string Switch(const char* option, bool on)
{
    const std::string href = std::string("<a href=\"zedra://OPTION/") + option;
    return on ? "ON&nbsp;" + href + "/OFF\">OFF</a>" : href + "/ON\">ON</a>&nbsp;OFF";
}

/// A header option link: its name, state and the link that turns it the other way.
std::string Option(const char* title, const char* option, const char* label, bool on)
{
    // The label shows the present state while the link carries the opposite one: an option that is
    // on reads ": ON" and links to "/OFF".
    return std::string("<a title=\"") + title + "\" href=\"zedra://OPTION/" + option + (on ? "/OFF" : "/ON") +
           "\">" + label + (on ? ": ON" : ": OFF") + "</a>";
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty: it would be found at every step and the loop would
    // not end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

int SectionIndex(zcDocument* doc, zcLanguage* section)
{
    for (int i = 0; doc && section && i < doc->GetNumSections(); ++i)
        if (doc->GetSection(static_cast<unsigned>(i)) == section)
            return i;
    // Also the answer for a null document or section; a caller that needs an index has to map it
    // first.
    return -1;
}

/// Nobody logged on to a document whose accounts are on: nothing of it is searched.
bool LockedForUsers(zcDocument* doc)
{
    zcUserManager* users = doc->GetUserManager();
    // All four conditions are needed: accounts that are enabled but have no active user do not
    // lock the document.
    return users && users->IsEnabled() && users->GetNumActiveUsers() != 0 && !users->GetCurrentUser();
}

/// The HTML generator the page hands the exporter: the program's own links to entries.
class zcHTMLGeneratorCustom : public zcHTMLGenerator
{
public:
    ~zcHTMLGeneratorCustom() override = default;
};

/// Renders one match's entry into `out`; false when the entry cannot be loaded or went away.
bool RenderEntry(zcWordWindowState& state, const zsMatchInfo& match, const zsWordPollEnv& env, std::string& out)
{
    zcNode* node = match.pEntry;
    zcDocument* doc = match.pDoc;
    // Loading can make the node go away. It is put in this set beforehand and the set is asked
    // afterwards; `node` must not be used between the load and that question.
    zcNodeSet watch;
    watch.AddNode(node);
    // Without a load function the entry is rendered as it stands. A false result here makes
    // WritePage give up the whole page, not just this match.
    if (node->IsKindOfClass(NODE_ENTRY) && env.fnLoadEntry && !env.fnLoadEntry(static_cast<zcEntry*>(node)))
        return false;
    if (watch.NodeDeleted())
        return false;

    // Matches can come from side documents. Internal links, the Edit link and the section markers
    // are made only for the panel's own document.
    const bool ownDocument = doc == env.pDoc;
    zcLanguage* section = zGetNodeSection(node);
    SExportOptions options;
    options.bNotes = options.bTimestamps = options.bHyperlink = options.bIncompleteMarker = false;
    options.bFrequency = options.bUnderlineLinks = options.bClickToSelect = false;
    options.bExpandTildes = options.bEntities = options.bNoTransforms = options.bShowAll = true;
    zcHTMLGeneratorCustom generator;
    generator.SetInternalLinks(ownDocument);
    generator.SetFullPage(false);
    zcExportFormatted* exporter = zAllocExporter();
    // True, unlike the failures above: this match goes without its box and the page carries on.
    if (!exporter)
        return true;
    zcMemoryOutStream stream;
    exporter->SetTitle(L"");
    // Taken after the load callback, which therefore runs without this lock, and held until the
    // function returns.
    zcDocumentReadLock lock(doc);
    // From the allocation on, each way out has to hand the exporter back, this one included.
    if (!exporter->Init(stream, options, &generator)) {
        zDelExporter(exporter);
        return true;
    }
    exporter->SetLanguage(section);
    zcOutputGenerator* gen = exporter->GetOutputGenerator();
    zcDTD* dtd = doc->GetDTD();
    // A terminology document shows its terms, each as a link; otherwise an entry shows its
    // headword followed by its equivalents.
    if (zIsTermDocument(doc)) {
        zcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, false);
        zcStyles* styles = doc->GetCurrentStyles();
        bool first = true;
        for (size_t p = 0; terms && dtd && p < terms->aDesc.size(); ++p) {
            zcElement* elem = dtd->GetElementByID(terms->aDesc[p].elemID);
            zcAttribute* attr = elem ? elem->FindAttributeByID(terms->aDesc[p].attrID) : nullptr;
            // A described element or attribute that the DTD does not have is passed over.
            if (!attr)
                continue;
            std::vector<zcNode*> found;
            node->FindDescendantsOfElementType(elem->GetID(), found);
            for (size_t k = 0; k < found.size(); ++k) {
                const std::wstring text = found[k]->GetAttributeDisplayAsString(attr, L",");
                if (text.empty())
                    continue;
                // Added before the link is written, so that the link's number is the size minus
                // one: the first string of a page gets RESULTSTRING_POPUP/0.
                state.m_asResultStrings.push_back(text);
                // `first` spans all described elements, so the Edit link appears at most once,
                // before the first term. After that a bullet opens the next described element and
                // a comma separates nodes of the same one: terms A and B of one and C of another
                // read "A, B • C".
                if (first && ownDocument)
                    gen->OutStrA("[ <a href=\"zedra://EDIT:" + std::to_string(node->GetID()) +
                                 "/\">Edit</a> ] <span style=\"color:green\"><b>&gt;&gt;</b></span> ");
                else if (!first)
                    gen->OutStrA(k == 0 ? " &bull; " : ", ");
                first = false;
                const zcStyle* style = styles ? styles->FindElementStyle(elem) : nullptr;
                // Opened and closed with the same node and style, so the term's formatting
                // encloses the link written between.
                exporter->BeginElement(found[k], style);
                gen->OutStrA("<a class=\"keepcolor\" href=\"zedra://RESULTSTRING_POPUP/" +
                             std::to_string(state.m_asResultStrings.size() - 1) + "\">");
                exporter->WriteAttribute(found[k], attr, static_cast<int>(k), static_cast<int>(found.size()));
                gen->OutStrA("</a>");
                exporter->EndElement(found[k], style);
            }
        }
    } else if (node->IsKindOfClass(NODE_ENTRY)) {
        auto* entry = static_cast<zcEntry*>(node);
        // The hyperlink stays open over the headword and the equivalents, so all of that text
        // leads to the entry.
        generator.BeginHyperlink(entry, ownDocument, nullptr);
        if (zcAttribute* lemma = node->GetElement() ? node->GetElement()->FindAttributeByID(1) : nullptr)
            exporter->WriteAttribute(node, lemma, 1, 1);
        std::vector<std::wstring> texts;
        FindAllTEs(doc, section, node, texts);
        // Tried only when no equivalent was found and the DTD has the element; definitions without
        // text add nothing.
        if (texts.empty() && dtd && dtd->GetElementByID(10)) {
            // Without equivalents, the definitions (element type 10, attribute 1).
            zcAttribute* definition = dtd->GetElementByID(10)->FindAttributeByID(1);
            std::vector<zcNode*> found;
            node->FindDescendantsOfElementType(10, found);
            for (zcNode* d : found)
                if (std::wstring text = definition ? d->GetAttributeDisplayAsString(definition) : L""; !text.empty())
                    texts.push_back(text);
        }
        for (size_t t = 0; t < texts.size(); ++t)
            gen->OutStrA((t ? "," : "") + std::string(" <font color=\"008800\">") + Esc(texts[t]) + "</font>");
        generator.EndHyperlink();
    }
    // Finished before the stream is read, and deleted while the stream and generator it was given
    // still exist.
    exporter->Done();
    zDelExporter(exporter);

    std::string html = stream.GetString();
    if (ownDocument) {
        // Section markers route the links to the section window the entry lives in.
        const std::string s = "[" + std::to_string(std::max(0, SectionIndex(doc, section))) + "]";
        ReplaceAll(html, "zedra://L", "zedra://" + s + "L");
        ReplaceAll(html, "zedra://A", "zedra://" + s + "L[" + std::to_string(node->GetID()) + "]A");
    }
    out += kMatchBox + html + "</div>";
    return true;
}

/// Keeps the first of matches naming the same entry of the same document.
void DropRepeatedEntries(zsResultsTest& results)
{
    std::set<std::pair<zcDocument*, zcNode*>> seen;
    // Matches without an entry are kept, since there is nothing to compare. The set is captured by
    // reference because remove_if may copy the predicate, and the copies have to share what was
    // seen.
    auto repeated = [&seen](const zsMatchInfo& m) { return m.pEntry && !seen.insert({m.pDoc, m.pEntry}).second; };
    results.aMatches.erase(std::remove_if(results.aMatches.begin(), results.aMatches.end(), repeated),
                           results.aMatches.end());
}
} // namespace

// Builds the phrases that contain the word at the cursor. For "a b c d" with the cursor in "c" and
// a side limit of at least 2, the result is "b c", "b c d", "a b c", "a b c d", "c d". The word
// alone is not among them; Search looks that up by itself.
std::vector<zsWordCombination> zSentenceCombinations(const std::wstring& sentence, int relPos)
{
    std::vector<zsWordCombination> out;
    if (sentence.empty() || relPos < 0)
        return out;
    CSentenceParser parser;
    parser.m_nCursorPos = relPos;
    parser.ParseWords(sentence);
    const int c = parser.m_nCurrentWord;
    const int n = static_cast<int>(parser.m_asWords.size());
    moLog("[NUMWORDS=%d CurrentWordIndex=%d]", n, c);
    // No word at the cursor, or no words at all: there is nothing to build phrases around.
    if (c < 0 || c >= n)
        return out;
    const std::vector<std::wstring>& w = parser.m_asWords;
    // Each side is cut at the sentence's end and at the limit. The number of phrases is left * (1
    // + right) + right, so 2 and 1 give 5; raising the limit makes it grow quickly.
    const int left = std::min(c, kWordCombinationSide);
    const int right = std::min(n - c - 1, kWordCombinationSide);
    // Both ends are included. The words are joined by single spaces, whatever stood between them
    // in the sentence.
    auto join = [&w](int from, int to) {
        std::wstring phrase;
        for (int i = from; i <= to; ++i)
            phrase += (i > from ? L" " : L"") + w[static_cast<size_t>(i)];
        return phrase;
    };
    // The order matters to Search, which may run out of time: phrases made here first are the ones
    // more likely to be looked up.
    for (int j = 1; j <= left; ++j) {
        out.push_back({zsWordCombination::LEFT, join(c - j, c)});
        for (int k = 1; k <= right; ++k)
            out.push_back({zsWordCombination::BOTH, join(c - j, c + k)});
    }
    for (int i = 1; i <= right; ++i)
        out.push_back({zsWordCombination::RIGHT, join(c, c + i)});
    return out;
}

// Picks link colours that can be read on the background of the style of element type 4.
std::string zGetWordPanelCSS(zcDocument* doc)
{
    zcStyles* styles = doc ? doc->GetCurrentStyles() : nullptr;
    const zcStyle* lemma = styles ? styles->FindElementStyleByID(4) : nullptr;
    const std::string background = lemma ? zToUTF8(lemma->GetColourB()) : std::string();
    // A missing document, style or colour gives an empty string and so the sheet for light
    // backgrounds, as does a colour that is not six characters long.
    if (background.size() == 6 && zIsColourDarkish(background))
        return "a{color:#5060FF;text-decoration:none;}\r\na:hover{color:#5060FF;text-decoration:underline}";
    return "a.keepcolor{color:inherit;}a{text-decoration:none;}\r\na:hover{text-decoration:underline}";
}

// One step of the polling. `page` is replaced only when the result is PAGE; with SKIPPED,
// UNCHANGED and GIVEN_UP the caller's page stays as it was.
zeWordTick zcWordPoll::Tick(zcWordWindowState& state, zsResultsTest& results, zcWordSource& source,
                            const zsWordPollEnv& env, std::string& page)
{
    // Skipped before anything is read or counted, so a pending refresh countdown also stands still
    // during a load.
    CSearchOptions& options = state.m_SearchOptions;
    if (env.bLoadRunning || (options.bWordOn && !source.WordReady()))
        return zeWordTick::SKIPPED;
    // Without a random function each draw is 0, so under stress each chance below comes true and
    // the first list entry is picked.
    auto random = [&env] { return env.fnRandom ? env.fnRandom() : 0; };

    zsWordReading reading;
    if (options.bWordOn) {
        zcStopWatch watch;
        if (source.ReadWord(reading))
            g_SearchTimings.Set(L"Word.GetWordText", static_cast<int>(watch.GetTime()));
        else
            reading = zsWordReading();
    }
    // Draws 0, 1 and 2 out of 100 count, which is three ticks in a hundred on average.
    if (env.bStress && random() % 100 <= 2)
        reading.sWord = kStressWords[random() % 10];

    // Runs down by one tick's length each time and fires at zero or below: 500 goes to 300, 100,
    // -100 and fires on the third tick. A value of 1 fires on the next tick.
    if (state.m_nRefreshCountdown > 0) {
        state.m_nRefreshCountdown -= kTickMs;
        if (state.m_nRefreshCountdown <= 0) {
            // Forgetting the word and the last position makes the present reading count as new, so
            // the word is taken over again further down even if it did not change.
            state.m_sWordText.clear();
            m_sLastSentence.clear();
            m_nLastStart = m_nLastEnd = m_nLastRelPos = -1;
            m_bRefresh = true;
            state.m_asResultStrings.clear();
        }
    }

    // Checked apart from the word, since moving the cursor within a sentence changes the phrases
    // to search even when the word reads the same.
    if (reading.sSentence != m_sLastSentence || reading.nStart != m_nLastStart || reading.nEnd != m_nLastEnd ||
        reading.nRelPos != m_nLastRelPos)
        m_bRefresh = true;
    m_sLastSentence = reading.sSentence;
    m_nLastStart = reading.nStart;
    m_nLastEnd = reading.nEnd;
    m_nLastRelPos = reading.nRelPos;

    if (env.bStress) {
        // Each switch flips on about one tick in a hundred. The countdown of 1 brings the full
        // refresh on the following tick.
        for (bool CSearchOptions::*flag :
             {&CSearchOptions::bSubentrySearch, &CSearchOptions::bUseFilters, &CSearchOptions::bIncludeIncomplete})
            if (random() % 1000 < 10) {
                options.*flag = !(options.*flag);
                state.m_nRefreshCountdown = 1;
            }
        // Forces a page on every eleventh tick: the counter passes 10 and starts again from 0.
        if (++m_nStressTicks > 10) {
            m_bRefresh = true;
            m_nStressTicks = 0;
        }
    }

    // An empty reading leaves the last word in place, so the page still shows it and searches for
    // it when the cursor stands on no word.
    if (!reading.sWord.empty() && reading.sWord != state.m_sWordText) {
        m_bRefresh = true;
        state.m_sWordText = reading.sWord;
    }

    if (options.bExcelOn) {
        zcStopWatch watch;
        std::wstring cell;
        // An unread or empty cell likewise keeps the last value on the page.
        if (source.ReadCell(cell) && !cell.empty() && cell != state.m_sExcelValue) {
            state.m_sExcelValue = cell;
            m_bRefresh = true;
        }
        g_SearchTimings.Set(L"Excel.GetCellValue", static_cast<int>(watch.GetTime()));
        if (env.bStress && random() % 100 <= 2) {
            state.m_sExcelValue = kStressCells[random() % 10];
            m_bRefresh = true;
        }
    }

    if (!m_bRefresh)
        return zeWordTick::UNCHANGED;
    // Lowered before the work starts, so a refresh asked for while the search or the page is under
    // way is kept for the next tick.
    m_bRefresh = false;
    // The page numbers its strings from 0, so the list has to be empty before WritePage fills it.
    state.m_asResultStrings.clear();
    Search(state, results, env);
    // Built aside, so a page given up halfway does not reach the caller.
    std::string built;
    if (!WritePage(state, results, env, built))
        return zeWordTick::GIVEN_UP;
    page = std::move(built);
    return zeWordTick::PAGE;
}

// Fills `results` afresh. The word and the cell are searched in full whatever time they take; the
// phrases of the sentence share a time budget. m_asSearched records the searches that were
// started, in order.
void zcWordPoll::Search(zcWordWindowState& state, zsResultsTest& results, const zsWordPollEnv& env)
{
    results = zsResultsTest();
    m_asSearched.clear();
    m_nCounter = 0;
    const CSearchOptions& options = state.m_SearchOptions;
    const std::wstring& word = state.m_sWordText;
    // A cell that equals the word is dropped, so the same text is not searched twice.
    const std::wstring cell = state.m_sExcelValue != word ? state.m_sExcelValue : std::wstring();
    zcDocument* doc = env.pDoc;
    // Only differences between readings are used. The fallback is the steady clock, which does not
    // jump when the system time is set.
    auto now = [&env] {
        if (env.fnNowMs)
            return env.fnNowMs();
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
    };
    // Besides recording the time under its key, adds it to the counter that the page shows to
    // developers.
    auto timed = [this](const std::wstring& key, const std::function<void()>& run) {
        zcStopWatch watch;
        run();
        const int ms = static_cast<int>(watch.GetTime());
        m_nCounter += static_cast<unsigned>(ms);
        g_SearchTimings.Set(key, ms);
    };
    // Side hits of the word where fields match as a whole: the only places a combination that
    // holds the word can find more (found once, when the first such combination needs them).
    std::vector<zsMatchInfo> candidates;
    // Kept apart from the list itself: an empty list is also an answer, and the search for it
    // should not be repeated for each phrase.
    bool haveCandidates = false;
    auto side = [&](const std::wstring& text, bool holdsTheWord) {
        if (!env.pManager || env.pManager->GetCount() == 0)
            return;
        // The candidates were found through the word, so they say nothing about a text that lacks
        // it; such a text gets a search of its own.
        if (!holdsTheWord) {
            m_asSearched.push_back(L"side:" + text);
            DoSearchHelperMDMTest(*env.pManager, text, results, options);
            return;
        }
        if (!haveCandidates)
            zFindWholeMatchCandidates(*env.pManager, word, options, candidates);
        haveCandidates = true;
        m_asSearched.push_back(L"side whole:" + text);
        zMatchCandidates(candidates, text, results.aMatches);
    };
    // A combination holding the word finds, where fields match by containment, only what the
    // word found already: those searches are left out (the results are the same).
    zcSearchContextTest wordContext(word);
    // A phrase does not have to hold the word: the word may be left from an earlier reading or be
    // a selection other than the word at the cursor. An empty word gives false, so no search is
    // left out because of it.
    auto holdsWord = [&](const std::wstring& phrase) {
        int pos = 0, len = 0;
        return !word.empty() && wordContext.Find(phrase, false, pos, len);
    };

    // A locked or absent document counts as having no sections. The phrases are then not searched
    // at all, while the word and the cell are still looked up in the side documents below.
    const int sections = doc && !LockedForUsers(doc) ? doc->GetNumSections() : 0;
    if (sections > 0) {
        const std::vector<zsWordCombination> combinations = zSentenceCombinations(m_sLastSentence, m_nLastRelPos);
        const bool term = zIsTermDocument(doc);
        // The clock starts before the first section, so the time spent on the word and the cell
        // uses up the phrases' budget too.
        const long long start = now();
        bool stop = false;
        for (int j = 0; j < sections; ++j) {
            zcLanguage* section = doc->GetSection(static_cast<unsigned>(j));
            auto search = [&](const std::wstring& text) {
                m_asSearched.push_back(std::to_wstring(j) + L":" + text);
                // Locked for one search at a time, not for the whole loop, so the document is free
                // between two searches.
                zcDocumentReadLock lock(doc);
                DoSearchHelper(doc, term, env.pIndexBy, section, text, results, m_nCounter, options, nullptr);
            };
            const std::wstring mark = L"[" + std::to_wstring(j) + L"]:";
            if (!word.empty())
                timed(L"Search_WordText" + mark + word, [&] { search(word); });
            if (!cell.empty())
                timed(L"Search_ExcelValue" + mark + cell, [&] { search(cell); });
            moLog(L"[[[nRelCursorPos=%d sentence=%ls]]]", m_nLastRelPos, m_sLastSentence.substr(0, 512).c_str());
            // Without a sentence or cursor position the section gets just the word and the cell.
            if (m_sLastSentence.empty() || m_nLastRelPos < 0)
                continue;
            // One budget for the combinations of every section: once it is spent, the combination
            // at hand is the last one started.
            const long long sectionStart = now();
            for (const zsWordCombination& combination : combinations) {
                if (stop)
                    break;
                // Tested before the search, so the phrase at hand still runs. `stop` is not reset,
                // so later sections get no phrases, only the word and the cell.
                if (now() - start > kWordSentenceBudgetMs)
                    stop = true;
                // With the word "dog", the phrase "dog days" adds nothing where fields match by
                // containment. A term that has to match as a whole is different: "dog" misses the
                // term "dog days", so the phrase is searched after all.
                const bool implied = holdsWord(combination.sPhrase);
                // Terms match as a whole unless partial matches are on.
                if (!implied || (term && !options.bPartialTermMatches))
                    search(combination.sPhrase);
                // Side documents do not depend on the section, so the first pass is enough for
                // them.
                if (j == 0)
                    side(combination.sPhrase, implied);
            }
            const int ms = static_cast<int>(now() - sectionStart);
            moLog("SENTENCE SEARCH TOOK:%d", ms);
            g_SearchTimings.Set(L"SentenceSearch", ms);
        }
    }
    if (!word.empty())
        timed(L"MDMSearch_WordText", [&] { side(word, false); });
    if (!cell.empty())
        timed(L"MDMSearch_ExcelValue", [&] { side(cell, false); });
    // The word, the cell and several phrases can lead to the same entry. Done after the last
    // search, so the match found first is the one that stays.
    DropRepeatedEntries(results);
}

// Writes the whole page from header to closing tags. False means that an entry could not be loaded
// or went away, and `page` then holds only a beginning.
bool zcWordPoll::WritePage(zcWordWindowState& state, const zsResultsTest& results, const zsWordPollEnv& env,
                           std::string& page)
{
    const CSearchOptions& options = state.m_SearchOptions;
    zcDocument* doc = env.pDoc;
    page.reserve(1039);
    const std::string css = zGetWordPanelCSS(doc);
    zGenerateHTMLHeader(page, "-", false, "style=\"font-family:Arial;margin:6px;font-size:1em;margin-top:2px\"",
                        nullptr, nullptr, css.c_str(), nullptr);
    page += "<div style=\"margin-left:9px\">";
    page += "<div style=\"border-bottom:1px solid blue;padding-left:8px;padding-bottom:2px\">";
    if (!env.sWordImageURL.empty())
        page += "<img src=\"" + Esc(env.sWordImageURL) +
                "\" border=0 width=16 height=16 style=\"display:inline-block\">&nbsp;";
    page += "[ <a href=\"zedra://OPEN/\">" + Esc(env.sAppName) + "</a>";
    page += " | <a href=\"zedra://CLOSE/\">Close</a> | <a href=\"zedra://DOCOMMAND/MDM\">Multi-Document "
            "Smart-Search</a> | ";
    page += Option("Use filters", "UseFilters", "Use filters", options.bUseFilters) + " | ";
    page += Option("Include incomplete", "IncludeIncomplete", "Include incomplete", options.bIncludeIncomplete);
    // The document may be null; the page is still built, with the options meant for dictionaries.
    const bool term = doc && zIsTermDocument(doc);
    if (term)
        page += " | " + Option("Search all terminology languages", "SearchAllTermLanguages",
                               "Search all terminology languages", options.bSearchAllTermLanguages);
    else
        page += " || " + Option("Toggle subentry search (experimental)", "SubentrySearch", "Subentry search",
                                options.bSubentrySearch);
    page += " ]";
    if (term && env.pIndexBy && env.pIndexBy->GetOwnerElement())
        page += " <b>" + Esc(env.pIndexBy->GetOwnerElement()->GetName()) + "</b>";
    page += "</div>";

    // The spreadsheet box, then the word box.
    page += kBox + Switch("ExcelOn", options.bExcelOn) + "</span> ";
    if (!env.sCellImageURL.empty())
        page += "<img  src=\"" + Esc(env.sCellImageURL) +
                "\" border=0 width=16 height=16 style=\"display:inline-block\" title=\"The value of the currently "
                "active cell in Excel will be displayed here; click on it for extra options\">&nbsp;";
    page += "<strong>";
    if (!state.m_sExcelValue.empty())
        page += "<a href=\"zedra://DOCOMMAND/EXCELVALUE_MENU\">" + Esc(state.m_sExcelValue) + "</a>";
    page += "</strong></div>";
    page += kBox + Switch("WordOn", options.bWordOn) + "</span> ";
    if (!env.sWordImageURL.empty())
        page += "<img src=\"" + Esc(env.sWordImageURL) +
                "\" border=0 width=16 height=16 style=\"display:inline-block\" title=\"The current word or selection "
                "in Word will be displayed here; click on it for extra options\">&nbsp;";
    // Without a word the two search commands are plain text, as there is nothing for them to
    // search.
    const bool haveWord = !state.m_sWordText.empty();
    page += "<strong>";
    if (haveWord)
        page += "<a href=\"zedra://DOCOMMAND/WORDVALUE_MENU\">" + Esc(state.m_sWordText) + "</a>";
    page += "</strong> &middot; ";
    page += haveWord ? "<a href=\"zedra://DOCOMMAND/F6\">F6 Search</a>" : "F6 Search";
    page += " &middot; ";
    page += haveWord ? "<a href=\"zedra://DOCOMMAND/F3\">F3 Search</a>" : "F3 Search";
    page += "</div>";

    zcStopWatch render;
    if (results.aMatches.empty()) {
        // Remembers the word that the notice names, which is the word even if a cell was searched
        // as well.
        state.m_sNoResultsText = state.m_sWordText;
        page += "<div style=\"border-bottom:1px solid blue;color:#AD0000;padding-top:2px;padding-bottom:2px\"><b>" +
                Esc(state.m_sWordText) + "</b>: NO RESULTS [ <a href=\"zedra://ADD/\">Add New</a> ]";
        // The two hints name settings that can hide matches, each only when it stands the hiding
        // way.
        if (options.bUseFilters)
            page += " ['Use filters' is ON]";
        if (!options.bIncludeIncomplete)
            page += " ['Include incomplete' is OFF]";
        page += "</div>";
        if (!m_sLastMatchesHTML.empty())
            page += "<p>Last matches:</p>" + m_sLastMatchesHTML;
    } else {
        std::string block = "<div style=\"border-bottom:1px solid blue;padding-top:2px;padding-bottom:2px\">";
        if (env.bDeveloper)
            block += "[" + std::to_string(m_nCounter) + "ms,matches=" + std::to_string(results.aMatches.size()) + "]";
        // Emptied before rendering and set again only after the last match, so a page given up in
        // between leaves no half-built block behind.
        m_sLastMatchesHTML.clear();
        const size_t total = results.aMatches.size();
        // The list is cut at the limit, but the numbering uses the full total: "3/120" tells the
        // user that there are more than are shown.
        const size_t shown = std::min<size_t>(total, kWordPageMaxShown);
        for (size_t i = 0; i < shown; ++i) {
            const zsMatchInfo& m = results.aMatches[i];
            // A match without a document is skipped, and its number is then missing from the
            // sequence.
            if (ZSOFTASSERT(m.pDoc != nullptr, "pMatchingDoc!=NULL"))
                continue;
            const std::wstring path = env.pManager ? env.pManager->GetDocumentPath(m.pDoc) : std::wstring();
            block += "<strong>" + std::to_string(i + 1) + "/" + std::to_string(total) + ": ";
            // The link carries the position in results.aMatches, so that list has to keep its
            // order for as long as the page is shown.
            if (!m.sText.empty())
                block += "<a href=\"zedra://TEXT_COMMAND_MENU/" + std::to_string(i) + "\">" + Esc(m.sText) + "</a>";
            else
                block += "&middot;";
            block += "</strong><br>";
            if (!path.empty())
                block += "<div style=\"font-size:0.8em\">" + Esc(path) + "</div>";
            // An entry is rendered; a translation unit (no entry) shows its lines.
            if (m.pEntry) {
                // One entry that fails ends the page. Tick then reports GIVEN_UP and the window
                // keeps what it had.
                if (!RenderEntry(state, m, env, block))
                    return false;
            } else if (!m.aLines.empty()) {
                block += kMatchBox;
                zcResultsHTMLGenerator::GenerateLines(block, static_cast<int>(i), m.aLines);
                block += "</div>";
            }
        }
        block += "</div>";
        // Kept for a later search without matches, which shows this block again under its notice.
        m_sLastMatchesHTML = block;
        page += block;
    }
    // Closes the indented div opened right after the header; the boxes and matches inside have
    // closed their own.
    page += "</div>";
    page += "<p><i>Please avoid closing Word while this window is open. Please close this tool first, then "
            "Word.</i></p></body></html>";
    g_SearchTimings.Set(L"Word.GenHTML", static_cast<int>(render.GetTime()));
    return true;
}
