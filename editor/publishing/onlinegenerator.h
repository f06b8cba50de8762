#pragma once
// The published entry's HTML: COnlineGenerator writes the publishing front end's links and media
// markup into the HTML generator's output; COnlineExport is the formatted exporter of one entry
// that drives it. Every value put into markup is escaped for its place, so a stored file name
// cannot leave its attribute or script string.
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "editor/publishing/onlineoptions.h"
#include "quendle/export/exportformatted.h"
#include "quendle/export/htmlgenerator.h"

/// Map from a node ID to its published entry ID.
using zcOnlineEntryIDMap = std::unordered_map<unsigned, int>;

class COnlineGenerator : public zcHTMLGenerator
{
public:
    /// Use-CSS off, class names as options.AlwaysOutputClassNames; the options are copied.
    explicit COnlineGenerator(const SOnlineExportOptions& options);

    /// The switches every user of the generator sets before generating: use-CSS from the options'
    /// UseCSS, and fragments only (no page head).
    void ApplyExportSwitches();
    /// The run's map (not owned; null: links carry the target's node ID).
    void SetEntryIDMap(zcOnlineEntryIDMap* map) { m_pEntryIDs = map; }
    const SOnlineExportOptions& GetOptions() const { return m_Options; }

    void BeginHyperlinkAttr(zcNode* node, const zcAttribute* attr, bool clickable, const std::wstring& url) override;
    void EndHyperlinkAttr(zcNode* node, const zcAttribute* attr) override;
    /// "<a href="index.php?qi=<published ID>">". A target missing from the map is written as
    /// plain text (no anchor), logged once per target, and the map is left as it is.
    void BeginHyperlink(zcEntry* target, bool clickable, zcReferences* refs) override;
    void EndHyperlink() override;
    /// <img class="zedra" src="..."> below OverridePathImages, else the dictionary's sound path.
    void WriteImageFile(const std::wstring& name) override;
    /// The audio element (AudioTag on) or the speaker image that plays "sound.php?file=<name>".
    void WriteSoundFile(const std::wstring& name, const std::wstring& label) override;
    /// <video controls><source src="<name>" type="<MIME type>"></video>; no override folder.
    void WriteVideoFile(const std::wstring& name) override;

private:
    zcOnlineEntryIDMap* m_pEntryIDs = nullptr;
    std::wstring m_sLinkFormat = L"index.php?qi=%d";
    SOnlineExportOptions m_Options;
    std::vector<bool> m_abLinkOpen;    ///< per open hyperlink: whether an anchor was written
    std::set<unsigned> m_MissingLogged;
};

/// The formatted exporter of one published entry: brackets every element and attribute with the
/// generator's attribute-hyperlink hooks.
class COnlineExport : public zcExportFormatted
{
public:
    ~COnlineExport() override = default;
    void BeginElement(zcNode* node, const zcStyle* style) override;
    void EndElement(zcNode* node, const zcStyle* style) override;
    void BeginAttribute(zcNode* node, zcElement* elem, const zcAttribute* attr, const zcStyle* style,
                        const std::wstring& value) override;
    void EndAttribute(zcNode* node, zcElement* elem, const zcAttribute* attr, const zcStyle* style) override;
    void WriteReferencesBegin(zcReferences* refs) override;
};
