/*
 * Makes a directory under /tmp on construction and deletes it on destruction.
 */
#pragma once
// A fresh folder per test, removed with its content afterwards.
#include <cstdlib>
#include <string>

#include "quendle/text/path.h"
#include "quendle/text/utf.h"

class TempDir {
public:
  TempDir() {
    std::string tmpl = "/tmp/zdtextXXXXXX";
    // mkdtemp fills in the X's in place; if it fails, the path stays empty and the destructor
    // removes nothing.
    if (mkdtemp(tmpl.data())) m_sPath = zFromUTF8(tmpl);
  }
  ~TempDir() {
    if (!m_sPath.empty()) zRmDir(m_sPath, true);
  }
  const std::wstring& Path() const { return m_sPath; }
  std::wstring File(const std::wstring& name) const { return zPathCombine(m_sPath, name); }

private:
  std::wstring m_sPath;
};
