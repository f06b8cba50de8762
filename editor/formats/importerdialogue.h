// What the rule-based importer's stages ask of the user and tell them. The importer window
// answers with message boxes; tests answer in code.
#pragma once

#include <string>

class zcImporterDialogue {
public:
  virtual ~zcImporterDialogue() = default;
  // A Yes/No question; true for Yes.
  virtual bool Ask(const std::wstring& question) = 0;
  // A message the user closes with OK.
  virtual void Tell(const std::wstring& message) = 0;
  // A warning that is logged and shown (the log's visible warning by default).
  virtual void Warn(const std::wstring& warning);
};
