#pragma once
// The corpus program's forms of the editor-side rows its package keeps: the corpus program opens
// no dictionary and has neither the editor's entry deletion nor its structure editor, so
//   - g_pDoc, the open dictionary scripts written for the editor read, is always null here;
//   - zDeleteEntry, DeleteAttributeHelper and DeleteElementHelper change nothing and throw
//     std::runtime_error saying that they are not available in this version (raised as
//     "<function>: ...").
#include "quendle/model/modeldefs.h"

class zcDocument;
class zcEntry;
class zcLanguage;

/// The open dictionary: none in the corpus program.
extern zcDocument* g_pDoc;

bool zCorpusDeleteEntry(zcLanguage* section, zcEntry* entry, bool evenIfReferred);
void zCorpusDeleteAttributeHelper(zcDocument* doc, moID elemID, moID attrID);
void zCorpusDeleteElementHelper(zcDocument* doc, moID elemID);
