/*
 * Locates table files and reads them whole into memory, plain or bzip2-compressed. A compressed
 * file is first read completely and then unpacked, and both stages look at the same stop flag
 * before each block. On failure the output may hold part of the data, so callers must go by the
 * returned value.
 */
#include "quendle/intl/datafiles.h"

#include <bzlib.h>

#include <cstdio>
#include <memory>

#include "quendle/text/path.h"
#include "quendle/text/textfile.h"

namespace {

bool Stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

bool ReadWhole(const std::wstring& path, std::string& bytes, const std::atomic<bool>* stop)
{
    FILE* file = zOpenFile(path, "rb");
    if (!file)
        return false;
    std::unique_ptr<FILE, int (*)(FILE*)> closer(file, fclose);
    bytes.clear();
    char buffer[65536];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (Stopped(stop))
            return false;
        bytes.append(buffer, got);
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    return !ferror(file);
}

bool Unpack(const std::string& packed, std::string& bytes, const std::atomic<bool>* stop)
{
    bz_stream stream{};
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK)
        return false;
    bytes.clear();
    stream.next_in = const_cast<char*>(packed.data());
    stream.avail_in = static_cast<unsigned>(packed.size());
    char buffer[1 << 16];
    int result = BZ_OK;
    while (result == BZ_OK) {
        if (Stopped(stop))
            break;
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        result = BZ2_bzDecompress(&stream);
        bytes.append(buffer, sizeof buffer - stream.avail_out);
        // With no input left and room still in the buffer, further calls would keep returning
        // BZ_OK and the loop would never end. A full buffer may mean more output is waiting, so
        // then it goes on.
        if (result == BZ_OK && stream.avail_in == 0 && stream.avail_out != 0)
            break;  // input ended before the stream's end mark
    }
    BZ2_bzDecompressEnd(&stream);
    return result == BZ_STREAM_END;
}

bool Holds(const std::wstring& folder, const std::wstring& name)
{
    // Either form counts, matching what zReadDataFile can open.
    return !folder.empty() && (zFileExists(zPathCombineW(folder, name)) || zFileExists(zPathCombineW(folder, name + L".bz2")));
}

}  // namespace

std::wstring zFindDataFolder(const std::wstring& folder, const std::wstring& systemFolder, const std::wstring& probe)
{
    if (Holds(folder, probe))
        return folder;
    if (Holds(systemFolder, probe))
        return systemFolder;
    return {};
}

bool zReadDataFile(const std::wstring& folder, const std::wstring& name, std::string& bytes,
                   const std::atomic<bool>* stop)
{
    const std::wstring plain = zPathCombineW(folder, name);
    if (zFileExists(plain))
        return ReadWhole(plain, bytes, stop);
    std::string packed;
    return ReadWhole(plain + L".bz2", packed, stop) && Unpack(packed, bytes, stop);
}
