#include "dravik/protected_data.h"

#include "dravik/problem_report.h"
#include "win/file_kit.h"
#include "win/user_folders.h"

#include <QByteArray>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every stored form starts with kFamily; the number after it is the format's version.
constexpr std::string_view kFamily = "{protected:";
constexpr std::string_view kPrefixV1 = "{protected:1}";
// Version 2 binds the value to its place (section and key) in the associated data, so a value
// copied under another key (a calling card into a login password) no longer decrypts.
constexpr std::string_view kPrefixV2 = "{protected:2}";
constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
// Binds the ciphertext to its purpose, so that no other AES-GCM blob under the same key
// passes for a stored secret.
constexpr std::string_view kAssociatedDataV1 = "veltrim protected value 1";
constexpr std::string_view kAssociatedDataV2 = "veltrim protected value 2";

std::string AssociatedData(std::string_view prefix, std::string_view place) {
    if (prefix == kPrefixV1) return std::string(kAssociatedDataV1);
    std::string data(kAssociatedDataV2);
    data.push_back('\0');
    data.append(place);
    return data;
}

// Keys and decrypted secrets leave no copy behind in freed memory.
void Wipe(std::string& text) {
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
}

using Key = std::array<unsigned char, kKeyBytes>;

// Holds the user's key and wipes it when it goes.
struct KeyHolder {
    Key key{};
    ~KeyHolder() { OPENSSL_cleanse(key.data(), key.size()); }
};

std::mutex key_mutex;

std::string KeyPath() {
    std::string folder = UserConfigFolder();
    return folder.empty() ? std::string() : folder + "/protection.key";
}

// A key that another user owns, or that others may read, protects nothing: one of another
// owner is refused; a readable one of ours is made private again before use, and the user is told.
bool KeyFileIsPrivate(int fd, const struct stat& info, const std::string& path) {
    if (info.st_uid != geteuid()) {
        ReportProblem("The protection key " + path +
                      " belongs to another user and is not used: protected values cannot be read or saved.");
        return false;
    }
    if ((info.st_mode & 077) == 0) return true;
    if (!CloseToOthers(fd)) {
        ReportProblem("The protection key " + path +
                      " can be read by other users and could not be made private; it is not used.");
        return false;
    }
    ReportProblem("The protection key " + path +
                  " could be read by other users; it has been made private to you (mode 0600).");
    return true;
}

bool LoadKey(const std::string& path, Key* key) {
    // Exactly the key, nothing more: a larger file is refused by its size.
    FileReader file;
    if (!file.Open(path, key->size())) return false;
    struct stat info {};
    unsigned char extra = 0;
    const bool ok = fstat(file.Descriptor(), &info) == 0 && KeyFileIsPrivate(file.Descriptor(), info, path) &&
                    file.ReadExactly(key->data(), key->size()) && file.Read(&extra, 1) == 0;
    file.Close();
    if (!ok) OPENSSL_cleanse(key->data(), key->size());
    return ok;
}

// The user's key; made when missing and `create` is set. Two processes making it at once
// agree on one: the key is written to a private temporary file and linked into place, and
// the loser of the link reads the winner's.
bool UserKey(bool create, Key* key) {
    std::lock_guard<std::mutex> lock(key_mutex);
    std::string path = KeyPath();
    if (path.empty()) return false;
    if (LoadKey(path, key)) return true;
    // A key file that exists but cannot be used is never replaced: that would make every
    // value protected under it unreadable for good.
    struct stat info {};
    if (!create || lstat(path.c_str(), &info) == 0 || errno != ENOENT) return false;

    if (RAND_bytes(key->data(), int(key->size())) != 1) return false;
    // Private from its first byte, and put in place only while the name is free.
    const std::string_view bytes(reinterpret_cast<const char*>(key->data()), key->size());
    if (WriteNewFileAtomically(path, bytes, 0600)) return true;
    return LoadKey(path, key);
}

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

