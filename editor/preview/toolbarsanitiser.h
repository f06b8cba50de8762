#pragma once
// The output of a document's own preview toolbar script made safe for the page: only simple
// formatting tags survive (b, i, u, em, strong, span, small, big, sup, sub, br, font with a
// colour, a with an http or https address); every other tag, every other attribute, script and
// style content, comments and program links are dropped; text is escaped.
#include <string>

/// The sanitised HTML (UTF-8) of `html`.
std::string zSanitiseToolbarHTML(const std::wstring& html);
