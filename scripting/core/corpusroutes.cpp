/*
 * Forwards script calls on a corpus to its own methods while holding the corpus lock. The shorter
 * forms of zCorpusAddText hand on to the longest one, which alone takes the lock and does the
 * work. Every other function locks for itself, so callers need not lock first.
 */
#include "scripting/core/corpusroutes.h"

CText* zCorpusAddText(lua_State* L, CCorpus* self, std::wstring& path, std::wstring& name, std::wstring& password,
                      bool rtl, std::wstring& language, std::wstring& encoding)
{
    // A named string is needed because the parameters are non-const references, which cannot bind
    // to a temporary.
    std::wstring none;
    return zCorpusAddText(L, self, path, name, password, rtl, language, encoding, none, none, none);
}

CText* zCorpusAddText(lua_State* L, CCorpus* self, std::wstring& path, std::wstring& name, std::wstring& password,
                      bool rtl, std::wstring& language, std::wstring& encoding, std::wstring& date)
{
    std::wstring none;
    return zCorpusAddText(L, self, path, name, password, rtl, language, encoding, date, none, none);
}

CText* zCorpusAddText(lua_State* L, CCorpus* self, std::wstring& path, std::wstring& name, std::wstring& password,
                      bool rtl, std::wstring& language, std::wstring& encoding, std::wstring& date,
                      std::wstring& dateAdded)
{
    std::wstring none;
    return zCorpusAddText(L, self, path, name, password, rtl, language, encoding, date, dateAdded, none);
}

CText* zCorpusAddText(lua_State*, CCorpus* self, std::wstring& path, std::wstring& name, std::wstring& password,
                      bool rtl, std::wstring& language, std::wstring& encoding, std::wstring& date,
                      std::wstring& dateAdded, std::wstring& sourceURL)
{
    zcCorpusLocker lock(*self);
    return self->AddText(path, name, password, rtl, language, encoding, date, dateAdded, sourceURL);
}

void zCorpusRemoveTextByIndex(lua_State*, CCorpus* self, int index)
{
    zcCorpusLocker lock(*self);
    self->RemoveTextByIndex(index);
}

void zCorpusRemoveTextByText(lua_State*, CCorpus* self, CText* text)
{
    // The membership test and the removal share one lock, so no other thread that takes the lock
    // can remove the text between them.
    zcCorpusLocker lock(*self);
    if (text && self->HasText(text))
        self->RemoveTextByText(text);
}

unsigned zCorpusGetNumTexts(lua_State*, const CCorpus* self)
{
    // The count can be out of date once the lock is released, so a loop over indexes must still
    // expect null from zCorpusGetText.
    zcCorpusLocker lock(*self);
    return static_cast<unsigned>(self->GetNumTexts());
}

CText* zCorpusGetText(lua_State*, const CCorpus* self, unsigned index)
{
    zcCorpusLocker lock(*self);
    return self->GetText(index);
}

CText* zCorpusGetTextByTextHandle(lua_State*, const CCorpus* self, zHANDLE handle)
{
    zcCorpusLocker lock(*self);
    return self->GetTextByTextHandle(handle);
}