std::string Encrypt(const Key& key, std::string_view clear, std::string_view associated) {
    unsigned char nonce[kNonceBytes];
    if (RAND_bytes(nonce, sizeof nonce) != 1) return {};
    Cipher context(EVP_CIPHER_CTX_new());
    if (!context) return {};
    std::string blob(kNonceBytes + clear.size() + kTagBytes, '\0');
    auto* out = reinterpret_cast<unsigned char*>(blob.data());
    std::copy(nonce, nonce + kNonceBytes, out);
    int length = 0;
    int final_length = 0;
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
        EVP_EncryptUpdate(context.get(), nullptr, &length,
                          reinterpret_cast<const unsigned char*>(associated.data()),
                          int(associated.size())) != 1 ||
        EVP_EncryptUpdate(context.get(), out + kNonceBytes, &length,
                          reinterpret_cast<const unsigned char*>(clear.data()), int(clear.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), out + kNonceBytes + length, &final_length) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(kTagBytes),
                            out + kNonceBytes + clear.size()) != 1)
        return {};
    QByteArray encoded = QByteArray(blob.data(), int(blob.size())).toBase64();
    Wipe(blob);
    return std::string(kPrefixV2) + encoded.toStdString();
}

bool Decrypt(const Key& key, const QByteArray& blob, std::string_view associated, std::string* clear) {
    if (size_t(blob.size()) < kNonceBytes + kTagBytes) return false;
    const auto* in = reinterpret_cast<const unsigned char*>(blob.constData());
    size_t text_size = size_t(blob.size()) - kNonceBytes - kTagBytes;
    std::string text(text_size, '\0');
    unsigned char tag[kTagBytes];
    std::copy(in + kNonceBytes + text_size, in + blob.size(), tag);
    Cipher context(EVP_CIPHER_CTX_new());
    if (!context) return false;
    int length = 0;
    int final_length = 0;
    bool ok = EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), in) == 1 &&
              EVP_DecryptUpdate(context.get(), nullptr, &length,
                                reinterpret_cast<const unsigned char*>(associated.data()),
                                int(associated.size())) == 1 &&
              EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(text.data()), &length,
                                in + kNonceBytes, int(text_size)) == 1 &&
              EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(kTagBytes), tag) == 1 &&
              EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(text.data()) + length,
                                  &final_length) == 1;
    // A secret is text: a NUL inside would cut it short in every record field.
    if (!ok || text.find('\0') != std::string::npos) {
        Wipe(text);
        return false;
    }
    *clear = std::move(text);
    return true;
}

} // namespace

std::string SecretPlace(std::string_view section, std::string_view key) {
    std::string place;
    for (char c : section)
        place.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    place.push_back('\0');
    for (char c : key)
        place.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    return place;
}

bool IsProtectedText(std::string_view stored) {
    return stored.substr(0, kFamily.size()) == kFamily;
}

std::string ProtectText(std::string_view clear, std::string_view place) {
    if (clear.empty()) return {};
    KeyHolder holder;
    if (!UserKey(true, &holder.key)) return {};
    return Encrypt(holder.key, clear, AssociatedData(kPrefixV2, place));
}

StoredSecret UnprotectText(std::string_view stored, std::string* clear, std::string_view place) {
    std::string ignored;
    if (!clear) clear = &ignored;
    Wipe(*clear);
    clear->clear();
    if (stored.empty()) return StoredSecret::Empty;
    if (!IsProtectedText(stored)) {
        *clear = std::string(stored);
        return StoredSecret::Plain;
    }
    // A version this program does not know is not clear text: it cannot be read.
    std::string_view prefix = stored.substr(0, kPrefixV1.size());
    if (prefix != kPrefixV1 && prefix != kPrefixV2) return StoredSecret::Unreadable;
    std::string_view encoded = stored.substr(prefix.size());
    auto decoded = QByteArray::fromBase64Encoding(QByteArray(encoded.data(), int(encoded.size())),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return StoredSecret::Unreadable;
    KeyHolder holder;
    if (!UserKey(false, &holder.key)) return StoredSecret::Unreadable;
    return Decrypt(holder.key, *decoded, AssociatedData(prefix, place), clear) ? StoredSecret::Protected
                                                                               : StoredSecret::Unreadable;
}
