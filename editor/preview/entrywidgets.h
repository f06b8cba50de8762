#pragma once
// The live parts of a preview row: the entry's HTML, its edit-status marker, its status icons
// and its XML view, each an element of the page owned by one widget. Widgets keep the entry by
// its ID and look it up again on every redraw, so a widget whose entry was deleted does nothing.
#include <string>

#include "Shared/htmlview/widgets.h"
#include "quendle/model/modeldefs.h"

class zcDocument;
class zcEntry;
class zcLanguage;
class zcNode;
class zcStyles;

/// What the entry widgets ask of the window whose preview they live in.
class IPreviewRowHost
{
public:
    virtual ~IPreviewRowHost() = default;
    /// The entry cell's content (UTF-8) of `entry` rendered with `styles`.
    virtual std::string GetEntryContentHTML(zcEntry* entry, const zcStyles* styles) = 0;
    /// The status icons of the entry (UTF-8; "&nbsp;" when there are none).
    virtual std::string GetEntryStatusIconsHTML(zcNode* entry, bool showCheckOut) = 0;
    /// Runs the window's real-time duplicate-ID check on an entry about to be redrawn in place
    /// (the one the full page build runs); `context` names the caller in its warning.
    virtual void CheckEntryDuplicateIDs(zcEntry* entry, const char* context) = 0;
};

/// The new-entry marker (new wins over changed), the unsaved-changes marker or "".
std::string zGenerateEntryEditStatusHTML(const zcNode* node);
/// Appends the entry's XML text, escaped, tags green and element names blue; cut to 523264
/// characters. A null entry appends nothing.
void zGenerateEntryXMLView(std::string& out, zcEntry* entry);

/// A widget owning one element of a page shown by a view with a script runner.
class zcWidgetHTML : public zcWidget
{
public:
    zcWidgetHTML(const CHTMLWidgetManager* view, std::string elementID)
        : m_pView(view), m_sElementID(std::move(elementID))
    {
    }
    ~zcWidgetHTML() override { m_sElementID.clear(); }
    const std::string& GetElementID() const { return m_sElementID; }

protected:
    void Write(const std::string& html) const
    {
        if (m_pView)
            m_pView->SetElementContent(m_sElementID, html);
    }
    const CHTMLWidgetManager* m_pView;
    std::string m_sElementID;
};

class zcWidgetEntryEditStatus : public zcWidgetHTML
{
public:
    zcWidgetEntryEditStatus(const CHTMLWidgetManager* view, std::string id, zcLanguage* language, moID entryID);
    void RedrawWidget() override;
    std::wstring GetTypeName() const override { return L"zcWidgetEntryEditStatus"; }

private:
    zcLanguage* m_pLanguage;
    moID m_nEntryID;
};

class zcWidgetEntryHTML : public zcWidgetHTML
{
public:
    /// `editable`: the rendering edited in place on an edit page (its redraw would drop the page's
    /// edit IDs and the caret; the others are read-only renderings of the same entry).
    zcWidgetEntryHTML(IPreviewRowHost* host, const CHTMLWidgetManager* view, std::string id, zcLanguage* language,
                      moID entryID, const zcStyles* styles, bool editable = false);
    void RedrawWidget() override;
    std::wstring GetTypeName() const override { return L"zcWidgetEntryHTML"; }
    bool IsEditableRendering() const { return m_bEditable; }

private:
    IPreviewRowHost* m_pHost;
    zcLanguage* m_pLanguage;
    moID m_nEntryID;
    const zcStyles* m_pStyles;
    bool m_bEditable;
};

class zcWidgetEntryStatus : public zcWidgetHTML
{
public:
    zcWidgetEntryStatus(IPreviewRowHost* host, const CHTMLWidgetManager* view, std::string id, zcLanguage* language,
                        moID entryID);
    void RedrawWidget() override;
    std::wstring GetTypeName() const override { return L"zcWidgetEntryStatus"; }

private:
    IPreviewRowHost* m_pHost;
    zcLanguage* m_pLanguage;
    moID m_nEntryID;
};

class zcWidgetEntryXML : public zcWidgetHTML
{
public:
    zcWidgetEntryXML(const CHTMLWidgetManager* view, std::string id, zcLanguage* language, moID entryID);
    void RedrawWidget() override;
    std::wstring GetTypeName() const override { return L"zcWidgetEntryXML"; }

private:
    zcLanguage* m_pLanguage;
    moID m_nEntryID;
};
