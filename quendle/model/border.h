#pragma once
// zcBorder: one border of a style (width, colour, border style, padding).

#include <string>

enum {
    BORDER_NONE = 0,
    BORDER_HIDDEN = 1,
    BORDER_DOTTED = 2,
    BORDER_DASHED = 3,
    BORDER_SOLID = 4,
    BORDER_DOUBLE = 5,
    BORDER_GROOVE = 6,
    BORDER_RIDGE = 7,
    BORDER_INSET = 8,
    BORDER_OUTSET = 9
};

class zcBorder {
public:
    float width = 0.0f;     // points
    std::wstring colour;    // six hex digits "RRGGBB", empty = unset
    int style = BORDER_NONE;
    float padding = 0.0f;   // points

    void SetWidth(float w) { width = w; }
    float GetWidth() const { return width; }
    // Stores the colour when it is six hex digits or empty; otherwise keeps the old one
    // and returns false.
    bool SetColour(const std::wstring& c);
    // The same, throwing std::invalid_argument (colour unchanged) for a text it refuses.
    void SetColourChecked(const std::wstring& c);
    std::wstring GetColour() const { return colour; }
    void SetBorderStyle(int s) { style = s; }
    int GetBorderStyle() const { return style; }
    void SetPadding(float p) { padding = p; }
    float GetPadding() const { return padding; }

    bool operator==(const zcBorder&) const = default;
};
