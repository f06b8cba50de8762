// The edit-sequence check: sequences of the editor's own edit commands (the window-free functions
// the tree, the attribute panels, the section window and the frame call) on a document opened
// from a native file through its real driver, with the document's consistency checked after
// every step and the file compared with memory after every save (node by node,
// quendle/model/doccompare.h). An "import" step merges a file an outside tool wrote (the
// round-trip fixtures) as File > Import does, then saves.
//
// A step names its node by ID (a node without ID by its parent's ID and its index there), so a
// sequence printed by a failing run replays on the same starting file: see zFormatSteps.
#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "quendle/model/modeldefs.h"

class zcDocument;
class zcEntry;
class zcNode;

/// One step: the command, the node it runs on, a number (field index, element or attribute ID,
/// text number) and a text (headwords).
struct zsEditStep {
  std::string sKind;
  moID nID = 0;
  int nChild = -1;  ///< -1: the node with nID itself; else its child of that index
  int nArg = 0;
  std::wstring sText;
};

/// The steps as one line: "kind:id:child:arg:text" joined by ";" (text in UTF-8, with "%", ":",
/// ";" and control characters as %XX).
std::string zFormatSteps(const std::vector<zsEditStep>& steps);
/// The steps of such a line; false (and `error` set) for a malformed step.
bool zParseSteps(const std::string& line, std::vector<zsEditStep>& steps, std::string& error);

/// The starting files: the shipped sample, and a generated dictionary with references and homonyms.
enum class zeEditFixture { Sample, Generated };
const char* zEditFixtureName(zeEditFixture fixture);

class zcEditSequence {
public:
  /// Copies the fixture's native file into `folder` and opens it as the current document.
  zcEditSequence(zeEditFixture fixture, const std::wstring& folder);
  ~zcEditSequence();
  zcEditSequence(const zcEditSequence&) = delete;
  zcEditSequence& operator=(const zcEditSequence&) = delete;

  /// Empty when the fixture could not be opened, else empty.
  const std::wstring& GetOpenError() const { return m_sOpenError; }

  /// A random step for the document as it stands (shapes of zIsKnownOpen faults left out).
  zsEditStep RandomStep(std::mt19937& random);
  /// An "import" step: File > Import of a random one of the files outside tools wrote (the
  /// round-trip fixtures that merge into an open document), then Save, reopen and compare.
  zsEditStep RandomImport(std::mt19937& random);
  /// A "script" step: one of the typed scripts of Run Lua script on each entry (node, value,
  /// headword, clone, reference and deletion bindings through the scripts' edit gate) on a random
  /// entry.
  zsEditStep RandomScript(std::mt19937& random);
  /// The "refuse" steps a random sequence starts with: entries another user holds.
  std::vector<zsEditStep> RandomRefusals(std::mt19937& random);
  /// Runs the step and checks the document; false with `failure` set when a check failed.
  /// A step whose node is gone or that the command refuses is no failure.
  bool Run(const zsEditStep& step, std::string& failure);
  /// The consistency checks alone (also before the first step).
  bool Check(std::string& failure);

private:
  struct Impl;
  std::unique_ptr<Impl> m;
  std::wstring m_sOpenError;
};
