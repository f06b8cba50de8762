#pragma once
// The frame's toolbars described as data: the icon size chosen for the screen, and the tools of
// the main toolbar and of the preview formatting toolbar with their images, labels and tooltips
// in the current interface language. The window side creates the toolkit tools from it.
#include <string>
#include <vector>

#include "editor/shell/menustate.h"

/// Icon size, bitmap size and image folder of a toolbar.
struct zsToolbarSizing
{
    int nIconSize = 16;     ///< 16 or 32
    int nLargeIcons = 0;    ///< the process-wide large-icons flag (0 or 1)
    int nBitmapSize = 20;   ///< square tool bitmap size: the icon size, at least 20
    std::wstring sImageFolder;  ///< "Images/Toolbar/16/" or "Images/Toolbar/32/"
};

/// Chooses the sizing for a container of `width` x `height` pixels at content scale `scale`, with
/// the stored preference `stored` (0 automatic; 16 or 32 force that size; anything else is
/// ignored).
zsToolbarSizing zChooseToolbarSizing(int width, int height, double scale, int stored);

/// Tools that the toolkit gives an identifier when they are added.
enum zeGeneratedTool
{
    GENTOOL_NONE,
    GENTOOL_QUICK_SETTINGS,  ///< posts the quick-settings command
    GENTOOL_MULTIDOC,        ///< calls "mdm/open" of the interface "TmpWasFrm"
};

struct zsToolSpec
{
    bool bSeparator = false;
    int nID = 0;                         ///< 0 for a generated tool
    zeGeneratedTool eGenerated = GENTOOL_NONE;
    std::wstring sImage;                 ///< file name in the toolbar image folder
    bool bCommonIcon = false;            ///< the image lies in the data folder's "Common/Icons/<size>/"
    std::wstring sLabel;
    std::wstring sTooltip;
    bool bCheck = false;
};

/// What the choice of main-toolbar tools depends on.
struct zsMainToolbarInputs
{
    bool bOpen = false;        ///< a document is open
    bool bCanEdit = false;     ///< the user may edit entries in it
    int nSections = 0;
};

/// The main toolbar's tools in order, separators between groups.
std::vector<zsToolSpec> zMainToolbarTools(const zsMainToolbarInputs& in,
                                          zeMenuBuild build = BUILD_EDITOR);

/// Identifiers of the preview formatting toolbar.
enum zePreviewToolId
{
    ID_PREVIEW_FIND_NEXT = 20000,
    ID_PREVIEW_FIND_PREVIOUS = 20001,
    ID_PREVIEW_BOLD = 20002,
    ID_PREVIEW_ITALIC = 20003,
    ID_PREVIEW_UNDERLINE = 20004,
    ID_PREVIEW_STRIKETHROUGH = 20005,
    ID_PREVIEW_SUPERSCRIPT = 20006,
    ID_PREVIEW_SUBSCRIPT = 20007,
    ID_PREVIEW_SHOW_TAGS = 20008,
};

/// The preview formatting toolbar's tools in order; the search field stands where the entry with
/// nID -1 is.
std::vector<zsToolSpec> zPreviewToolbarTools();

/// A label as a tool shows it: the text for this platform (ProcessMenuString), without the
/// accelerator after a tab and without mnemonic ampersands ("&&" stays one "&").
std::wstring zToolLabel(const std::wstring& text);

class zcDocument;
class zcAttribute;

/// The main toolbar's index-by choice for a document.
struct zsIndexByChoice
{
    bool bShown = false;      ///< the document gets a choice (translation memory or termbase)
    bool bLanguages = false;  ///< translation memory: the items are languages
    std::vector<std::wstring> aItems;
    int nSelected = -1;       ///< -1: none
    /// Per item, the attribute it indexes by: null for "-" and for languages.
    std::vector<zcAttribute*> aAttributes;
};

/// The choice for `doc` (null: none shown). A translation memory offers the distinct languages of
/// its "tuv" elements in ascending order, the first selected. A termbase offers "-" and then each
/// term field whose element and attribute exist, the first field selected.
zsIndexByChoice zIndexByChoiceFor(zcDocument* doc);
