#pragma once
// zcStyle: how one element type or one attribute type of a style set is rendered (character
// formatting, colours, surrounding texts, paragraph layout, borders, table roles, smart-style
// script). zcStyleElement and zcStyleAttribute bind it to its element or attribute type.

#include <cstdint>
#include <string>
#include <vector>

#include "quendle/base/objectlife.h"
#include "quendle/model/border.h"
#include "quendle/model/numbering.h"

class zcElement;
class zcAttribute;

enum { STYLE_ELEMENT = 0, STYLE_ATTRIBUTE = 1 };
enum { STYLE_INHERIT = -1, STYLE_OFF = 0, STYLE_ON = 1, STYLE_INVERT = 2 };
enum { zUNIT_PT = 0, zUNIT_CM = 1, zUNIT_PERCENT = 2, zUNIT_PIXELS = 3 };
enum zeAlignment { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2, ALIGN_JUSTIFY = 3 };

struct zcTableCell {
    bool m_bStart = false;
    bool m_bEnd = false;
};

struct zcRGB {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const zcRGB&) const = default;
};

// True for exactly six hexadecimal digits (either case), no "#".
bool IsValidColourString(const std::wstring& text);
bool IsValidColourString(const std::string& text);
// Six hex digits to a colour; false (and black) when the text is not valid.
bool HexToColour(const std::string& hex, zcRGB& out);
zcRGB HexToColour(const std::string& hex);
// True when the colour is dark enough that light text reads better on it (luma < 128).
// Invalid texts count as not darkish.
bool zIsColourDarkish(const std::string& hex);

class zcStyle {
public:
    zcStyle() = default;
    virtual ~zcStyle() { zNotifyObjectDestroyed(this); }
    zcStyle(const zcStyle&) = default;
    zcStyle& operator=(const zcStyle&) = default;

    virtual int GetType() const = 0;

    // Fields, in this order; the bindings read and write them directly.
    std::string m_sCompiledHandle;
    std::wstring sFont;
    float fSize = 0.0f;  // points; below 1 = inherit
    int nB = STYLE_INHERIT, nI = STYLE_INHERIT, nU = STYLE_INHERIT, nSup = STYLE_INHERIT,
        nSub = STYLE_INHERIT, nSC = STYLE_INHERIT, nC = STYLE_INHERIT;
    std::wstring sColourF, sColourB;  // "RRGGBB" or empty (unset)
    std::wstring sBeforeI, sAfterI, sBeforeO, sAfterO, sBeforeG, sAfterG, sBetween;
    bool bParagraph = false;
    int eAlignment = ALIGN_LEFT;
    float fIndentNested = 0.0f, fIndent = 0.0f, fIndentL = 0.0f, fIndentR = 0.0f,
          fSpaceA = 0.0f, fSpaceB = 0.0f;
    zcBorder BorderT, BorderB, BorderL, BorderR;
    std::wstring sHTMLStyle;
    std::wstring m_sContentOverride;
    std::wstring m_sLuaModifier;
    std::vector<std::wstring> m_asFutureStyles;
    bool m_bTableG = false, m_bTable = false, m_bRow = false, m_bCol = false,
         m_bTableB = false, m_bRowB = false, m_bColB = false, m_bColE = false,
         m_bTableE = false, m_bRowE = false;
    zcBorder m_TableBorder;
    float m_fTableWidth = 0.0f;
    int m_nTableWidthUnit = zUNIT_PERCENT;
    float m_fCellWidth = 0.0f;
    int m_nCellWidthUnit = zUNIT_PERCENT;
    bool m_bHidden = false;
    std::wstring m_sTableHeadings;

    // One-line text form: an RFC 4180 record whose first field is "v1", then every field
    // above in order (each border as four fields). Unknown trailing fields are ignored.
    std::wstring GetStyleAsCSVString() const;
    // Reads that form. On any error (wrong version, bad number, invalid colour) returns
    // false and leaves the style unchanged. Missing trailing fields keep their values.
    bool SetStyleFromCSVString(const std::wstring& text);
    // The same for a caller that must report bad input: throws std::invalid_argument (the
    // style unchanged) when the text is not a style line.
    void SetStyleFromCSVStringChecked(const std::wstring& text);

    // Colours: an invalid text (not six hex digits, not empty) is refused; returns false.
    bool SetColourF(const wchar_t* colour);
    bool SetColourB(const wchar_t* colour);
    std::wstring GetColourF() const { return sColourF; }
    std::wstring GetColourB() const { return sColourB; }
    void SetFont(const wchar_t* font) { sFont = font ? font : L""; }
    std::wstring GetFont() const { return sFont; }

    void SetBeforeI(const wchar_t* s) { sBeforeI = s ? s : L""; }
    void SetAfterI(const wchar_t* s) { sAfterI = s ? s : L""; }
    void SetBeforeO(const wchar_t* s) { sBeforeO = s ? s : L""; }
    void SetAfterO(const wchar_t* s) { sAfterO = s ? s : L""; }
    void SetBeforeG(const wchar_t* s) { sBeforeG = s ? s : L""; }
    void SetAfterG(const wchar_t* s) { sAfterG = s ? s : L""; }
    void SetBetween(const wchar_t* s) { sBetween = s ? s : L""; }
    std::wstring GetBeforeI() const { return sBeforeI; }
    std::wstring GetAfterI() const { return sAfterI; }
    std::wstring GetBeforeO() const { return sBeforeO; }
    std::wstring GetAfterO() const { return sAfterO; }
    std::wstring GetBeforeG() const { return sBeforeG; }
    std::wstring GetAfterG() const { return sAfterG; }
    std::wstring GetBetween() const { return sBetween; }

