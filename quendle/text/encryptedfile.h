#pragma once
// Encrypted text files (".zecrypt"): a header of magic "ZDCRYPT\x1a", a 32-bit little-endian version
// (1), a random 16-byte salt and the 32-bit little-endian PBKDF2-HMAC-SHA256 iteration count; then
// the plain bytes in chunks of 64 KiB (the last one shorter, possibly empty), each written as a
// 32-bit little-endian length, a random 12-byte nonce, the AES-256-GCM cipher text and its 16-byte
// tag. Each chunk authenticates the header, its chunk number and whether it is the last chunk, so a
// changed, missing, added or reordered chunk, a cut file and a wrong password all fail alike.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "quendle/text/stream.h"

/// A wrong password, or a file that is not an intact encrypted text.
class zeInvalidKeyError : public std::runtime_error
{
public:
    explicit zeInvalidKeyError(const std::string& what) : std::runtime_error(what) {}
};

constexpr uint32_t zENCRYPTED_FILE_ITERATIONS = 200000;      // what zEncryptFile writes by default
constexpr uint32_t zENCRYPTED_FILE_MIN_ITERATIONS = 1000;    // readers refuse fewer ...
constexpr uint32_t zENCRYPTED_FILE_MAX_ITERATIONS = 5000000; // ... and more (a hang on a forged file)
constexpr size_t zENCRYPTED_FILE_CHUNK = 65536;
constexpr size_t zENCRYPTED_FILE_SALT = 16;

/// The 32-byte file key: PBKDF2-HMAC-SHA256 of the UTF-8 password over the salt followed by the
/// format's fixed context string. Empty when the derivation fails.
std::vector<unsigned char> GenerateKeyFromPassword(const std::wstring& password, const std::string& salt,
                                                   uint32_t iterations);

/// Encrypts the file `source` into `target` under `password` (written aside and renamed into
/// place; the target stays as it was on failure). False with a reason in `error` on failure or for
/// an empty password.
bool zEncryptFile(const std::wstring& source, const std::wstring& target, const std::wstring& password,
                  std::string* error = nullptr, uint32_t iterations = zENCRYPTED_FILE_ITERATIONS);

/// The salt of an encrypted file's header; false when the file is missing or has no valid header.
bool zReadEncryptedFileSalt(const std::wstring& path, std::string& salt);

/// The plain bytes of an encrypted stream. The constructor checks the header and, when the source
/// can seek, authenticates every chunk before the first byte is handed out; it throws
/// zeInvalidKeyError for a wrong password or a damaged file. Reads then decrypt chunk by chunk; a
/// source that changes under the reader afterwards sets the fail state and HasFailedCheck().
/// The source must outlive this stream.
class zcXTEAInputStream : public zcInStream
{
public:
    zcXTEAInputStream(zcInStream& source, const std::wstring& password);
    ~zcXTEAInputStream() override;
    zcXTEAInputStream(const zcXTEAInputStream&) = delete;
    zcXTEAInputStream& operator=(const zcXTEAInputStream&) = delete;

    int64_t Remaining() const override { return -1; }
    int64_t TellI() const override { return m_nPos; }
    bool SeekI(int64_t) override { return false; }
    /// True when a chunk failed its check after construction.
    bool HasFailedCheck() const { return m_bCheckFailed; }

protected:
    size_t DoRead(void* buffer, size_t size) override;

private:
    // Reads and decrypts the next chunk into plain; false at the end; throws on a damaged chunk.
    bool NextChunk(std::vector<unsigned char>& plain);

    zcInStream& m_Source;
    std::vector<unsigned char> m_Key;
    std::string m_sHeader;
    int64_t m_nDataStart = 0;
    uint64_t m_nChunk = 0;
    bool m_bSawLast = false;
    bool m_bCheckFailed = false;
    std::vector<unsigned char> m_Plain;
    size_t m_nPlainPos = 0;
    int64_t m_nPos = 0;
};
