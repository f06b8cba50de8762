#pragma once
// Passwords of encrypted corpus texts kept between sessions on this computer only: in the user's
// private secret files, one per encrypted file, named by the SHA-256 of the file's salt. Never in
// a document or a corpus file.
#include <string>

/// Remembers the password of the encrypted file at path; false when the file has no valid header or
/// the secret cannot be written.
bool zRememberTextPassword(const std::wstring& path, const std::wstring& password);
/// The password remembered for the encrypted file at path; "" when none is known here.
std::wstring zRecallTextPassword(const std::wstring& path);
/// Forgets it (true also when none was remembered).
bool zForgetTextPassword(const std::wstring& path);
