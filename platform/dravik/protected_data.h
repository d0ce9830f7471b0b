// Secrets kept in the user's files (a receiver's login password, a calling card number):
// stored protected, never in clear.
//
// The stored form is "{protected:1}" followed by base64 of nonce (12 bytes), AES-256-GCM
// ciphertext and tag (16 bytes), under a key of the current user: 32 random bytes in
// "protection.key" in the user's configuration folder (mode 0600, made on first use). The
// number in the prefix is the format's version. A value without the prefix is a secret
// written in clear (by hand, or by an older file) and is taken as it stands.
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
std::string ProtectText(std::string_view clear);
// Fills *clear with the secret ("" unless Protected or Plain).
StoredSecret UnprotectText(std::string_view stored, std::string* clear);
