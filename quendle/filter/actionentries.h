// A batch action: one thing done to each entry of a list (tag it, write it out, rewrite its XML).
// Whoever builds an action configures it (InitialConfigure), runs it over a list with a driver that
// calls the steps below in order, and destroys it with everything it owns. The defaults accept and
// do nothing, with one pass per entry.
#pragma once

#include <string>

class zcDocument;
class zcEntry;
class zcProperties;

class zcActionEntries {
public:
  virtual std::wstring GetActionName() { return L"Action"; }
  // Before the run (dialogs, output files); false cancels the run.
  virtual bool InitialConfigure(zcDocument* doc, zcProperties* props) { return true; }
  // Once before the first entry; false skips every entry (DoStuffPostAll still runs).
  virtual bool DoStuffPreAll(zcDocument* doc) { return true; }
  virtual void DoStuffPreEntry(zcDocument* doc, zcEntry* entry) {}
  // Once per pass for each entry that is in memory.
  virtual void DoStuffToEntry(zcDocument* doc, zcEntry* entry, unsigned pass) {}
  virtual void DoStuffPostEntry(zcDocument* doc, zcEntry* entry) {}
  // Once at the end, also after a cancel or a refused DoStuffPreAll.
  virtual void DoStuffPostAll(zcDocument* doc) {}
  virtual unsigned GetNumPasses() { return 1; }
  virtual ~zcActionEntries() = default;
};
