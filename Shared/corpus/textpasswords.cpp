/*
 * Stores each password in a secret file named after the salt in the encrypted text's header, so a
 * moved or renamed text still finds its password. The three public functions get that name from
 * SecretPathFor, where an empty result means that nothing can be stored or recalled.
 */
#include "Shared/corpus/textpasswords.h"

#include "platform/secretfile.h"
#include "quendle/text/digest.h"
#include "quendle/text/encryptedfile.h"
#include "quendle/text/utf.h"

namespace {

// The secret file's path for an encrypted file; empty when it has no valid header.
std::string SecretPathFor(const std::wstring& path)
{
    std::string salt;
    if (!zReadEncryptedFileSalt(path, salt))
        return std::string();
    const std::string digest = zSHA256Hex(salt);
    return digest.empty() ? std::string() : zSecretFilePath("corpus-text-" + digest);
}

} // namespace

bool zRememberTextPassword(const std::wstring& path, const std::wstring& password)
{
    const std::string secret = SecretPathFor(path);
    return !secret.empty() && !password.empty() && zWriteSecretFile(secret, zToUTF8(password));
}

std::wstring zRecallTextPassword(const std::wstring& path)
{
    const std::string secret = SecretPathFor(path);
    std::string bytes;
    if (secret.empty() || !zReadSecretFile(secret, bytes))
        return std::wstring();
    return zFromUTF8(bytes);
}

bool zForgetTextPassword(const std::wstring& path)
{
    const std::string secret = SecretPathFor(path);
    // Without a salt there is no secret file to remove, which counts as forgotten.
    return secret.empty() || zRemoveSecretFile(secret);
}
