#pragma once
// The developer test commands of the Tools menu (the window side of devtests.h): the regression
// and bulk export tests over folders of dictionaries, the unit tests, the benchmarks and the
// diagnostics.

/// "[Advanced] BEFORE/AFTER TESTS": every dictionary below the "/InternalTests/BeforeAfter"
/// "Folder" setting exported as text once per style set into its "after" folder.
void zBeforeAfterTests();
/// "[TEST] BULK EXPORT": the "/InternalTests/BulkExport" settings shown, then every dictionary of
/// the input folder exported as text per style set and option combination, as HTML per section
/// and optionally its Lua statistics, into the output folder.
void zBulkExportTest();
/// "[TEST] Unit tests": the string unit tests and word counts, reported in one box.
void zUnitTests();
/// "[BENCHMARK] Document benchmarks (force re-parse, export text etc.)" on the current document.
void zBenchmark_DocumentBenchmarks();
/// "[BENCHMARK] New/delete": construction and destruction of styles, timed.
void zBenchmark_System();
/// "[TEST] Purposely soft-assert": after a confirmation, a soft assertion.
void zTestSoftAssert();
/// "[TEST] Waste RAM": asks how many megabytes to allocate and keep until the program ends.
void zWasteRAM();
/// "[TEST] Randomly add elements to the current entry": 1000 random element nodes.
void zRandomlyAddElementsToCurrentEntry();
/// "WORD2HTML 2023 [beta]": converts smalltest.docx of the "WordTestFolder" setting to
/// _smalltest_out.html beside it, with the formatting tags; without the setting it names it.
void zWordToHTMLTest();
