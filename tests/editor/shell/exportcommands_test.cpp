// The export record, notes, finding sources by name or tag, default targets, the
// online-publishing profile choice and running an export.
#include <gtest/gtest.h>

#include "Shared/options/options.h"
#include "editor/shell/exportcommands.h"
#include "editor/shell/formattedexports.h"
#include "quendle/io/exportoptions.h"
#include "quendle/runtime/properties.h"
#include "quendle/xml/nativexml.h"
#include "tests/editor/shell/sampledoc_fixture.h"

namespace {

const zGUID kXMLExporter = zStringToGUID(L"{BD21346A-D449-4E96-B4A9-E1E1D9F12D97}");

// Adds the XML exporter to the registry of the base fixture, so it can be found by tag or caption
// and run by its GUID.
struct zsExportRegistry : zsTestRegistry {
  zsExportRegistry() { reg.RegisterExporter(kXMLExporter, 8, L"xml", L"XML (Data / Structured)", Export_XML); }
};

TEST(ExportOptions, FixedFieldsAndSortOverride) {
  zsSampleDoc s;
  SExportOptions o;
  // These start as true so that the checks below prove they are cleared, not merely left at a
  // default.
  o.bUseFilter = o.bIncludeIncomplete = o.bHyperlink = true;
  zPrepareExportOptions(o, s.doc.get(), true, 0);
  EXPECT_FALSE(o.bUseFilter);
  EXPECT_FALSE(o.bIncludeIncomplete);
  EXPECT_FALSE(o.bHyperlink);
  EXPECT_TRUE(o.bIncompleteMarker);
  EXPECT_TRUE(o.bEntities);
  EXPECT_TRUE(o.bShowAll);
  EXPECT_EQ(o.nHTMLProvider, 0);
  EXPECT_EQ(o.pAttrSortOverride, nullptr);
}

TEST(ExportOptions, StoredDataAndFormatOptionsApply) {
  SExportOptions o;
  o.bIncompleteMarker = true;
  o.bUseFilter = true;
  {
    zcProperties unset;  // data options fall back to off, format options keep the record's value
    // Works on a copy, because the loop further down starts each case from the same record.
    SExportOptions u = o;
    zApplyStoredExportOptions(u, unset);
    EXPECT_FALSE(u.bUseFilter);
    EXPECT_TRUE(u.bIncompleteMarker);
    EXPECT_FALSE(u.bExpandTildes);
  }
  struct Case {
    const wchar_t* group;
    const wchar_t* key;
    // A pointer to member lets one loop set and check a different flag for each row.
    bool SExportOptions::*member;
  } cases[] = {
      {L"/Exporters/DataOptions", L"UseFilters", &SExportOptions::bUseFilter},
      {L"/Exporters/DataOptions", L"IncludeIncomplete", &SExportOptions::bIncludeIncomplete},
      {L"/Exporters/FormatOptions", L"IncompleteMarker", &SExportOptions::bIncompleteMarker},
      {L"/Exporters/FormatOptions", L"ExpandTildes", &SExportOptions::bExpandTildes},
      {L"/Exporters/FormatOptions", L"Timestamps", &SExportOptions::bTimestamps},
      {L"/Exporters/FormatOptions", L"UserNames", &SExportOptions::bUsernames},
      {L"/Exporters/FormatOptions", L"Notes", &SExportOptions::bNotes},
      {L"/Exporters/Options", L"OutputEntryID", &SExportOptions::bOutputEntryID},
  };
  for (bool value : {true, false})
    for (const Case& c : cases) {
      // Holds a single key each time, so a flag wired to the wrong key shows up as a failure.
      zcProperties p;
      p.SetBool(c.group, c.key, value);
      SExportOptions r = o;
      // The flag starts as the opposite of the stored value; otherwise a key that was never read
      // could pass by chance.
      r.*c.member = !value;
      zApplyStoredExportOptions(r, p);
      EXPECT_EQ(r.*c.member, value) << zToUTF8(c.key);
    }
}

TEST(ExportOptions, SplitRTFExportNamesItsPartFilesForTheOverwriteQuestion) {
  zsSampleDoc s(0);
  // Three entries but two initials: apple and apricot share the A file and bread gets the B file,
  // which gives the two names expected below.
  for (const wchar_t* lemma : {L"apple", L"bread", L"apricot"}) s.AddEntry(0, lemma);
  zcOptions* settings = zGetOptions();
  // The options are shared by the whole test program, so the previous value is kept and put back
  // at the end.
  const bool split = settings->GetBool(L"/Exporters/RTF", L"SplitAlphabet", false);
  const std::wstring target = L"/tmp/out/d.rtf";
  settings->SetBool(L"/Exporters/RTF", L"SplitAlphabet", false);
  EXPECT_TRUE(zExportPartFiles(s.doc.get(), L"rtf", target, SExportOptions{}).empty());
  settings->SetBool(L"/Exporters/RTF", L"SplitAlphabet", true);
  EXPECT_EQ(zExportPartFiles(s.doc.get(), L"rtf", target, SExportOptions{}),
            (std::vector<std::wstring>{L"/tmp/out/d_English_A.rtf", L"/tmp/out/d_English_B.rtf"}));
  // Splitting is still switched on here, which shows that the option affects the rtf tag and not
  // xml.
  EXPECT_TRUE(zExportPartFiles(s.doc.get(), L"xml", target, SExportOptions{}).empty());
  settings->SetBool(L"/Exporters/RTF", L"SplitAlphabet", split);
}

TEST(ExportNote, ByTag) {
  EXPECT_EQ(zExportNote(L"xml"), zExportNote(L"exportxmlf"));
  EXPECT_NE(zExportNote(L"xml").find(L"\r\n\r\n2. The 'XML (Data / Structured)'"), std::wstring::npos);
  EXPECT_EQ(zExportNote(L"html"), zExportNote(L"online"));
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(zExportNote(L"html").rfind(L"Please note the 'HTML (Web Page)'", 0), 0u);
  EXPECT_TRUE(zExportNote(L"rtf").empty());
  // An unknown tag gives an empty note, and tags are case-sensitive, so the upper-case form counts
  // as unknown.
  EXPECT_TRUE(zExportNote(L"XML").empty());
}

TEST(ExportLookup, ByExactNameOrTag) {
  zsExportRegistry r;
  zGUID g;
  ASSERT_TRUE(zFindIOByName(r.reg, L"XML (Data / Structured)", g));
  EXPECT_EQ(g, kXMLExporter);
  // The caption has to match in case as well; the same words in lower case find nothing.
  EXPECT_FALSE(zFindIOByName(r.reg, L"xml (data / structured)", g));
  ASSERT_TRUE(zFindIOByTag(r.reg, L"zddict", g));
  EXPECT_EQ(g, zZedraFileGUID());
  EXPECT_FALSE(zFindIOByTag(r.reg, L"XML", g));
}

TEST(ExportLookup, AnImporterSharingTheExportersCaptionIsSkipped) {
  zcIORegistry reg;
  zRegisterXMLImporter(&reg);
  const std::wstring caption = reg.GetIOName(zStringToGUID(XMLIMPORTER_GUID));
  reg.RegisterExporter(kXMLExporter, 8, L"xml", caption.c_str(), Export_XML);
  zGUID g;
  // Without flags the search takes the importer. Passing zExportIOFlags limits it to entries that
  // can export, so the same caption then leads to the exporter.
  ASSERT_TRUE(zFindIOByName(reg, caption, g));
  EXPECT_EQ(g, zStringToGUID(XMLIMPORTER_GUID));
  ASSERT_TRUE(zFindIOByName(reg, caption, g, zExportIOFlags()));
  EXPECT_EQ(g, kXMLExporter);
}

TEST(ExportTarget, DefaultInTheFolderNamedAfterTheTitle) {
  EXPECT_EQ(zDefaultExportTarget(L"/docs", L"English-Lorvan", zExportFileExtension(L"xml")), L"/docs/English-Lorvan.xml");
  EXPECT_EQ(zDefaultExportTarget(L"/docs", L"", L".xml"), L"/docs/Unnamed.xml");
  // The slash in the title becomes an underscore, so a title cannot lead the target out of the
  // given folder: ../x turns into .._x.
  EXPECT_EQ(zDefaultExportTarget(L"/docs", L"../x", L".zddict"), L"/docs/.._x.zddict");
  EXPECT_EQ(zExportFileExtension(L"zddict"), L".zddict");
}

TEST(OnlineProfile, ChoiceByStyleSet) {
  // Profile groups are numbered from 1, which lets the result 0 mean that there is no profile.
  auto profile = [](zcProperties& p, int n, const wchar_t* styleSet) {
    p.SetString(L"OnlinePublishing/" + std::to_wstring(n), L"StyleSet", styleSet);
  };
  {
    zcProperties p;  // 66 counts as 2; the second matches
    p.SetInt(L"OnlinePublishing", L"NumProfiles", 66);
    profile(p, 1, L"Print");
    profile(p, 2, L"Web");
    EXPECT_EQ(zChooseOnlineProfile(p, L"Web"), 2);
  }
  {
    zcProperties p;  // both match: the first wins
    p.SetInt(L"OnlinePublishing", L"NumProfiles", 2);
    profile(p, 1, L"Web");
    profile(p, 2, L"Web");
    EXPECT_EQ(zChooseOnlineProfile(p, L"Web"), 1);
    // When no profile has the style set, the first one is chosen.
    EXPECT_EQ(zChooseOnlineProfile(p, L"None"), 1);
  }
  {
    zcProperties p;  // no profile groups at all
    // A negative count is treated as no profiles, so the result is 0.
    p.SetInt(L"OnlinePublishing", L"NumProfiles", -3);
    EXPECT_EQ(zChooseOnlineProfile(p, L"Web"), 0);
  }
}

// Two profiles told apart by style set: the chosen one's values reach the record and the
// settings, its own password the record only.
TEST(OnlineProfile, TheChosenProfilesValuesReachTheRecordAndTheSettings) {
  zcProperties doc;
  doc.SetInt(L"OnlinePublishing", L"NumProfiles", 2);
  // The profile number is worked into each value, so a field taken from the wrong profile is
  // noticed. The spaces around some values must be trimmed on applying.
  for (int n : {1, 2}) {
    const std::wstring g = L"OnlinePublishing/" + std::to_wstring(n), k = std::to_wstring(n);
    doc.SetString(g, L"StyleSet", n == 1 ? L"Print" : L"Web");
    doc.SetString(g, L"PublishURL", L"  https://example.org/p" + k + L"  ");
    doc.SetString(g, L"PublishURLPassword", L"secret-" + k);
    doc.SetString(g, L"TablePrefix", L" t" + k + L"_ ");
    doc.SetString(g, L"StopWords", L"the,a" + k);
    doc.SetInt(g, L"EntryIDBase", 10000000 * n);
    doc.SetInt(g, L"TitleID", 4 + n);
    doc.SetString(g, L"EntryIDQuery", L" q" + k + L" ");
    doc.SetString(g, L"TitleIDQuery", L" tq" + k);
    doc.SetString(g, L"OverridePathImages", L"/img" + k + L"/");
    doc.SetString(g + L"/IndexGen", L"Prefixes", L"to " + k);
    doc.SetString(g + L"/IndexGen", L"Replacements", L"x,y" + k + L"\n");
  }
  // The third row names a style set that neither profile has, so it falls back to profile 1.
  const struct { const wchar_t* styleSet; int chosen; } cases[] = {{L"Web", 2}, {L"Print", 1}, {L"Other", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    const int n = zChooseOnlineProfile(doc, c.styleSet);
    ASSERT_EQ(n, c.chosen);
    const std::wstring k = std::to_wstring(n);
    SOnlineExportOptions record;
    zcProperties settings;
    zApplyOnlineProfile(doc, n, record, settings);
    EXPECT_EQ(record.PublishURL, L"https://example.org/p" + k);
    EXPECT_EQ(record.PublishURLPassword, L"secret-" + k);
    EXPECT_EQ(record.TablePrefix, L"t" + k + L"_");
    EXPECT_EQ(record.StopWords, L"the,a" + k);
    EXPECT_EQ(record.EntryIDBase, 10000000u * n);
    // Each profile covers ten million entry IDs starting at its base: for profile 2 that is
    // 20000000 to 29999999.
    EXPECT_EQ(record.EntryIDMax, 10000000u * n + 9999999u);
    EXPECT_EQ(record.TitleID, 4u + n);
    EXPECT_EQ(record.EntryIDQuery, L"q" + k);
    EXPECT_EQ(record.TitleIDQuery, L"tq" + k);
    EXPECT_EQ(record.OverridePathImages, L"/img" + k + L"/");
    const std::wstring G = L"/Exporters/OnlinePublishing";
    EXPECT_EQ(settings.GetString(G, L"PublishURL", L""), record.PublishURL);
    EXPECT_EQ(settings.GetString(G, L"TablePrefix", L""), record.TablePrefix);
    EXPECT_EQ(settings.GetInt(G, L"EntryIDBase", -1), 10000000 * n);
    EXPECT_EQ(settings.GetInt(G, L"EntryIDMax", -1), 10000000 * n + 9999999);
    EXPECT_EQ(settings.GetInt(G, L"TitleID", -1), 4 + n);
    EXPECT_EQ(settings.GetString(G + L"/IndexGen", L"Prefixes", L""), L"to " + k);
    EXPECT_EQ(settings.GetString(G + L"/IndexGen", L"Replacements", L""), L"x,y" + k + L"\n");
    // The password is nowhere in the settings.
    for (unsigned i = 0; i < settings.GetNumProperties(); ++i)
      EXPECT_EQ(settings.GetPropertyValue(i).find(L"secret"), std::wstring::npos);
  }
}

TEST(OnlineProfile, AnEmptyAddressLeavesTheSettingsAddressAndAMissingProfileChangesNothing) {
  zcProperties doc;
  // Only spaces, so trimming leaves an empty address. An empty address must not overwrite the one
  // already in the settings.
  doc.SetString(L"OnlinePublishing/1", L"PublishURL", L"   ");
  // A negative base is raised to 0, and the upper limit follows from the corrected value: 0 +
  // 9999999.
  doc.SetInt(L"OnlinePublishing/1", L"EntryIDBase", -7);
  SOnlineExportOptions record;
  zcProperties settings;
  settings.SetString(L"/Exporters/OnlinePublishing", L"PublishURL", L"https://kept.example/");
  zApplyOnlineProfile(doc, 1, record, settings);
  EXPECT_EQ(settings.GetString(L"/Exporters/OnlinePublishing", L"PublishURL", L""), L"https://kept.example/");
  EXPECT_TRUE(record.PublishURL.empty());
  EXPECT_EQ(record.EntryIDBase, 0u);
  EXPECT_EQ(record.EntryIDMax, 9999999u);
  SOnlineExportOptions untouched;
  zcProperties none;
  // Profile 2 does not exist in this document, so the record keeps its default base of 10000000
  // and nothing is written to the settings.
  zApplyOnlineProfile(doc, 2, untouched, none);
  EXPECT_EQ(untouched.EntryIDBase, 10000000u);
  EXPECT_EQ(none.GetNumProperties(), 0u);
}

TEST(RunExport, NativeXMLThroughTheExportProcedureReadsBack) {
  zsExportRegistry r;
  zsSampleDoc s(3);
  // An export is not a save: the document is marked as changed here and must still be so after the
  // run.
  s.doc->SetDirty();
  zsTempFolder tmp("export-xml");
  zsExportRun run{&r.reg, kXMLExporter, s.doc.get(), nullptr, tmp / L"out.xml", nullptr};
  ASSERT_GE(zRunExport(run), 0);
  EXPECT_TRUE(s.doc->IsDirty());
  zcDocument back;
  std::vector<std::wstring> errors;
  zsNativeXMLReadRequest req;
  req.pDoc = &back;
  req.pErrors = &errors;
  // Reading the file into an empty document shows that the export wrote content that can be
  // loaded, which the return code alone would not.
  ASSERT_EQ(zReadNativeXMLFile(req, run.sTarget), 0);
  ASSERT_TRUE(back.GetDictionary());
  EXPECT_EQ(back.GetDictionary()->GetLanguage(0)->GetNumEntries(), 3);
}

TEST(RunExport, NativeFileThroughADriverKeepsTheCurrentDriver) {
  zsExportRegistry r;
  zsSampleDoc s(2);
  zcZedraFile current;
  // Stands for the file the document is open in. The export writes through the native format too,
  // but must leave this object attached to the document.
  current.AttachDoc(s.doc.get());
  zsTempFolder tmp("export-native");
  zsExportRun run{&r.reg, zZedraFileGUID(), s.doc.get(), &current, tmp / L"copy.zddict", nullptr};
  ASSERT_GE(zRunExport(run), 0);
  EXPECT_EQ(current.GetDoc(), s.doc.get());
  auto back = zLoadNativeFile(run.sTarget);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetDictionary()->GetLanguage(0)->GetNumEntries(), 2);
}

TEST(RunExport, FailuresAreReported) {
  zsExportRegistry r;
  zsSampleDoc s(1);
  std::vector<std::wstring> errors;
  // The folder does not exist, so the write fails: the result is negative and exactly one message
  // is collected.
  EXPECT_LT(zRunExport({&r.reg, kXMLExporter, s.doc.get(), nullptr, L"/nonexistent-zd-folder/out.xml", nullptr}, &errors), 0);
  EXPECT_EQ(errors.size(), 1u);
  errors.clear();
  EXPECT_LT(zRunExport({&r.reg, kXMLExporter, s.doc.get(), nullptr, L"", nullptr}, &errors), 0);
  // A null document is refused with a negative result as well. The error list is left out here, as
  // it is optional.
  EXPECT_LT(zRunExport({&r.reg, kXMLExporter, nullptr, nullptr, L"/tmp/x.xml", nullptr}), 0);
}

}  // namespace
