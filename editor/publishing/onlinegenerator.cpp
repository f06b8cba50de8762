/*
 * Turns one entry into the HTML that the publishing front end shows. COnlineExport drives the
 * formatted exporter and calls the generator's hooks around each element and attribute, while
 * COnlineGenerator writes the link and media tags. Link targets are looked up in the run's map
 * from node ID to entry ID, which the generator does not own, so the map must outlive the
 * generating. A stack with one flag per open hyperlink keeps anchors paired. The options copied at
 * construction choose the media folders and the form of the sound markup.
 */
#include "editor/publishing/onlinegenerator.h"

#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"
#include "quendle/text/mime.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace {

// The text as the value of an HTML attribute in double quotes, UTF-8.
std::string Attr(const std::wstring& text)
{
    return zToUTF8(zEscapeHTMLChars(text));
}

}  // namespace

COnlineGenerator::COnlineGenerator(const SOnlineExportOptions& options) : m_Options(options)
{
    // CSS stays off until ApplyExportSwitches takes it from the options, so a caller that leaves
    // out that call gets output without it whatever UseCSS says.
    SetUseCSS(false);
    SetAlwaysOutputClassNames(m_Options.AlwaysOutputClassNames);
}

void COnlineGenerator::ApplyExportSwitches()
{
    SetUseCSS(m_Options.UseCSS);
    SetFullPage(false);
}

// Writes nothing, so the hook calls that COnlineExport makes around elements and attributes add no
// markup here.
void COnlineGenerator::BeginHyperlinkAttr(zcNode*, const zcAttribute*, bool, const std::wstring&) {}

void COnlineGenerator::EndHyperlinkAttr(zcNode*, const zcAttribute*) {}

// With a map, a target with node ID 57 mapped to 1203 gives index.php?qi=1203. Every call pushes
// one flag, also for a null or unpublished target, so that the matching EndHyperlink knows whether
// there is an anchor to close.
void COnlineGenerator::BeginHyperlink(zcEntry* target, bool, zcReferences*)
{
    bool open = false;
    if (target) {
        const unsigned nodeID = (unsigned)target->GetID();
        int published = (int)nodeID;
        open = true;
        if (m_pEntryIDs) {
            // Looked up with find because operator[] would insert a 0 for the missing node, and
            // later links to it would then point at entry 0.
            auto it = m_pEntryIDs->find(nodeID);
            if (it == m_pEntryIDs->end()) {
                open = false;
                if (m_MissingLogged.insert(nodeID).second)
                    moLog("Online export: a cross-reference to entry node %u, which is not published, is written "
                          "as plain text",
                          nodeID);
            } else {
                published = it->second;
            }
        }
        if (open)
            OutStrA("<a href=\"" + Attr(zStrFormat(m_sLinkFormat.c_str(), published)) + "\">");
    }
    m_abLinkOpen.push_back(open);
}

void COnlineGenerator::EndHyperlink()
{
    // Guards against an end without a begin: back() and pop_back() on an empty vector are
    // undefined.
    if (m_abLinkOpen.empty())
        return;
    if (m_abLinkOpen.back())
        OutStrA("</a>");
    m_abLinkOpen.pop_back();
}

void COnlineGenerator::WriteImageFile(const std::wstring& name)
{
    std::wstring folder = m_Options.OverridePathImages;
    if (folder.empty() && GetDoc() && GetDoc()->GetDictionary()) {
        // The path may be null, and building a wstring from a null pointer is undefined, so null
        // becomes an empty folder.
        const wchar_t* soundPath = GetDoc()->GetDictionary()->GetSoundPath();
        folder = soundPath ? soundPath : L"";
    }
    OutStrA("<img class=\"zedra\" src=\"" + Attr(zPathCombineW(folder, name)) + "\" border=\"0\">");
}

void COnlineGenerator::WriteSoundFile(const std::wstring& name, const std::wstring&)
{
    const std::wstring path =
        m_Options.OverridePathSounds.empty() ? name : zPathCombineW(m_Options.OverridePathSounds, name);
    if (m_Options.AudioTag) {
        std::string open = "<audio";
        if (m_Options.AudioTagControls)
            open += " controls";
        if (m_Options.AudioTagNoDownload)
            open += " controlsList=\"nodownload\"";
        OutStrA(open + ">");
        OutStrA("<source src=\"" + Attr(path) + "\" type=\"audio/mpeg\">");
        OutStrA("</audio>");
        return;
    }
    // The address is percent-encoded, so it holds no quote; the script string and the attribute
    // are escaped all the same.
    const std::wstring call =
        L"zPlaySound(this,'zSndElem','sound.php?file=" + zEscapeJSString(zFromUTF8(zURLEscape(path))) + L"');";
    // The escapes go on in the reverse of the order they come off: the attribute is decoded first,
    // then the script string, and the percent-encoding last, when the address is requested.
    OutStrA("<img onclick=\"" + Attr(call) +
            "\" class=\"snd_normal\" border=0 src=\"/shared/speaker.gif\" width=16 height=14>");
}

void COnlineGenerator::WriteVideoFile(const std::wstring& name)
{
    OutStrA("<video controls><source src=\"" + Attr(name) + "\" type=\"" + Attr(zGetMIMEType(name)) +
            "\"></video>");
}

void COnlineExport::BeginElement(zcNode* node, const zcStyle* style)
{
    zcExportFormatted::BeginElement(node, style);
    if (m_pGen)
        m_pGen->BeginHyperlinkAttr(node, nullptr, false, L"");
}

void COnlineExport::EndElement(zcNode* node, const zcStyle* style)
{
    zcExportFormatted::EndElement(node, style);
    if (m_pGen)
        m_pGen->EndHyperlinkAttr(node, nullptr);
}

void COnlineExport::BeginAttribute(zcNode* node, zcElement* elem, const zcAttribute* attr, const zcStyle* style,
                                   const std::wstring& value)
{
    zcExportFormatted::BeginAttribute(node, elem, attr, style, value);
    if (m_pGen)
        m_pGen->BeginHyperlinkAttr(node, attr, false, value);
}

void COnlineExport::EndAttribute(zcNode* node, zcElement* elem, const zcAttribute* attr, const zcStyle* style)
{
    // The hook runs before the base ends the attribute, mirroring BeginAttribute, so that anything
    // it writes stays nested inside.
    if (m_pGen)
        m_pGen->EndHyperlinkAttr(node, attr);
    zcExportFormatted::EndAttribute(node, elem, attr, style);
}

void COnlineExport::WriteReferencesBegin(zcReferences* refs)
{
    zcExportFormatted::WriteReferencesBegin(refs);
}
