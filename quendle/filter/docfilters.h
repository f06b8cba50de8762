// Library filters that need the document's context: masks and style sets, users, media files,
// and filter scripts.
#pragma once

#include "quendle/filter/nodefilter.h"
#include "quendle/model/modeldefs.h"

class zcDocument;
class zcStyles;
class zcUserManager;

// Entries shown under the document's current style set (not masked, not hidden).
class zcFilterMaskVisible : public zcFilter {
public:
  explicit zcFilterMaskVisible(zcDocument* doc) : m_pDoc(doc) {}
  const zGUID& GetGUID() const override;
  bool Pass(zcNode* entry, std::vector<zsHighlight>* highlights = nullptr) override;
  std::wstring GetFilterString() override { return L"Visible with the current masks"; }
  void GenerateHTMLTree(std::wstring& html, int depth, int& counter) override;
  zcDocument* m_pDoc;
};

// References nodes that refer to an entry the style set (null: the current one) masks or hides.
class zcFilterMaskedReferences : public zcFilterNode {
public:
  zcFilterMaskedReferences(zcDocument* doc, zcStyles* styles) : m_pDoc(doc), m_pStyles(styles) {}
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override { return L"References to masked entries"; }
  zcDocument* m_pDoc;
  zcStyles* m_pStyles;
};

// Entries whose user-created (kind 8) or user-changed (kind 9) field holds the user.
class zcFilterUser : public zcFilter {
public:
  zcFilterUser(zcUserManager* users, int kind, unsigned userID) : m_pUsers(users), m_nKind(kind), m_nUserID(userID) {}
  const zGUID& GetGUID() const override;
  bool Pass(zcNode* entry, std::vector<zsHighlight>* highlights = nullptr) override;
  std::wstring GetFilterString() override;
  void GenerateHTMLTree(std::wstring& html, int depth, int& counter) override;
  zcUserManager* m_pUsers;
  int m_nKind;
  unsigned m_nUserID;
};

// Nodes with a sound, image or video field naming a file that does not exist. Relative names
// are looked up below the dictionary's sound path; without one they are not checked. The filter
// string names the last missing file found.
class zcFilterMissingFile : public zcFilter {
public:
  const zGUID& GetGUID() const override;
  bool Pass(zcNode* entry, std::vector<zsHighlight>* highlights = nullptr) override;
  std::wstring GetFilterString() override;
  void GenerateHTMLTree(std::wstring& html, int depth, int& counter) override;

private:
  std::wstring m_sLastMissing;
};

// A filter script of the user's plug-in folders: the script's function main(node) is called with
// the entry, or with the element-query flag set with each element node of the entry; a true
// (or "1") result passes. A script that does not load or run passes nothing; its error is kept.
class zcFilterLua : public zcFilter {
public:
  zcFilterLua(const std::wstring& scriptPath, bool elementQuery);
  const zGUID& GetGUID() const override;
  bool Pass(zcNode* entry, std::vector<zsHighlight>* highlights = nullptr) override;
  std::wstring GetFilterString() override;
  void GenerateHTMLTree(std::wstring& html, int depth, int& counter) override;
  const std::wstring& GetError() const { return m_sError; }
  std::wstring m_sScriptPath;
  bool m_bElementQuery;

private:
  bool Ask(zcNode* node);
  std::wstring m_sScript;
  std::wstring m_sError;
};
