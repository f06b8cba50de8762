#pragma once
// Binary data as hexadecimal text (the form node streams travel in between server and client)
// and the internal link that carries a command text in that form.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// Two upper-case digits per byte, high nibble first, no separators: n bytes give 2n characters.
std::wstring zBinToHex(const void* bytes, size_t count);
/// Appends the same form to `text` and returns it.
std::wstring& zBinToHex(std::wstring& text, const void* bytes, size_t count);

/// Decodes hexadecimal text (digits in either case) into `out`. Fails, leaving `out` empty, when
/// the length is odd, a character is not a hexadecimal digit, or the data would pass `maxBytes`.
bool zHexToBinHelper(const std::wstring& hex, std::vector<uint8_t>& out,
                     size_t maxBytes = size_t(256) * 1024 * 1024);

/// The prefix of links that carry a command in hexadecimal.
inline constexpr const char* zCOMMANDS_HEX_LINK_PREFIX = "zedra://COMMANDS_HEX/";

/// "zedra://COMMANDS_HEX/" followed by the hexadecimal form of the command's UTF-8 bytes, as
/// UTF-8 text.
std::string zMakeCommandsHexLink(const std::wstring& command);
