#pragma once
// Values edited in the preview page back to the inline markup of field values. The page sends
// the whole content of an edited value element (its inner HTML as the engine has it); this turns
// it into the stored form: text with "%" doubled (so a percent sign stays a percent sign),
// bold/italic/underline/strike-through/superscript/subscript as "%b" "%i" "%u" "%k" "%r" "%l"
// around the marked text, line breaks as "%n". Formatting the engine writes as a span style
// (font-weight, font-style, text-decoration, vertical-align) counts as the same markup. Spans
// and fonts without such styling are dropped with their text kept. Anything else (images,
// links, tables, lists, scripts) cannot be rebuilt: the conversion fails and nothing is stored.
#include <string>

/// The stored markup of a value element's inner HTML; false when it holds what markup cannot
/// express.
bool zPageHTMLToMarkup(const std::wstring& html, std::wstring& markup);

/// Plain text as markup: every "%" doubled.
std::wstring zTextToMarkup(const std::wstring& text);
