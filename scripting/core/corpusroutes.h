#pragma once
// What the bound methods of a corpus do: the corpus's own call with its lock held for the call
// (texts are removed on other threads too). The generated wrappers call these (declarations
// tagged `//@route`) with the call's state and object first. A removed text reports its end, so a
// script's value of it dies. Window-free.
#include <string>

#include "Shared/corpus/corpus.h"

struct lua_State;

/// CCorpus::AddText with the values given (the later ones empty); null when the corpus holds a
/// text of that stored path.
CText* zCorpusAddText(lua_State* L, CCorpus* self, std::wstring& path, std::wstring& name, std::wstring& password,
                      bool rtl, std::wstring& language, std::wstring& encoding);
CText* zCorpusAddText(lua_State* L, CCorpus* self, std::wstring& path, std::wstring& name, std::wstring& password,
                      bool rtl, std::wstring& language, std::wstring& encoding, std::wstring& date);
CText* zCorpusAddText(lua_State* L, CCorpus* self, std::wstring& path, std::wstring& name, std::wstring& password,
                      bool rtl, std::wstring& language, std::wstring& encoding, std::wstring& date,
                      std::wstring& dateAdded);
CText* zCorpusAddText(lua_State* L, CCorpus* self, std::wstring& path, std::wstring& name, std::wstring& password,
                      bool rtl, std::wstring& language, std::wstring& encoding, std::wstring& date,
                      std::wstring& dateAdded, std::wstring& sourceURL);
/// Nothing for an index outside 0..count-1.
void zCorpusRemoveTextByIndex(lua_State* L, CCorpus* self, int index);
/// Nothing for null or a text the corpus does not hold.
void zCorpusRemoveTextByText(lua_State* L, CCorpus* self, CText* text);
unsigned zCorpusGetNumTexts(lua_State* L, const CCorpus* self);
/// Null at the count or beyond.
CText* zCorpusGetText(lua_State* L, const CCorpus* self, unsigned index);
/// Null when no text has the handle.
CText* zCorpusGetTextByTextHandle(lua_State* L, const CCorpus* self, zHANDLE handle);
