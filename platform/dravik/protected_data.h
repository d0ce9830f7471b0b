// Secrets kept in the user's files (a receiver's login password, a calling card number):
// stored protected, never in clear.
//
// The stored form is "{protected:2}" followed by base64 of nonce (12 bytes), AES-256-GCM
// ciphertext and tag (16 bytes), under a key of the current user: 32 random bytes in
// "protection.key" in the user's configuration folder (mode 0600, made on first use; a key of
// another owner is refused, a readable one made private again). The number in the prefix is the
// format's version: version 2 binds the value to its place (section and key), so it does not
// decrypt anywhere else; version 1 (not bound) is still read. A "{protected:N}" value of any
// other version is unreadable. A value without the prefix is a secret written in clear (by
// hand, or by an older file) and is taken as it stands.
#pragma once

#include <string>
#include <string_view>

enum class StoredSecret {
    Empty,      // nothing stored
    Protected,  // a protected value, decrypted
    Plain,      // a value in clear, taken as it stands
    Unreadable, // a protected value that cannot be decrypted here (damaged, or another key)
};

bool IsProtectedText(std::string_view stored);
// The stored form of `clear` ("" for ""). Empty as well when the user's key can be neither
// read nor made: the caller must then write nothing rather than the clear text.
// `place` names where the value is stored (see SecretPlace); reading it elsewhere fails.
std::string ProtectText(std::string_view clear, std::string_view place = {});
// Fills *clear with the secret ("" unless Protected or Plain).
StoredSecret UnprotectText(std::string_view stored, std::string* clear, std::string_view place = {});
// The place of a value stored under `key` in `section` of an INI file; case is ignored there,
// so it is here.
std::string SecretPlace(std::string_view section, std::string_view key);
