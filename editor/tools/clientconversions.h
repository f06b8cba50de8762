#pragma once
// The two one-off conversions of one client's dictionary, window-free: plain reference texts
// turned into resolved smart references, and example texts rebuilt into example references,
// italics and compound elements. Both work on the first section of a fully loaded document,
// check each entry out before changing it, replace a node's content only through the strict
// parse (a piece that does not parse leaves the node as it was) and end every change in the
// post-edit sequence.
#include <string>
#include <vector>

class zcDocument;

/// What a conversion did: its messages in order (each also logged) and the counts.
struct zsClientConversionRun
{
    std::vector<std::wstring> messages;
    int nNodesChanged = 0;
    int nReferences = 0;
    bool bStopped = false; ///< a required element type is missing: nothing was changed
};

/// True when the dictionary's title equals `title` (case-sensitive); false for an empty title.
bool zIsClientDictionary(zcDocument* doc, const std::wstring& title);

/// The number of confirmations asked before a conversion: 5 for a database document, else 1.
int zClientConversionConfirmations(bool databaseDocument);

/// A superscript directly before a small-capital run moved inside it, at its start, everywhere.
std::wstring zMoveSuperscriptsIntoSmallCaps(const std::wstring& xml);

/// A reference list's text cleaned ("<n>,</n>" to ",", ",</n>" to "</n>,", no "<n>Vgl.</n> ",
/// no small-capital tags) and split at the commas outside element runs, each piece trimmed.
std::vector<std::wstring> zSplitReferenceList(std::wstring text);

/// A reference text's parts: a leading "<sup>h</sup>" gives the homonym number, a trailing
/// "<n>s</n>" the senses, the trimmed rest the headword.
struct zsReferenceTarget
{
    std::wstring sHeadword, sHomNum, sSenses;
};
zsReferenceTarget zParseReferenceTarget(std::wstring piece);

/// First conversion: superscripts moved into the small-capital runs of the definitions, then
/// each reference element ("Vgl", "Sien", and "scap" inside a definition) without a
/// "References" child gets one "References" child per listed target, resolved to the entries of
/// that headword (and homonym number when given).
zsClientConversionRun zResolveClientSmartRefs(zcDocument* doc);

/// The parts of an example text after the markup rules: the head (the examples with their
/// punctuation) and the trailing compound list.
struct zsExamplesParts
{
    std::wstring sHead;
    std::vector<std::wstring> compounds;
    std::wstring sWarning; ///< set when no italic run took the closing semicolon
};
zsExamplesParts zSplitExamplesText(std::wstring xml);

/// Second conversion: the "vb2" word-class values cleared, and every examples node rebuilt: a
/// leading italic run into example references (resolved when exactly one entry has the
/// headword), the rest as text, and the compound list as compound elements. Stops before any
/// change when a compound, example-reference or smart-reference element type is missing.
zsClientConversionRun zParseClientExamples(zcDocument* doc);
