// Backup names, folders, rotation, the automatic-backup schedule and writing a copy of the open
// document without disturbing it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "editor/shell/backups.h"
#include "quendle/io/exportoptions.h"
#include "tests/editor/shell/sampledoc_fixture.h"

namespace {

// Month, day, hour and minute are single digits, so the expected names also check the zero
// padding: 2026-03-07 and 09h05.
const zsBackupTime kTime{2026, 3, 7, 9, 5};

// A file that cannot be opened gives an empty string, so a missing backup shows up as a mismatch
// in the comparison.
std::string ReadAll(const std::wstring& path) {
  std::ifstream in(zToUTF8(path));
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary and closes at the end of the statement, so the text is in the file
// before the next call looks at it. An existing file is overwritten.
void WriteText(const std::wstring& path, const std::string& text) {
  std::ofstream(zToUTF8(path)) << text;
}

TEST(BackupNames, AutomaticAndManualFileNames) {
  // In the second title the slash and the colon are each replaced by an underscore, so the title
  // cannot add a folder level to the path.
  struct Case {
    std::wstring title;
    std::wstring automatic;
    std::wstring manual;
  } cases[] = {
      {L"English-Lorvan", L"AutoBackup 2026-03-07 English-Lorvan.zddict", L"Backup 2026-03-07 English-Lorvan.zddict"},
      {L"a/b:c", L"AutoBackup 2026-03-07 a_b_c.zddict", L"Backup 2026-03-07 a_b_c.zddict"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zAutoBackupFileName(c.title, kTime), c.automatic);
    EXPECT_EQ(zManualBackupFileName(c.title, kTime), c.manual);
  }
}

TEST(BackupNames, LongTitleGivesExactly200CharactersBeforeTheExtension) {
  std::wstring title(250, L'x');
  // A limit of 0 leaves the title at 250 characters, so the cut happens in the file name. The
  // prefix with the date takes 22 characters, which leaves 178 of the title before the 7 of the
  // extension.
  std::wstring name = zAutoBackupFileName(zBackupTitle(title.c_str(), 0), kTime);
  ASSERT_EQ(name.size(), 200u + 7u);
  EXPECT_EQ(name.substr(200), L".zddict");
  // The manual backup cuts the title to 100 characters first.
  EXPECT_EQ(zBackupTitle(title.c_str(), 100).size(), 100u);
}

TEST(BackupNames, TitleFallsBackToUnnamed) {
  EXPECT_EQ(zBackupTitle(nullptr, 0), L"Unnamed");
  EXPECT_EQ(zBackupTitle(L"", 100), L"Unnamed");
  EXPECT_EQ(zBackupTitle(L"Lorvan", 3), L"Lor");
}

TEST(BackupNames, ManualFolderNameWithAndWithoutLabel) {
  // The label is trimmed before it is appended. One made only of spaces counts as none, so the
  // name does not end in a blank.
  struct Case {
    std::wstring label;
    std::wstring expected;
  } cases[] = {
      {L"", L"Sample (2026-03-07 09h05)"},
      {L"   ", L"Sample (2026-03-07 09h05)"},
      {L"  before merge ", L"Sample (2026-03-07 09h05) before merge"},
      {L"a:b", L"Sample (2026-03-07 09h05) a_b"},
  };
  for (const auto& c : cases) EXPECT_EQ(zManualBackupFolderName(L"Sample", kTime, c.label), c.expected);
}

TEST(BackupFolder, SettledFromOptionAndProgramFolder) {
  // A trailing slash or backslash is dropped. An empty option falls back to a Backups folder below
  // the program folder.
  struct Case {
    std::wstring configured, app, expected;
  } cases[] = {
      {L"/home/u/Backups", L"/opt/z", L"/home/u/Backups"},
      {L"/home/u/Backups/", L"/opt/z", L"/home/u/Backups"},
      {L"/home/u/Backups\\", L"/opt/z", L"/home/u/Backups"},
      {L"", L"/opt/z", L"/opt/z/Backups"},
  };
  for (const auto& c : cases) EXPECT_EQ(zSettleBackupFolder(c.configured, c.app), c.expected);
}

TEST(BackupFolder, ThreeBackupsInOneMinuteGetNumberedFolders) {
  zsTempFolder tmp("free");
  std::vector<std::wstring> tried;
  // Records each numbered name as it is about to be tried. The plain name is not reported, so the
  // first search adds nothing to the list.
  auto note = [&](const std::wstring& n) { tried.push_back(n); };
  const std::wstring base = L"Sample (2026-03-07 09h05) label";
  for (const wchar_t* expected : {L"Sample (2026-03-07 09h05) label", L"Sample (2026-03-07 09h05) label (2)",
                                  L"Sample (2026-03-07 09h05) label (3)"}) {
    std::wstring name = zFindFreeBackupFolder(tmp.path, base, note);
    EXPECT_EQ(name, expected);
    // The folder has to be created in each round, because a name counts as taken only once it
    // exists.
    ASSERT_TRUE(zMkdir(tmp / name));
  }
  // The second search reports (2) and takes it. The third reports (2), finds it taken and goes on
  // to (3), which makes three notes in all.
  EXPECT_EQ(tried, (std::vector<std::wstring>{base + L" (2)", base + L" (2)", base + L" (3)"}));
}

TEST(AutoBackupRotation, KeepsTheNewestGenerationsOfTheDay) {
  zsTempFolder tmp("rotate");
  const std::wstring day = tmp / L"AutoBackup 2026-03-07 Sample.zddict";
  // Each rotation moves the day's file to (1), (1) to (2) and (2) to (3), and drops what was in
  // (3). After five rounds "1" is gone and "2" is the oldest one left.
  for (int i = 1; i <= 5; ++i) {
    ASSERT_TRUE(zRotateAutoBackups(day, 3));
    EXPECT_FALSE(zFileExists(day));
    WriteText(day, std::to_string(i));
  }
  EXPECT_EQ(ReadAll(day), "5");
  EXPECT_EQ(ReadAll(tmp / L"AutoBackup 2026-03-07 Sample (1).zddict"), "4");
  EXPECT_EQ(ReadAll(tmp / L"AutoBackup 2026-03-07 Sample (2).zddict"), "3");
  EXPECT_EQ(ReadAll(tmp / L"AutoBackup 2026-03-07 Sample (3).zddict"), "2");
  EXPECT_FALSE(zFileExists(tmp / L"AutoBackup 2026-03-07 Sample (4).zddict"));
}

TEST(AutoBackupRotation, NothingToDoForANewDay) {
  zsTempFolder tmp("rotate-new");
  EXPECT_TRUE(zRotateAutoBackups(tmp / L"AutoBackup 2026-03-08 Sample.zddict"));
  EXPECT_TRUE(zFindAllFiles(tmp.path, L"*", false).empty());
}

// A driver that records what it sees when the copy is written.
struct zsSpyIO : zcIO {
  // The fields are static because the registry creates the driver through NewSpy and the test
  // never holds the object. They keep their values between calls, so a test has to set nResult
  // itself.
  static inline bool bLockedDuringExport = false;
  static inline bool bReadLockedDuringExport = false;
  static inline int nResult = 0;
  int ExportDictionary(const std::wstring&, const SExportOptions& options, zcProgress*) override {
    bLockedDuringExport = m_pDoc && m_pDoc->IsWriteLockedByCurrentThread();
    bReadLockedDuringExport = m_pDoc && m_pDoc->GetLock().IsReadLockedByCurrentThread();
    // A negative result stands for a failed export and comes with one message, as a real driver
    // would leave it.
    if (nResult < 0) AddSaveError("disk full");
    return nResult;
  }
  int OpenDatasource(const std::wstring&) override { return 1; }
};
const zGUID kSpyGUID = zStringToGUID(L"{0A1B2C3D-0000-4000-8000-00000000D0C2}");
zcIO* NewSpy() { return new zsSpyIO; }

TEST(DocumentCopy, BackupOfADirtyDocumentKeepsItDirtyAndAttachedToItsDriver) {
  zsTestRegistry r;
  zsSampleDoc s(3);
  zsTempFolder tmp("copy");
  zcZedraFile current;
  // The copy is written by a second driver from the registry. The document's own driver must still
  // be attached to it afterwards, which the check on GetDoc shows.
  current.AttachDoc(s.doc.get());
  s.doc->SetDirty();

  zsDocumentCopyRequest req;
  req.pRegistry = &r.reg;
  req.guidType = zZedraFileGUID();
  req.pDoc = s.doc.get();
  req.pCurrentIO = &current;
  req.sPath = tmp / zAutoBackupFileName(L"Sample", kTime);
  std::vector<std::wstring> errors;
  EXPECT_GE(zWriteDocumentCopy(req, &errors), 0);
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(s.doc->IsDirty());
  EXPECT_EQ(current.GetDoc(), s.doc.get());
  EXPECT_FALSE(s.doc->LockedForWriting());

  // The copy is loaded from disk again, so the check covers the written file and not the document
  // in memory.
  auto back = zLoadNativeFile(req.sPath);
  ASSERT_TRUE(back);
  ASSERT_TRUE(back->GetDictionary());
  EXPECT_EQ(back->GetDictionary()->GetLanguage(0)->GetNumEntries(), 3);
  EXPECT_STREQ(back->GetDictionary()->GetDatabaseName(), L"Sample");
}

TEST(DocumentCopy, CleanDocumentStaysCleanAndIncompleteEntriesAreIncluded) {
  zsTestRegistry r;
  zsSampleDoc s(2);
  s.AddEntry(0, L"draft")->SetIncomplete(true);
  // Adding the entry comes first and the flag is cleared last, so a dirty document at the end
  // could only come from writing the copy.
  s.doc->ClearDirty();
  zsTempFolder tmp("copy-clean");
  zsDocumentCopyRequest req;
  req.pRegistry = &r.reg;
  req.guidType = zZedraFileGUID();
  req.pDoc = s.doc.get();
  req.sPath = tmp / L"copy.zddict";
  EXPECT_GE(zWriteDocumentCopy(req), 0);
  EXPECT_FALSE(s.doc->IsDirty());
  auto back = zLoadNativeFile(req.sPath);
  ASSERT_TRUE(back);
  // Two complete entries and the incomplete draft make 3.
  EXPECT_EQ(back->GetDictionary()->GetLanguage(0)->GetNumEntries(), 3);
}

TEST(DocumentCopy, UnwritableTargetFailsWithTheDriversMessageAndRestoresTheDriver) {
  zsTestRegistry r;
  zsSampleDoc s(1);
  zcZedraFile current;
  current.AttachDoc(s.doc.get());
  zsDocumentCopyRequest req;
  req.pRegistry = &r.reg;
  req.guidType = zZedraFileGUID();
  req.pDoc = s.doc.get();
  req.pCurrentIO = &current;
  // The parent folder does not exist, so the driver cannot create the file.
  req.sPath = L"/nonexistent-folder-of-zd-tests/x.zddict";
  std::vector<std::wstring> errors;
  EXPECT_LT(zWriteDocumentCopy(req, &errors), 0);
  EXPECT_FALSE(errors.empty());
  EXPECT_EQ(current.GetDoc(), s.doc.get());
  EXPECT_FALSE(zFileExists(req.sPath));
}

TEST(DocumentCopy, UnknownDriverTypeFails) {
  zsTestRegistry r;
  zsSampleDoc s(1);
  zsDocumentCopyRequest req;
  req.pRegistry = &r.reg;
  // The spy is registered only in the local registry of the last test, so no driver is found for
  // this GUID here and the call ends with -1 and one message.
  req.guidType = kSpyGUID;
  req.pDoc = s.doc.get();
  req.sPath = L"/tmp/never-written.zddict";
  std::vector<std::wstring> errors;
  EXPECT_EQ(zWriteDocumentCopy(req, &errors), -1);
  EXPECT_EQ(errors.size(), 1u);
}

TEST(DocumentCopy, TakesTheWriteLockOrTheReadLockAsAsked) {
  zcIORegistry reg;
  ASSERT_TRUE(reg.RegisterIO(kSpyGUID, 0x817, L"spy", L"Spy", NewSpy));
  zsSampleDoc s(1);
  zsDocumentCopyRequest req;
  req.pRegistry = &reg;
  req.guidType = kSpyGUID;
  req.pDoc = s.doc.get();
  req.sPath = L"/tmp/spy";
  zsSpyIO::nResult = 0;
  // bWriteLock has not been touched yet, so this call shows the default, which is the write lock.
  EXPECT_EQ(zWriteDocumentCopy(req), 0);
  EXPECT_TRUE(zsSpyIO::bLockedDuringExport);
  req.bWriteLock = false;
  EXPECT_EQ(zWriteDocumentCopy(req), 0);
  EXPECT_FALSE(zsSpyIO::bLockedDuringExport);
  EXPECT_TRUE(zsSpyIO::bReadLockedDuringExport);
  zsSpyIO::nResult = -3;
  std::vector<std::wstring> errors;
  // The driver's own code, -3, comes back unchanged, together with the message it left.
  EXPECT_EQ(zWriteDocumentCopy(req, &errors), -3);
  EXPECT_EQ(errors, (std::vector<std::wstring>{L"disk full"}));
}

}  // namespace
