#pragma once
// A dictionary that looks like a real one, for benchmarks and load tests: two sections, entries with
// 1-8 senses (most have one or two), translation equivalents, examples with translations and a
// source, definitions, usage labels, pronunciations, homonyms, subentries and cross-references.
// Headwords are Latin, Greek or Hebrew; attribute values such as example sources, parts of speech
// and usage labels repeat across entries as they do in real dictionaries.
// The short shape is a bilingual dictionary of short entries instead: a headword with its
// pronunciation and one sense with one to three short translations (about five nodes an entry);
// headwords of the first section and translations of the second are partly Greek or Hebrew.
#include <cstddef>
#include <string>

class zcDocument;

enum class zeFixtureShape { Rich, Short };

struct zsFixtureStats {
    size_t nEntries = 0;
    size_t nNodes = 0;  // every node below the dictionary node, text nodes included
};

/// Builds the fixture into an empty document: structure, lists, sort methods and `entries` entries
/// (at least one), sorted. The same seed gives the same dictionary (it reseeds the process-wide
/// generator of testdata.h).
zsFixtureStats zBuildFixtureDictionary(zcDocument& doc, int entries, unsigned seed = 1,
                                       zeFixtureShape shape = zeFixtureShape::Rich);

/// Builds the fixture and writes it as <base>.xml (native XML) and <base>.zddict (native file).
/// False when a file could not be written; `stats` (may be null) receives the fixture's figures
/// and `xmlBytes` (may be null) the XML's size.
bool zWriteFixtureFiles(int entries, const std::string& base, zsFixtureStats* stats = nullptr,
                        size_t* xmlBytes = nullptr, unsigned seed = 1, zeFixtureShape shape = zeFixtureShape::Rich);

/// "rich" or "short": the shape named so on command lines; false for another name.
bool zParseFixtureShape(const std::string& name, zeFixtureShape& shape);
const char* zFixtureShapeName(zeFixtureShape shape);
