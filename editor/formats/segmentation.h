// Segmentation, the second stage of the rule-based importer: the ".preprocessed" files cut by
// one regular expression into consecutive pieces, each piece a new, still unparsed entry of the
// target section holding its text in "SourceInput" and its file's letter in "SourceLetter".
//
// Contract:
// - The whole rule text is one pattern of the core's regular expressions. Each search starts
//   where the last segment ended and sees that position as the beginning of the text ("^"
//   matches there). A segment begins at the position and is as long as the match, so the pieces
//   of a file follow each other without gaps. A match of length zero ends the file with an error
//   (it would never advance); so does text left over that the rule does not match, unless it is
//   only white space; so does a search the engine gives up on. Segments made before stay.
// - The run changes nothing when there is no document, when the document is a database or
//   server document, when the section does not exist, when the rule is empty or does not
//   compile, when the input pattern finds no pre-processed file, when entries outside the section
//   refer to its entries or to nodes of their trees (whatever the answers: such entries are never
//   deleted), or when the user declines to delete the section's existing entries (asked only when
//   there are some, naming the folder and the files to be read). All but the user's No are told;
//   the references' message counts them and names the entries that hold them. Otherwise the run
//   deletes the entries, makes the next node ID at least 10000 (the counter is never lowered, so
//   IDs stay unique), makes the two attribute types on the entry element where missing, and
//   inserts the new entries marked new and changed. The document is marked changed and the
//   section's views told (Evt_LemmasInserted). Messages about files are told after the document
//   is released, in file order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class zcDocument;
class zcImporterDialogue;
class zcRegEx;

enum class zeSegmentEnd {
  Done,        // the text is cut up (white space at its end ignored)
  Unmatched,   // text left over that the rule does not match
  EmptyMatch,  // a match of length zero
  Failed,      // the engine gave up on a search
};

// Cuts text into segments: onSegment(position, length) for each, in order. `error` receives the
// engine's message when the end is Failed.
zeSegmentEnd zSegmentText(const std::wstring& text, const zcRegEx& rule,
                          const std::function<void(size_t, size_t)>& onSegment, std::wstring& error);

// The letter that tags a file's entries: the character after the path's last "/", or the
// path's first character when it has none ("" for an empty path or one that ends in "/").
std::wstring zSegmentFileLetter(const std::wstring& path);

struct zsSegmentResult {
  bool bChanged = false;  // the section was changed (entries deleted or made)
  int nDeleted = 0;
  int nEntries = 0;       // entries made
  std::vector<std::wstring> aFileErrors;  // the files that ended with an error
};

// Runs the stage on the document's section `section` with the rule text and the input pattern
// (the pattern of the input files; their ".preprocessed" results are read). `networkDocument`:
// the document comes from a database or a server.
zsSegmentResult zRunSegmentation(zcDocument* doc, bool networkDocument, int section, const std::wstring& ruleText,
                                 const std::wstring& inputPattern, zcImporterDialogue& dialogue);
