/*
 * Hashes a byte string in one EVP_Digest call and writes each digest byte as two hex digits, high
 * nibble first, so 0xAF gives "af".
 */
#include "quendle/text/digest.h"

#include <openssl/evp.h>

std::string zSHA256Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr) != 1)
        return std::string();
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}
