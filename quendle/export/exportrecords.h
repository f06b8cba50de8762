#pragma once
// The option records of the formatted exporters, beside SExportOptions: what one export of
// HTML, RTF, text or an index does besides the walk. The editor fills them from its stored
// settings (or an option page) and passes them with the target path.
#include <map>
#include <string>

class zcAttribute;
class zcProperties;

/// HTML output forms.
enum zeHTMLOutputAs { zHTML_ONE_FILE = 0, zHTML_FILE_PER_LETTER = 1, zHTML_FILE_PER_ENTRY = 2 };

struct zsHTMLExportOptions
{
    int eOutputAs = zHTML_ONE_FILE;  ///< zeHTMLOutputAs; values out of range count as one file
    std::wstring sTemplateFile;      ///< a page whose "<!--ZEDRA_CONTENT-->" marker takes the body
    bool bUseStylesheets = true;     ///< the style set as CSS classes (otherwise inline styles)
    bool bOverrideImagePath = false;
    std::wstring sImagePathOverride;  ///< folder or address put before image file names
    std::wstring sSoundPathOverride;  ///< the same for sound files ("" = the document's folder)
    bool bGenerateIndex = true;       ///< file per entry: an alphabetic index page "index.html"
    bool bGenerateHeader = true;      ///< whole pages; off: the body's content only
    bool bAudioTag = true;            ///< sounds as HTML5 audio elements (otherwise links)
    bool bAudioTagNoDownload = true;
    bool bAudioTagControls = true;
};

struct zsRTFOptions
{
    bool bRunningHeader = true;   ///< page header with the first and last headword of the page
    bool bColors = false;         ///< the style set's colours (otherwise black on white)
    bool bOpenFile = true;        ///< for the caller: open the file(s) when written
    bool bSplitAlphabet = false;  ///< one file per initial letter ("name_A.rtf", ...)
    bool bGroupConsecutiveParagraphBorders = false;  ///< one border around equal paragraphs
    int nElementID = 4;           ///< the headword field the running header shows
    int nAttributeID = 1;
    zcProperties* pProperties = nullptr;  ///< not owned; not read by the exporter
    // "/Exporters/RichTextFormat" settings.
    bool bGenerateParagraphStyles = false;  ///< paragraph styles also as RTF paragraph styles
    bool bOutputPlainWithDirectionTag = false;
    int nSplitIntoNFiles = 0;               ///< 0: off
    int nSplitIntoFilesOfNEntries = 0;      ///< 0: off
    bool bRTLMarkersAtCharStyles = false;
    bool bLTRMarkersAtCharStyles = false;
    bool bBothDirectionMarkers = false;
    bool bZeroWidthNonJoiner = true;        ///< U+200C after each direction run
};

struct zsTextExportOptions
{
    bool bByteOrderMark = false;  ///< start the file with the UTF-8 byte order mark
    bool bAllStyleSets = false;   ///< for the caller: a file per style set
};

struct zsIndexExportOptions
{
    /// Per section index: the attribute the list is sorted by (falls back to
    /// SExportOptions::pAttrSortBy; null = by headword).
    std::map<int, zcAttribute*> mapSortBy;
};
