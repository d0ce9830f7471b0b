// Reading and writing keys of the configuration file for the configuration core: integers
// as signed decimal text, texts cut to the characters a field takes, secrets protected.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace config {

// Signed decimal; the default when the key is missing or holds no digits.
int ReadInt(const char* file, const char* section, const char* key, int defaultValue);
// At most maxChars characters of the value (the default when the key is missing).
std::string ReadText(const char* file, const char* section, const char* key, const char* defaultValue,
                     std::size_t maxChars);
// A secret: a protected value decrypted, a value in clear taken as it stands. One that
// cannot be decrypted reads as empty and is reported, never shown.
std::string ReadSecret(const char* file, const char* section, const char* key, std::size_t maxChars);

bool WriteInt(const char* file, const char* section, const char* key, int value);
bool WriteText(const char* file, const char* section, const char* key, std::string_view value);
// Writes the protected form, bound to its section and key; an empty secret is written empty,
// except over a stored value that cannot be read here, which is kept (it loaded as empty, so
// an empty field is no new secret). When the secret cannot be protected the key is left as it
// is (the clear text is never written) and that is reported.
bool WriteSecret(const char* file, const char* section, const char* key, std::string_view clear);

// A control character (CR, LF, ESC, ...) would end a modem's command early and slip in another.
bool HoldsControlCharacter(std::string_view text);
// What goes into a dial command: a control character, or a ';' (which ends the dial command
// and lets the rest of the line run as commands of its own).
bool BreaksDialCommand(std::string_view text);

// Copies at most maxChars characters of text into a fixed field of fieldSize bytes and
// zero-fills the rest; the field stays terminated whenever the text leaves room.
void CopyToField(char* field, std::size_t fieldSize, std::string_view text, std::size_t maxChars);
// The text of a field that may fill it without a terminator.
std::string FieldText(const char* field, std::size_t fieldSize);

} // namespace config
