// Entry-list rows of documents that are not dictionaries (generic XML, TMX, XLIFF): they stand for
// a unit node rather than an entry (GetEntry() is null) and show the text of their value node.
#pragma once

#include <string>

#include "quendle/model/dictionary.h"

class zcDocument;

// A row for one unit node of a non-dictionary document.
class zcExperimentalRow : public zcSortedEntry {
public:
  zcNode* GetUnitNode() const { return m_pUnitNode; }
  // The value node's text (its text and CDATA children joined); false without a value node.
  bool GetVal(std::wstring& out) override;

protected:
  zcNode* m_pUnitNode = nullptr;
};

// Any element node of a generic XML document: the node is unit and value; shown as its text,
// or its element name when it has none.
class zcExperimentalXML : public zcExperimentalRow {
public:
  explicit zcExperimentalXML(zcNode* node);
  bool GetVal(std::wstring& out) override;
};

// One translation unit ("tu") of a TMX document, shown in one language: the value node is the
// first "seg" of the "tuv" whose "xml:lang" (or "lang") is the language, compared without case.
class zcExperimentalTMX : public zcExperimentalRow {
public:
  explicit zcExperimentalTMX(zcDocument* doc) : m_pDoc(doc) {}
  // False when the node is not a "tu" (the row then has no unit).
  bool Init(zcNode* tu, const std::wstring& language);

private:
  zcDocument* m_pDoc;
};

// A "source" of an XLIFF document: unit node its parent, value node the source.
class zcExperimentalXLIFF : public zcExperimentalRow {
public:
  explicit zcExperimentalXLIFF(zcNode* source);
};

// A "file" of an XLIFF document: unit and value node; shown as its "original" attribute.
class zcExperimentalXLIFFFile : public zcExperimentalRow {
public:
  explicit zcExperimentalXLIFFFile(zcNode* file);
  bool GetVal(std::wstring& out) override;
};
