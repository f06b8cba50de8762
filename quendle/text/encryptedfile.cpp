/*
 * Turns a text file into a password-protected one and streams it back, with PBKDF2 for the key and
 * AES-256-GCM for the chunks. zEncryptFile writes the header and then seals chunk after chunk;
 * zcXTEAInputStream reads the same header, derives the same key and opens the chunks in order.
 * Both sides build the authenticated data with ChunkAAD, so a change to the layout must be made on
 * both. NextChunk does the checking for the constructor's first pass and for DoRead, which share
 * the chunk counter.
 */
#include "quendle/text/encryptedfile.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>

#include "quendle/text/utf.h"

namespace {

const char kMagic[8] = {'Z', 'D', 'C', 'R', 'Y', 'P', 'T', '\x1a'};
constexpr uint32_t kVersion = 1;
// 32 bytes: magic at 0, version at 8, salt at 12 and iteration count at 28, the offsets that
// ReadHeader uses.
constexpr size_t kHeaderSize = 8 + 4 + zENCRYPTED_FILE_SALT + 4;
constexpr size_t kNonce = 12;
constexpr size_t kTag = 16;
// Binds the derived key to this format and this use.
const char kContext[] = "zedra corpus text key v1";

void PutLE32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

uint32_t GetLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The additional data a chunk authenticates.
std::string ChunkAAD(const std::string& header, uint64_t chunk, bool last)
{
    // Gives 32 + 8 + 1 = 41 bytes. They are not stored with the chunk; the reader rebuilds them
    // from its own count, so a chunk moved to another position fails its tag.
    std::string aad = header;
    for (int i = 0; i < 8; ++i)
        aad += char((chunk >> (8 * i)) & 0xFF);
    aad += char(last ? 1 : 0);
    return aad;
}

struct CipherCtx
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

bool Seal(const std::vector<unsigned char>& key, const unsigned char* nonce, const std::string& aad,
          const unsigned char* plain, size_t n, unsigned char* out, unsigned char* tag)
{
    CipherCtx c;
    int len = 0;
    // The nonce length must be set before the nonce itself is given, hence two init calls. An
    // update with a null output feeds additional data only.
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, int(kNonce), nullptr) != 1 ||
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.data(), nonce) != 1 ||
        EVP_EncryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()), int(aad.size())) != 1)
        return false;
    if (n > 0 && EVP_EncryptUpdate(c.ctx, out, &len, plain, int(n)) != 1)
        return false;
    return EVP_EncryptFinal_ex(c.ctx, out + (n > 0 ? len : 0), &len) == 1 &&
           EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, int(kTag), tag) == 1;
}

bool Open(const std::vector<unsigned char>& key, const unsigned char* nonce, const std::string& aad,
          const unsigned char* cipher, size_t n, const unsigned char* tag, unsigned char* out)
{
    CipherCtx c;
    int len = 0;
    if (!c.ctx || EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, int(kNonce), nullptr) != 1 ||
        EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key.data(), nonce) != 1 ||
        EVP_DecryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()), int(aad.size())) != 1)
        return false;
    if (n > 0 && EVP_DecryptUpdate(c.ctx, out, &len, cipher, int(n)) != 1)
        return false;
    // The final call compares the tag, so the tag must be set before it. By then out already holds
    // decrypted bytes, which the caller may use only when the result is true.
    unsigned char tagCopy[kTag];
    std::memcpy(tagCopy, tag, kTag);
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, int(kTag), tagCopy) != 1)
        return false;
    return EVP_DecryptFinal_ex(c.ctx, out + (n > 0 ? len : 0), &len) == 1;
}

// Reads exactly n bytes; false on a short read.
bool ReadExact(zcInStream& in, void* buf, size_t n)
{
    return n == 0 || in.Read(buf, n) == n;
}

// Reads and checks the header; its bytes into header, the salt and count out. False when invalid.
bool ReadHeader(zcInStream& in, std::string& header, std::string& salt, uint32_t& iterations)
{
    unsigned char h[kHeaderSize];
    if (!ReadExact(in, h, kHeaderSize) || std::memcmp(h, kMagic, 8) != 0 || GetLE32(h + 8) != kVersion)
        return false;
    header.assign(reinterpret_cast<const char*>(h), kHeaderSize);
    salt.assign(reinterpret_cast<const char*>(h + 12), zENCRYPTED_FILE_SALT);
    iterations = GetLE32(h + 12 + zENCRYPTED_FILE_SALT);
    // The count is checked before a key is derived with it, because the header is authenticated
    // only later, by the chunk tags, and those need the key.
    return iterations >= zENCRYPTED_FILE_MIN_ITERATIONS && iterations <= zENCRYPTED_FILE_MAX_ITERATIONS;
}

} // namespace

