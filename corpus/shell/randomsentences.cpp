/*
 * Draws distinct random sentences from a corpus's texts and writes them to a UTF-8 file, one per
 * line. zListSentenceSources collects the usable files with their sizes; zRunRandomSentences then
 * picks a file by size, loads it through zcSentencePieces on first use and picks one of its
 * pieces. A loaded file stays in memory as cleaned UTF-8 for the rest of the run. nTotal must stay
 * the sum of the sizes in aFiles, since the pick relies on it.
 */
#include "corpus/shell/randomsentences.h"

#include <filesystem>
#include <map>
#include <set>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/filetypes.h"
#include "Shared/corpus/text.h"
#include "quendle/base/log.h"
#include "quendle/text/encoding.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"

zsSentenceSources zListSentenceSources(const CCorpus& corpus)
{
    zsSentenceSources out;
    zcCorpusLocker lock(corpus);
    for (size_t i = 0; i < corpus.GetNumTexts(); ++i) {
        const CText* text = corpus.GetText(i);
        if (!text)
            continue;
        const std::wstring mime = text->GetMIMEType();
        if (mime == zMIME_ENCRYPTED_TEXT) {
            out.aSkippedEncrypted.push_back(text->GetFilename());
            continue;
        }
        zsSentenceSource source;
        if (text->NeedsConversion()) {
            source.sPath = text->GetConvertedFilename();
            source.nEncoding = zENCODING_UTF8;
        } else {
            source.sPath = zGetFullPathFromAppPath(text->GetFilename());
            source.nEncoding = zGetEncodingByNameW(text->GetEncoding(), g_nEncoding);
        }
        // The error_code overloads keep an unreachable file from throwing; it is left out of the
        // list without a note, unlike an encrypted one.
        std::error_code ec;
        if (source.sPath.empty() || !std::filesystem::is_regular_file(source.sPath, ec))
            continue;
        const uintmax_t size = std::filesystem::file_size(source.sPath, ec);
        if (ec || size == 0 || zGetBinaryMimeTypes(source.sPath))
            continue;
        source.nSize = size;
        out.nTotal += size;
        out.aFiles.push_back(std::move(source));
    }
    return out;
}

zsSentenceCount zRandomSentenceCount(const std::wstring& typed)
{
    zsSentenceCount c;
    const int n = zStringToInt(typed);
    if (n <= 0)
        return c;
    c.bCapped = n > kMaxRandomSentences;
    c.nCount = c.bCapped ? kMaxRandomSentences : n;
    return c;
}

double zRandomSentenceFraction(const zRandomSentenceRand& next)
{
    // Takes the low byte of six draws, first draw lowest, for 48 bits. A double holds these
    // exactly, so the result stays below 1 and never reaches the end of a range scaled by it.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= (static_cast<uint64_t>(next()) & 0xFF) << (8 * i);
    return static_cast<double>(bits) / 281474976710656.0;  // 2^48
}

size_t zPickSentenceSource(const std::vector<zsSentenceSource>& files, uint64_t total, double r)
{
    if (files.empty() || total == 0)
        return 0;
    // Walks the files as one run of bytes, so larger files are drawn more often. Sizes 100 and 300
    // with r 0.5 give j = 200; the first file takes off 100, and the second, with 300 >= 100, is
    // picked.
    uint64_t j = static_cast<uint64_t>(static_cast<double>(total - 1) * r) + 1;
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].nSize >= j)
            return i;
        j -= files[i].nSize;
    }
    return 0;
}

std::vector<size_t> zCutSentencePieces(const std::wstring& text, size_t maxPieces)
{
    std::vector<size_t> ends;
    size_t start = 0;
    while (start < text.size() && ends.size() < maxPieces) {
        const int at = zFindSentenceBreakCharacterW(text, start, L"");
        // Ends are exclusive and take in the break. In a text of 7 characters with its only break
        // at 2, the ends are 3 and 7.
        if (at < 0) {
            ends.push_back(text.size());
            break;
        }
        start = static_cast<size_t>(at) + 1;
        ends.push_back(start);
    }
    return ends;
}

namespace {
void ReplaceAll(std::wstring& s, std::wstring_view from, std::wstring_view to)
{
    std::wstring out;
    out.reserve(s.size());
    size_t pos = 0;
    for (size_t hit; (hit = s.find(from, pos)) != std::wstring::npos; pos = hit + from.size()) {
        out.append(s, pos, hit - pos);
        out.append(to);
    }
    out.append(s, pos, std::wstring::npos);
    s.swap(out);
}
} // namespace

std::wstring zCleanSentencePiece(std::wstring piece)
{
    // The pair goes first; otherwise each line end that Load appends would become two spaces
    // before the last replacement.
    ReplaceAll(piece, L"\r\n", L" ");
    ReplaceAll(piece, L"\r", L" ");
    ReplaceAll(piece, L"\n", L" ");
    ReplaceAll(piece, L"  ", L" ");
    zStrTrim(piece);
    return piece;
}

