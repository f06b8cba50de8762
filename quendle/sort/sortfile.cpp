/*
 * Loads and saves a single sort method as a small binary file. The reader checks the magic,
 * version and field sizes in file order before it builds a zcSortMethod, and every failure becomes
 * a null result with a message. The writer emits the same fields in the same order, so a layout
 * change has to be made in both functions along with kVersion.
 */
#include "quendle/sort/sortfile.h"

#include <memory>
#include <vector>

#include "quendle/sort/sortmethod.h"
#include "quendle/text/guid.h"
#include "quendle/text/serialise.h"
#include "quendle/text/stream.h"

namespace {

constexpr int32_t kMagic = 0x54524F53;  // "SORT" in file byte order
constexpr int32_t kVersion = 1;
constexpr int32_t kMaxCfgSize = 16 * 1024 * 1024;

void SetError(std::wstring* error, const wchar_t* text)
{
    // Successful calls never reach this, so the caller's string keeps its old text then; the
    // return value is what tells success from failure.
    if (error)
        *error = text;
}

}  // namespace

zcSortMethod* zReadSortMethodFile(const std::wstring& path, std::wstring* error,
                                  const zcSortRegistry* registry)
{
    try {
        zcFileInStream in(path);
        if (!in.IsOpened()) {
            SetError(error, L"The sort method file cannot be opened.");
            return nullptr;
        }
        if (Str_ReadInt32(in) != kMagic || in.Fail()) {
            SetError(error, L"The file is not a sort method file.");
            return nullptr;
        }
        if (Str_ReadInt32(in) != kVersion || in.Fail()) {
            SetError(error, L"The sort method file has an unknown version.");
            return nullptr;
        }
        std::wstring guidText, name;
        Str_ReadString(in, guidText, 64);
        Str_ReadString(in, name);
        int32_t size = Str_ReadInt32(in);
        zGUID guid;
        // One test covers the three reads above, and it must precede the allocation: a size of 100
        // with 40 bytes remaining is refused here. A negative Remaining() skips that comparison,
        // leaving the cap and the read below to catch a bad size.
        if (in.Fail() || !zStringToGUID(guid, guidText) || size < 0 || size > kMaxCfgSize ||
            (in.Remaining() >= 0 && size > in.Remaining())) {
            SetError(error, L"The sort method file is damaged.");
            return nullptr;
        }
        std::vector<uint8_t> cfg(static_cast<size_t>(size));
        if (size > 0 && (in.Read(cfg.data(), cfg.size()) != cfg.size() || in.Fail())) {
            SetError(error, L"The sort method file is damaged.");
            return nullptr;
        }
        auto method = std::make_unique<zcSortMethod>();
        // The result is ignored on purpose of the format: an unregistered plug-in still yields a
        // method that carries its GUID, name and block. Init has to come before InitUsingCfgData,
        // which needs the sort object to pass the block to.
        method->Init(guid, registry);
        method->InitUsingCfgData(cfg.empty() ? nullptr : cfg.data(), unsigned(cfg.size()));
        method->SetName(name.c_str());
        return method.release();
    } catch (...) {
        SetError(error, L"The sort method file cannot be read.");
        return nullptr;
    }
}

bool zWriteSortMethodFile(const std::wstring& path, const zcSortMethod& method, std::wstring* error)
{
    try {
        zcFileOutStream out(path, true);
        if (!out.IsOpened()) {
            SetError(error, L"The sort method file cannot be created.");
            return false;
        }
        Str_WriteInt32(out, kMagic);
        Str_WriteInt32(out, kVersion);
        Str_WriteString(out, zGUIDToString2(method.GetID()));
        Str_WriteString(out, method.GetName());
        Str_WriteInt32(out, int32_t(method.GetCfgSize()));
        if (method.GetCfgSize())
            out.Write(method.GetCfgData(), method.GetCfgSize());
        // Commit runs only if no write failed, so a partly written stream is never put in place of
        // the existing file.
        if (out.Fail() || !out.Commit()) {
            SetError(error, L"The sort method file cannot be written.");
            return false;
        }
        return true;
    } catch (...) {
        SetError(error, L"The sort method file cannot be written.");
        return false;
    }
}