    void SetTableHeadings(const std::wstring& s) { m_sTableHeadings = s; }
    std::wstring GetTableHeadings() const { return m_sTableHeadings; }
    void SetLuaModifier(const wchar_t* s) { m_sLuaModifier = s ? s : L""; }
    std::wstring GetLuaModifier() const { return m_sLuaModifier; }
    bool HasLuaModifier() const;  // true when the script has a non-blank character
    void SetContentOverride(const wchar_t* s) { m_sContentOverride = s ? s : L""; }
    std::wstring GetContentOverride() const { return m_sContentOverride; }
    bool HasContentOverride() const { return !m_sContentOverride.empty(); }

    // Field accessors.
    void SetFontSize(float v) { fSize = v; }
    float GetFontSize() const { return fSize; }
    void SetBold(int v) { nB = v; }
    int GetBold() const { return nB; }
    void SetItalics(int v) { nI = v; }
    int GetItalics() const { return nI; }
    void SetUnderline(int v) { nU = v; }
    int GetUnderline() const { return nU; }
    void SetSuperscript(int v) { nSup = v; }
    int GetSuperscript() const { return nSup; }
    void SetSubscript(int v) { nSub = v; }
    int GetSubscript() const { return nSub; }
    void SetSmallCaps(int v) { nSC = v; }
    int GetSmallCaps() const { return nSC; }
    void SetCaps(int v) { nC = v; }
    int GetCaps() const { return nC; }
    void SetParagraph(bool v) { bParagraph = v; }
    bool GetParagraph() const { return bParagraph; }
    void SetAlignment(int v) { eAlignment = v; }
    int GetAlignment() const { return eAlignment; }
    void SetIndentNested(float v) { fIndentNested = v; }
    float GetIndentNested() const { return fIndentNested; }
    void SetIndent(float v) { fIndent = v; }
    float GetIndent() const { return fIndent; }
    void SetIndentL(float v) { fIndentL = v; }
    float GetIndentL() const { return fIndentL; }
    void SetIndentR(float v) { fIndentR = v; }
    float GetIndentR() const { return fIndentR; }
    void SetSpaceA(float v) { fSpaceA = v; }
    float GetSpaceA() const { return fSpaceA; }
    void SetSpaceB(float v) { fSpaceB = v; }
    float GetSpaceB() const { return fSpaceB; }
    bool IsHidden() const { return m_bHidden; }
    void SetHidden(bool v = true) { m_bHidden = v; }
    void ClearHidden() { m_bHidden = false; }
    void ToggleHidden() { m_bHidden = !m_bHidden; }
    void SetTableG(bool v) { m_bTableG = v; }
    bool GetTableG() const { return m_bTableG; }
    void SetTable(bool v) { m_bTable = v; }
    bool GetTable() const { return m_bTable; }
    void SetRow(bool v) { m_bRow = v; }
    bool GetRow() const { return m_bRow; }
    void SetCol(bool v) { m_bCol = v; }
    bool GetCol() const { return m_bCol; }
    void SetTableB(bool v) { m_bTableB = v; }
    bool GetTableB() const { return m_bTableB; }
    void SetRowB(bool v) { m_bRowB = v; }
    bool GetRowB() const { return m_bRowB; }
    void SetColB(bool v) { m_bColB = v; }
    bool GetColB() const { return m_bColB; }
    void SetColE(bool v) { m_bColE = v; }
    bool GetColE() const { return m_bColE; }
    void SetTableE(bool v) { m_bTableE = v; }
    bool GetTableE() const { return m_bTableE; }
    void SetRowE(bool v) { m_bRowE = v; }
    bool GetRowE() const { return m_bRowE; }
    void SetTableWidth(float v) { m_fTableWidth = v; }
    float GetTableWidth() const { return m_fTableWidth; }
    void SetTableWidthUnit(int v) { m_nTableWidthUnit = v; }
    int GetTableWidthUnit() const { return m_nTableWidthUnit; }
    void SetCellWidth(float v) { m_fCellWidth = v; }
    float GetCellWidth() const { return m_fCellWidth; }
    void SetCellWidthUnit(int v) { m_nCellWidthUnit = v; }
    int GetCellWidthUnit() const { return m_nCellWidthUnit; }
    const zcBorder* GetTableBorder() const { return &m_TableBorder; }
    zcBorder* TableBorder() { return &m_TableBorder; }

    // True when the character formatting (font, size, the seven switches, colours), the
    // paragraph layout (paragraph flag, alignment, indents, spacing), the four borders and
    // the hidden flag equal the other's. Texts, scripts and table settings are not compared.
    bool SameFormatting(const zcStyle& other) const;
    // True when every field above equals the other's: the formatting, the texts, the HTML
    // style, the content override, the script and its compiled handle, the table settings and
    // headings (all that GetStyleAsCSVString writes), without making either text.
    bool SameValues(const zcStyle& other) const;
};

class zcStyleElement : public zcStyle {
public:
    zcStyleElement() = default;
    explicit zcStyleElement(zcElement* elem) : pElement(elem) {}
    int GetType() const override { return STYLE_ELEMENT; }

    zcElement* pElement = nullptr;  // not owned
};

class zcStyleAttribute : public zcStyle {
public:
    zcStyleAttribute() = default;
    zcStyleAttribute(zcElement* elem, zcAttribute* attr) : pElement(elem), pAttribute(attr) {}
    int GetType() const override { return STYLE_ATTRIBUTE; }

    zcElement* pElement = nullptr;     // not owned
    zcAttribute* pAttribute = nullptr; // not owned
    std::vector<zcAutoNumber> aAutoNumber;  // one rule per nesting depth, depth 1 first
};
