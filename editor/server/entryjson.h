#pragma once
// An entry as structured JSON for scripts and web pages: each element node is an object with its
// "id", its "element" name, its "attributes" (name to display text, in the element's order, empty
// values left out) and its "children" in order; a text or CDATA node is {"text": ...}.
#include <string>

class zcNode;

std::wstring zGenerateEntryJSON(zcNode* node);
