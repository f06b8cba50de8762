/*
 * Defines the shared signals and turns a search request into a call with an answer.
 */
#include "corpus/base/corpussignals.h"

zcSignal<std::wstring, int*> g_sigDoSearch;
zcSignal<int> g_sigToolCommand;
zcSignal<int> g_sigWindowDeleted;

int zRequestSearch(const std::wstring& text)
{
    int answer = 0;
    g_sigDoSearch.Emit(text, &answer);
    return answer;
}