std::vector<unsigned char> GenerateKeyFromPassword(const std::wstring& password, const std::string& salt,
                                                   uint32_t iterations)
{
    const std::string pass = zToUTF8(password);
    // Appending kContext as a C string leaves out its final zero byte. A change to that text
    // changes the derived keys, so existing files would no longer open.
    const std::string saltAndContext = salt + kContext;
    std::vector<unsigned char> key(32);
    if (PKCS5_PBKDF2_HMAC(pass.data(), int(pass.size()), reinterpret_cast<const unsigned char*>(saltAndContext.data()),
                          int(saltAndContext.size()), int(iterations), EVP_sha256(), int(key.size()), key.data()) != 1)
        key.clear();
    return key;
}

bool zEncryptFile(const std::wstring& source, const std::wstring& target, const std::wstring& password,
                  std::string* error, uint32_t iterations)
{
    auto fail = [error](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    if (password.empty())
        return fail("no password given");
    if (iterations < zENCRYPTED_FILE_MIN_ITERATIONS || iterations > zENCRYPTED_FILE_MAX_ITERATIONS)
        return fail("iteration count out of range");
    zcFileInStream in(source);
    if (!in.IsOpened())
        return fail("the text file cannot be opened");
    unsigned char salt[zENCRYPTED_FILE_SALT];
    if (RAND_bytes(salt, int(sizeof salt)) != 1)
        return fail("no random bytes");
    std::string header(kMagic, 8);
    PutLE32(header, kVersion);
    header.append(reinterpret_cast<const char*>(salt), sizeof salt);
    PutLE32(header, iterations);
    const std::vector<unsigned char> key = GenerateKeyFromPassword(password, std::string(header, 12, sizeof salt), iterations);
    if (key.empty())
        return fail("the key cannot be derived");

    zcFileOutStream out(target);
    if (!out.IsOpened())
        return fail("the encrypted file cannot be created");
    out.Write(header);
    std::vector<unsigned char> plain(zENCRYPTED_FILE_CHUNK), cipher(zENCRYPTED_FILE_CHUNK);
    // One chunk read ahead tells whether the current chunk is the last.
    size_t n = in.Read(plain.data(), plain.size());
    for (uint64_t chunk = 0;; ++chunk) {
        // A chunk shorter than 65536 bytes marks the end, so a source of exactly 131072 bytes
        // gives two full chunks and then an empty one. The empty one is needed, because the reader
        // does not accept a full chunk as the last.
        const bool last = n < zENCRYPTED_FILE_CHUNK;
        unsigned char nonce[kNonce], tag[kTag];
        // GCM must not use a nonce twice under one key, so each chunk draws a new one.
        if (RAND_bytes(nonce, int(kNonce)) != 1 ||
            !Seal(key, nonce, ChunkAAD(header, chunk, last), plain.data(), n, cipher.data(), tag))
            return fail("encryption failed");
        std::string lenBytes;
        PutLE32(lenBytes, uint32_t(n));
        out.Write(lenBytes);
        out.Write(nonce, kNonce);
        out.Write(cipher.data(), n);
        out.Write(tag, kTag);
        if (last)
            break;
        n = in.Read(plain.data(), plain.size());
    }
    OPENSSL_cleanse(plain.data(), plain.size());
    // A read error also gives a short chunk and ends the loop as if the source were complete, so
    // it is tested here, before Commit puts the file in place.
    if (in.Fail() && !in.Eof())
        return fail("the text file cannot be read");
    if (!out.Commit())
        return fail("the encrypted file cannot be written");
    return true;
}

bool zReadEncryptedFileSalt(const std::wstring& path, std::string& salt)
{
    salt.clear();
    zcFileInStream in(path);
    std::string header;
    uint32_t iterations = 0;
    if (!in.IsOpened() || !ReadHeader(in, header, salt, iterations)) {
        // ReadHeader fills salt before it checks the iteration count, so a refused header can
        // leave it set.
        salt.clear();
        return false;
    }
    return true;
}

zcXTEAInputStream::zcXTEAInputStream(zcInStream& source, const std::wstring& password) : m_Source(source)
{
    std::string salt;
    uint32_t iterations = 0;
    if (!ReadHeader(m_Source, m_sHeader, salt, iterations))
        throw zeInvalidKeyError("not an encrypted text file");
    m_Key = GenerateKeyFromPassword(password, salt, iterations);
    if (m_Key.empty())
        throw zeInvalidKeyError("the key cannot be derived");
    m_nDataStart = m_Source.TellI();
    // Authenticate the whole file first when the source can go back, so that nothing of a damaged
    // file is handed out.
    if (m_nDataStart >= 0 && m_Source.SeekI(m_nDataStart)) {
        std::vector<unsigned char> plain;
        while (NextChunk(plain)) {
        }
        OPENSSL_cleanse(plain.data(), plain.size());
        if (!m_Source.SeekI(m_nDataStart))
            throw zeInvalidKeyError("the encrypted file cannot be read again");
        m_Source.ClearFail();
        // The second pass must start like the first: the chunk number is part of the authenticated
        // data, and with m_bSawLast still set NextChunk would return false at once.
        m_nChunk = 0;
        m_bSawLast = false;
    }
}

zcXTEAInputStream::~zcXTEAInputStream()
{
    OPENSSL_cleanse(m_Key.data(), m_Key.size());
    OPENSSL_cleanse(m_Plain.data(), m_Plain.size());
}

bool zcXTEAInputStream::NextChunk(std::vector<unsigned char>& plain)
{
    plain.clear();
    if (m_bSawLast)
        return false;
    unsigned char lenBytes[4];
    if (!ReadExact(m_Source, lenBytes, 4))
        throw zeInvalidKeyError("the encrypted file is cut short");
    const uint32_t n = GetLE32(lenBytes);
    // Bounds the length before it sizes a buffer, since nothing has authenticated it yet.
    if (n > zENCRYPTED_FILE_CHUNK)
        throw zeInvalidKeyError("the encrypted file is damaged");
    const bool last = n < zENCRYPTED_FILE_CHUNK;
    // For n = 100 this is 12 + 100 + 16 = 128 bytes: nonce at 0, cipher text at 12, tag at 112.
    std::vector<unsigned char> buf(kNonce + n + kTag);
    if (!ReadExact(m_Source, buf.data(), buf.size()))
        throw zeInvalidKeyError("the encrypted file is cut short");
    plain.resize(n);
    // Once chunk 0 has passed, the password is known to be right, so a later failure is reported
    // as damage only.
    if (!Open(m_Key, buf.data(), ChunkAAD(m_sHeader, m_nChunk, last), buf.data() + kNonce, n,
              buf.data() + kNonce + n, plain.data()))
        throw zeInvalidKeyError(m_nChunk == 0 ? "wrong password or damaged file" : "the encrypted file is damaged");
    ++m_nChunk;
    if (last) {
        m_bSawLast = true;
        if (m_Source.GetC() >= 0)
            throw zeInvalidKeyError("the encrypted file has bytes after its end");
    }
    return true;
}

// Copies from the current plain chunk and fetches the next when it is used up: from a chunk
// boundary, a request for 100000 bytes takes 65536 from one full chunk and 34464 from the next.
size_t zcXTEAInputStream::DoRead(void* buffer, size_t size)
{
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < size) {
        if (m_nPlainPos == m_Plain.size()) {
            try {
                if (!NextChunk(m_Plain))
                    break;
            } catch (const zeInvalidKeyError&) {
                m_bCheckFailed = true;
                // NextChunk decrypts into m_Plain before the tag is checked, so the buffer is
                // dropped here to keep unchecked bytes from being handed out. Bytes copied from
                // earlier chunks are still returned.
                m_Plain.clear();
                m_nPlainPos = 0;
                SetFail();
                break;
            }
            m_nPlainPos = 0;
            if (m_Plain.empty())
                continue;
        }
        const size_t take = std::min(size - done, m_Plain.size() - m_nPlainPos);
        std::memcpy(out + done, m_Plain.data() + m_nPlainPos, take);
        m_nPlainPos += take;
        done += take;
    }
    m_nPos += int64_t(done);
    return done;
}
