/*
 * Turns an analyzer's parse of one entry into a single HTML block. The analyzer's pass over the
 * entry yields the matching places; each is parsed again from "root", and every match on top of
 * the resulting stack becomes one line. While those lines are written, the action patterns that
 * fit a rule name are gathered in a set. The action list comes last because its marking needs that
 * set complete.
 */
#include "editor/preview/analyzerview.h"

#include <set>
#include <vector>

#include "quendle/filter/parserfilter.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/highlight.h"
#include "quendle/text/escape.h"
#include "quendle/text/regex.h"
#include "quendle/text/utf.h"

namespace
{
std::string Esc(const std::wstring& text)
{
    return zToUTF8(zEscapeHTMLChars(text));
}

/// One match line; `matched` receives the action patterns its rule name fits.
void AppendMatch(std::string& out, const zcParser& parser, const zsMatch& m, std::set<std::wstring>& matched)
{
    bool flagged = false;
    // Matches without a rule name and chain matches are never tied to an action. The loop does not
    // stop at the first fit: every fitting pattern has to reach the set, or its action would be
    // left unmarked below. Plain equality is tried before the pattern is used as a regex.
    if (!m.sRuleItem.empty() && !m.IsChain())
        for (const auto& action : parser.m_Actions)
            if (action.first == m.sRuleItem || zRegMatch(m.sRuleItem, action.first, true)) {
                flagged = true;
                matched.insert(action.first);
            }
    out += "<br>";
    if (flagged)
        out += "<span style=\"background-color:#FFDDDD\">";
    out += "match:";
    if (!m.sRuleItem.empty())
        out += "(rule=<b><span style=\"color:navy\">" + Esc(m.sRuleItem) + "</span></b>)";
    if (m.node) {
        out += "(node)";
        if (zcElement* element = m.node->GetElement())
            out += "(" + Esc(element->GetName()) + ")";
        if (m.node->IsKindOfClass(NODE_TEXTNODE)) {
            const std::wstring text = static_cast<zcText*>(m.node)->GetText();
            out += " text[" + std::to_string(m.nOffset) + "," + std::to_string(m.nLength) + "]";
            // A negative offset must be caught first, as the casts to size_t below would turn it
            // into a huge number.
            if (m.nOffset < 0) {
                out += "[<b>chain?</b>] <b>&ldquo;" + Esc(text) + "&rdquo;</b>";
            } else if (m.nOffset > 0 || static_cast<size_t>(m.nLength) < text.size()) {
                // Both values are clamped so that substr cannot throw and the subtraction cannot
                // wrap. For "walked" with offset 0 and length 4, the start is 0 and the length 4:
                // "walk" is highlighted and "ed" follows plain.
                const size_t start = std::min(static_cast<size_t>(m.nOffset), text.size());
                const size_t len = std::min(static_cast<size_t>(std::max(m.nLength, 0)), text.size() - start);
                out += "<b>PARTIAL</b>[<b>&ldquo;" + Esc(text.substr(0, start)) +
                       "<span style=\"background-color:#CCFFCC;\">" + Esc(text.substr(start, len)) + "</span>" +
                       Esc(text.substr(start + len)) + "&rdquo;</b>]";
            } else {
                out += "<b>FULLMATCH</b> <b>&ldquo;<span style=\"background-color:#CCCCFF;\">" + Esc(text) +
                       "</span>&rdquo;</b>";
            }
        }
    }
    if (flagged)
        out += "</span>";
}
} // namespace

std::string zParserAnalyzerViewHTML(zcFilterParser* analyzer, zcEntry* entry)
{
    if (!analyzer || !entry)
        return std::string();
    std::string out = "<div class=\"ParserAnalyzer\" style=\"border:1px dotted grey;font-size:0.9em;\">";
    std::set<std::wstring> matched;
    std::vector<zsHighlight> places;
    // When the pass fails, no match lines are written, but the actions are still listed.
    if (analyzer->Pass(entry, &places)) {
        for (const zsHighlight& place : places) {
            if (!place.node)
                continue;
            // Declared inside the loop so that each place starts with an empty result.
            zsParseMatchInfo info;
            if (analyzer->Parse(place.node, L"root", info))
                for (const zsMatch& m : info.TopOfStack())
                    AppendMatch(out, *analyzer, m, matched);
            out += "<br>";
        }
    }
    for (const auto& [pattern, calls] : analyzer->m_Actions) {
        const bool marked = matched.count(pattern) > 0;
        out += "<br>";
        if (marked)
            out += "<span style=\"background-color:#FFDDDD\">";
        out += "<b>ACTION[" + Esc(pattern) + "]:";
        for (const zsParserAction& call : calls) {
            out += Esc(call.sName) + "(";
            for (size_t i = 0; i < call.asParams.size(); ++i)
                out += (i ? ",\"" : "\"") + Esc(call.asParams[i]) + "\"";
            out += ");";
        }
        out += "</b>";
        if (marked)
            out += "</span>";
    }
    return out + "</div>";
}
