/*
 * Builds the HTML for the parts of a preview row and writes it into the page elements their
 * widgets own. Each redraw looks the entry up by ID in its language, generates the markup and
 * hands it to Write. Content and status icons come from the row host, while the edit marker and
 * XML view are generated here. The widgets hold plain pointers to language, host and styles, which
 * must outlive them.
 */
#include "editor/preview/entrywidgets.h"

#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/text/escape.h"
#include "quendle/text/regex.h"
#include "quendle/text/utf.h"

namespace
{
// Searching resumes behind the inserted text, because the replacements used here contain the
// searched text themselves; starting at its beginning would never end.
void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to)
{
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::wstring::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

zcEntry* Find(zcLanguage* language, moID id)
{
    return language ? language->FindEntryByID(id) : nullptr;
}
} // namespace

std::string zGenerateEntryEditStatusHTML(const zcNode* node)
{
    const auto* entry = node && node->IsKindOfClass(NODE_ENTRY) ? static_cast<const zcEntry*>(node) : nullptr;
    if (!entry)
        return std::string();
    if (entry->IsNew())
        return "<a style=\"text-decoration:none\" href=\"#\" title=\"New entry (unsaved)\">!\xF0\x9F\x86\x95</a>";
    if (entry->HasChanged())
        return "<a style=\"text-decoration:none\" href=\"#\" title=\"Unsaved changes\">*</a>";
    return std::string();
}

void zGenerateEntryXMLView(std::string& out, zcEntry* entry)
{
    if (!entry)
        return;
    zcDebugInfo scope("zGenerateEntryXMLView");
    try {
        // Escaping has to come first: the spans added below are real markup and would otherwise be
        // shown as text.
        std::wstring xml = zEscapeHTMLChars(entry->GenerateXML(true, false, true));
        ReplaceAll(xml, L"&lt;", L"<span style=\"color:#218429\">&lt;");
        ReplaceAll(xml, L"&gt;", L"&gt;</span>");
        // Three patterns color the name in a start tag with attributes, one without, and an end
        // tag. In "&lt;b&gt;" the second one wraps just the "b". Names holding anything but ASCII
        // letters match none of them and stay green.
        zRegReplaceW(xml, L"&lt;([A-Za-z]+) ", L"&lt;<span style=\"color:#3152A5\">\\1</span> ");
        zRegReplaceW(xml, L"&lt;([A-Za-z]+)&gt;", L"&lt;<span style=\"color:#3152A5\">\\1</span>&gt;");
        zRegReplaceW(xml, L"&lt;/([A-Za-z]+)&gt;", L"&lt;/<span style=\"color:#3152A5\">\\1</span>&gt;");
        // The limit counts the added spans too, and wide characters rather than UTF-8 bytes.
        if (xml.size() > 523264)
            xml.resize(523264);
        out += zToUTF8(xml);
    } catch (...) {
        // Only the first failure of the run is reported, since redraws could repeat it endlessly.
        // The message goes into the page each time, and as `out` is appended to last, no partial
        // XML precedes it.
        static bool reported = false;
        if (!reported) {
            reported = true;
            ZSOFTASSERT(false, "0");
        }
        out += "(Unexpected error generating and displaying XML)";
    }
}

zcWidgetEntryEditStatus::zcWidgetEntryEditStatus(const CHTMLWidgetManager* view, std::string id,
                                                 zcLanguage* language, moID entryID)
    : zcWidgetHTML(view, std::move(id)), m_pLanguage(language), m_nEntryID(entryID)
{
}

void zcWidgetEntryEditStatus::RedrawWidget()
{
    if (!m_pLanguage)
        return;
    zcDebugInfo scope("zcWidgetEntryEditStatus::RedrawWidget");
    // An empty marker is written as well, which clears the old one once the entry is saved.
    if (zcEntry* entry = Find(m_pLanguage, m_nEntryID))
        Write(zGenerateEntryEditStatusHTML(entry));
}

zcWidgetEntryHTML::zcWidgetEntryHTML(IPreviewRowHost* host, const CHTMLWidgetManager* view, std::string id,
                                     zcLanguage* language, moID entryID, const zcStyles* styles, bool editable)
    : zcWidgetHTML(view, std::move(id)),
      m_pHost(host),
      m_pLanguage(language),
      m_nEntryID(entryID),
      m_pStyles(styles),
      m_bEditable(editable)
{
}

void zcWidgetEntryHTML::RedrawWidget()
{
    if (!m_pLanguage || !m_pHost)
        return;
    zcDebugInfo scope("zcWidgetEntryHTML::RedrawWidget");
    if (zcEntry* entry = Find(m_pLanguage, m_nEntryID)) {
        // The check may change node IDs, so it must run before the content is rendered, or the
        // page would show the old ones.
        m_pHost->CheckEntryDuplicateIDs(entry, "EntryRedraw");
        Write(m_pHost->GetEntryContentHTML(entry, m_pStyles));
    }
}

zcWidgetEntryStatus::zcWidgetEntryStatus(IPreviewRowHost* host, const CHTMLWidgetManager* view, std::string id,
                                         zcLanguage* language, moID entryID)
    : zcWidgetHTML(view, std::move(id)), m_pHost(host), m_pLanguage(language), m_nEntryID(entryID)
{
}

void zcWidgetEntryStatus::RedrawWidget()
{
    if (!m_pLanguage)
        return;
    zcDebugInfo scope("zcWidgetEntryStatus::RedrawWidget");
    // Without a host the element is emptied, whereas the content widget leaves its element alone.
    if (zcEntry* entry = Find(m_pLanguage, m_nEntryID))
        Write(m_pHost ? m_pHost->GetEntryStatusIconsHTML(entry, true) : std::string());
}

zcWidgetEntryXML::zcWidgetEntryXML(const CHTMLWidgetManager* view, std::string id, zcLanguage* language,
                                   moID entryID)
    : zcWidgetHTML(view, std::move(id)), m_pLanguage(language), m_nEntryID(entryID)
{
}

void zcWidgetEntryXML::RedrawWidget()
{
    if (!m_pLanguage)
        return;
    zcDebugInfo scope("zcWidgetEntryXML::RedrawWidget");
    if (zcEntry* entry = Find(m_pLanguage, m_nEntryID)) {
        // The generator appends, so each redraw starts from an empty string.
        std::string html;
        zGenerateEntryXMLView(html, entry);
        Write(html);
    }
}
