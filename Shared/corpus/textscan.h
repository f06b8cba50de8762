#pragma once
// The scan of one corpus text for a search expression. The text is read as one string in which
// every line is preceded by a blank (so matches may cross line ends) and streamed in pieces: the
// results equal a scan of the whole string, each match with up to 150 code points of context on
// either side.
#include <cstddef>
#include <functional>
#include <string>

class zcCorpusTextReader;
class zcCorpusPattern;

/// Code points of context on either side of a match.
constexpr size_t zCORPUS_CONTEXT_CHARS = 150;

/// One match: its context window in UTF-8 and the match's byte offset and length in it.
struct zsCorpusMatch
{
    std::string sWindow;
    size_t nMatchOffset = 0;
    size_t nMatchLength = 0;
    /// Byte offset of the match in the joined text.
    size_t nTextOffset = 0;
};

enum zeCorpusScan
{
    zSCAN_DONE,         // the text was read to its end
    zSCAN_STOPPED,      // found or cancelled asked to stop
    zSCAN_TOO_COMPLEX,  // the expression hit the matcher's limits
};

/// Bytes read ahead and the size at which the consumed front of the buffer is dropped (smaller
/// values only for tests).
struct zsCorpusScanSteps
{
    size_t nReadAhead = 65536;
    size_t nDropAfter = 1048576;
};

/// Scans the open text. found is called for each match in text order and returns false to stop;
/// cancelled, when given, is asked between reads.
zeCorpusScan zScanCorpusText(zcCorpusTextReader& reader, zcCorpusPattern& pattern,
                             const std::function<bool(const zsCorpusMatch&)>& found,
                             const std::function<bool()>& cancelled = {}, const zsCorpusScanSteps& steps = {});

/// The same over a string already joined (for references and tests).
zeCorpusScan zScanJoinedText(const std::string& joined, zcCorpusPattern& pattern,
                             const std::function<bool(const zsCorpusMatch&)>& found);
