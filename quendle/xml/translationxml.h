// Writers of termbases (TBX) and translation files (TMX, XLIFF): the documents the TBX, TMX and
// XLIFF drivers read, written back. UTF-8; every name checked and every text escaped.
//
// Contract:
// - The file is written beside the target and renamed into place: the target is either as it was
//   or the complete new file. 0 on success, -1 on failure (`error`, when given, says why).
// - TMX and XLIFF write the tree back as it was read: TMX the entry "tmx" as the root, XLIFF the
//   section's attributes on the root "xliff" and each entry as one of its children. CDATA nodes
//   are written as CDATA sections. Line breaks and tabs in text are written as they are; an XLIFF
//   trans-unit whose text holds one is written with xml:space="preserve".
// - TBX writes the header entry ("_MARTIF HEADER_") as martifHeader (a minimal one when there is
//   none), a termEntry per other entry in the order the entries were read or made (node ID order),
//   and for each run of term lines of one language a langSet with a tig per term line: the term
//   from the line's "Term" attribute, the line's children as their elements. Other nodes are
//   written as their elements. An entry's own headword, homonym number and incomplete mark are
//   not written (the reader takes the headword from the first term).
// - Attributes with an empty value, or with the value of their fixed default, are left out.
// - The caller holds the document's read lock.
#pragma once

#include <string>
#include <string_view>

class zcDocument;
class zcDictionary;
struct SExportOptions;
struct zsXMLExportOptions;

int OutputTBX(zcDocument* doc, zcDictionary* dict, const std::wstring& path, const SExportOptions& options,
              const zsXMLExportOptions& xmlOptions, std::wstring* error = nullptr);
int OutputTMX(zcDocument* doc, zcDictionary* dict, const std::wstring& path, const SExportOptions& options,
              const zsXMLExportOptions& xmlOptions, std::wstring* error = nullptr);
int OutputXLIFF(zcDocument* doc, zcDictionary* dict, const std::wstring& path, const SExportOptions& options,
                const zsXMLExportOptions& xmlOptions, std::wstring* error = nullptr);

// ---- TBX element classes (the hooks of the TBX importer dispatch on them)

// Classes 6, 8 and 13 get no node of their own: their children go to the node above them.
enum TBX_TOKENS {
  TBX_MARTIF = 0,        // martif, the root
  TBX_MARTIFHEADER = 1,  // martifHeader
  TBX_HEADERPART = 2,    // fileDesc, titleStmt, publicationStmt, sourceDesc, encodingDesc, revisionDesc
  TBX_TERMSTRUCT = 3,    // langSet, tig, term, termEntry (the importer dispatches them by name first)
  TBX_DESCRIP = 4,       // descrip, descripGrp, admin, adminGrp, transac, transacGrp, note, ref, xref, date
  TBX_TERMNOTE = 5,      // termNote, termNoteGrp, termCompList, termComp
  TBX_BODY = 6,          // text, body: the wrappers of the entries
  TBX_INLINE = 7,        // bpt, ept, ph, hi, foreign, p, title, refObjectList, refObject, item, itemGrp, itemSet
  TBX_BACK = 8,          // back: the wrapper of the reference objects
  TBX_AUXINFO = 9,       // auxInfo
  TBX_NTIG = 11,         // ntig
  TBX_TERMGRP = 13,      // termGrp: its term and notes belong to the ntig's term line
  TBX_OTHER = 14,        // any name not in the table
};

// Prepares the table of TBX element names (idempotent; safe to call from any thread before loads).
void InitTBXTokens();
// The class of a TBX element name (exact, case-sensitive); TBX_OTHER for names not in the table.
TBX_TOKENS GetTokenFromInputString(const std::wstring& name);
// The same for the parser's UTF-16 name, without a conversion.
TBX_TOKENS GetTokenFromInputString(std::u16string_view name);