bool zcSentencePieces::Load(const zsSentenceSource& source)
{
    m_sText.clear();
    m_aEnds.clear();
    int bomKind = 0;
    zTEXT_HANDLE handle = zOpenTextFile(source.sPath, bomKind, source.nEncoding);
    if (!handle)
        return false;
    std::wstring text;
    {
        // The inner scope destroys the reader before its handle is closed.
        zcTextFileLineReader reader(handle, bomKind, source.nEncoding);
        std::wstring line;
        // The limit is tested before each line, so the last line read can carry the text past it.
        // The added line end keeps the words of adjoining lines apart.
        while (text.size() < kRandomSentenceMaxChars && reader.ReadLineIntoStr(line)) {
            text += line;
            text += L"\r\n";
        }
    }
    zCloseTextFile(handle);
    const std::vector<size_t> ends = zCutSentencePieces(text);
    m_aEnds.reserve(ends.size());
    size_t start = 0;
    for (size_t end : ends) {
        // `start` and `end` index the wide text, m_aEnds the UTF-8 bytes of the cleaned pieces. A
        // blank piece adds nothing, repeats the previous end and comes back from Piece as "".
        zAppendUTF8(m_sText, zCleanSentencePiece(text.substr(start, end - start)));
        m_aEnds.push_back(m_sText.size());
        start = end;
    }
    return true;
}

std::wstring zcSentencePieces::Piece(size_t i) const
{
    if (i >= m_aEnds.size())
        return {};
    const size_t start = i == 0 ? 0 : m_aEnds[i - 1];
    return zFromUTF8(std::string_view(m_sText).substr(start, m_aEnds[i] - start));
}

zsSentenceRunResult zRunRandomSentences(const zsSentenceSources& sources, int count, const std::wstring& outPath,
                                        const zRandomSentenceRand& next, const zSentenceProgress& progress)
{
    zsSentenceRunResult result;
    FILE* out = zCreateUTF8TextFile(outPath, false);
    if (!out) {
        result.eEnd = zeSentenceRunEnd::NoOutput;
        return result;
    }
    // Files are read when first drawn; one that cannot be opened stays failed for the run.
    std::map<size_t, std::unique_ptr<zcSentencePieces>> read;
    std::set<std::wstring> chosen;
    std::wstring last;
    // Ends the loop when the files hold fewer distinct sentences than asked: a count of 50 allows
    // 1000 attempts. Duplicates, blank pieces and failed files use up attempts as well.
    const uint64_t maxAttempts = 20ull * static_cast<uint64_t>(count > 0 ? count : 0);
    while (chosen.size() < static_cast<size_t>(count > 0 ? count : 0) && result.nAttempts < maxAttempts) {
        ++result.nAttempts;
        if (progress && !progress(chosen.size(), last)) {
            result.eEnd = zeSentenceRunEnd::Cancelled;
            break;
        }
        const size_t index = zPickSentenceSource(sources.aFiles, sources.nTotal, zRandomSentenceFraction(next));
        moLog("FILE:%d", static_cast<int>(index));
        // Without any files the pick returns 0, which is out of range here.
        if (index >= sources.aFiles.size())
            continue;
        auto it = read.find(index);
        if (it == read.end()) {
            auto pieces = std::make_unique<zcSentencePieces>();
            if (pieces->Load(sources.aFiles[index])) {
                ++result.nFilesRead;
                moLog(L"Read file:[%d][%ls] %d pieces", static_cast<int>(index + 1),
                      sources.aFiles[index].sPath.c_str(), static_cast<int>(pieces->Count()));
            } else {
                ++result.nFilesFailed;
                moLog(L"Failed to open file %ls", sources.aFiles[index].sPath.c_str());
                pieces.reset();
            }
            it = read.emplace(index, std::move(pieces)).first;
        }
        if (!it->second || it->second->Count() == 0)
            continue;
        const size_t piece =
            static_cast<size_t>(static_cast<double>(it->second->Count()) * zRandomSentenceFraction(next));
        std::wstring sentence = it->second->Piece(piece);
        if (sentence.empty() || !chosen.insert(sentence).second)
            continue;
        const std::string line = zToUTF8(sentence) + "\n";
        // Flushing after each line shows a write error at the sentence that met it, not only at
        // fclose.
        if (fwrite(line.data(), 1, line.size(), out) != line.size() || fflush(out) != 0) {
            result.eEnd = zeSentenceRunEnd::WriteFailed;
            break;
        }
        last = std::move(sentence);
    }
    result.nChosen = chosen.size();
    // The set is sorted, so the log order can differ from the order in the output file.
    for (const std::wstring& s : chosen)
        moLog(L"{%ls}", s.c_str());
    // Closing can still fail to write; an earlier Cancelled or WriteFailed is kept as the reason.
    if (fclose(out) != 0 && result.eEnd == zeSentenceRunEnd::Done)
        result.eEnd = zeSentenceRunEnd::WriteFailed;
    return result;
}
