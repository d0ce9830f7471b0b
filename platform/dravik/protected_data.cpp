#include "dravik/protected_data.h"

#include "win/user_folders.h"

#include <QByteArray>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kPrefix = "{protected:1}";
constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
// Binds the ciphertext to its purpose, so that no other AES-GCM blob under the same key
// passes for a stored secret.
constexpr std::string_view kAssociatedData = "veltrim protected value 1";

using Key = std::array<unsigned char, kKeyBytes>;

std::mutex key_mutex;

std::string KeyPath() {
    std::string folder = UserConfigFolder();
    return folder.empty() ? std::string() : folder + "/protection.key";
}

bool ReadAll(int fd, unsigned char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    unsigned char extra;
    return read(fd, &extra, 1) == 0; // exactly the key, nothing more
}

bool WriteAll(int fd, const unsigned char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

std::optional<Key> LoadKey(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    Key key{};
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ReadAll(fd, key.data(), key.size());
    close(fd);
    if (!ok) return std::nullopt;
    return key;
}

// The user's key; made when missing and `create` is set. Two processes making it at once
// agree on one: the key is written to a private temporary file and linked into place, and
// the loser of the link reads the winner's.
std::optional<Key> UserKey(bool create) {
    std::lock_guard<std::mutex> lock(key_mutex);
    std::string path = KeyPath();
    if (path.empty()) return std::nullopt;
    if (auto key = LoadKey(path)) return key;
    // A key file that exists but cannot be used is never replaced: that would make every
    // value protected under it unreadable for good.
    struct stat info {};
    if (!create || lstat(path.c_str(), &info) == 0 || errno != ENOENT) return std::nullopt;

    Key key{};
    if (RAND_bytes(key.data(), int(key.size())) != 1) return std::nullopt;
    std::string temporary = path + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC); // mode 0600
    if (fd < 0) return std::nullopt;
    bool written = fchmod(fd, 0600) == 0 && WriteAll(fd, key.data(), key.size()) && fsync(fd) == 0;
    close(fd);
    bool linked = written && link(temporary.c_str(), path.c_str()) == 0;
    unlink(temporary.c_str());
    if (linked) return key;
    return LoadKey(path);
}

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

std::string Encrypt(const Key& key, std::string_view clear) {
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
                          reinterpret_cast<const unsigned char*>(kAssociatedData.data()),
                          int(kAssociatedData.size())) != 1 ||
        EVP_EncryptUpdate(context.get(), out + kNonceBytes, &length,
                          reinterpret_cast<const unsigned char*>(clear.data()), int(clear.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), out + kNonceBytes + length, &final_length) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(kTagBytes),
                            out + kNonceBytes + clear.size()) != 1)
        return {};
    QByteArray encoded = QByteArray(blob.data(), int(blob.size())).toBase64();
    return std::string(kPrefix) + encoded.toStdString();
}

bool Decrypt(const Key& key, const QByteArray& blob, std::string* clear) {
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
                                reinterpret_cast<const unsigned char*>(kAssociatedData.data()),
                                int(kAssociatedData.size())) == 1 &&
              EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(text.data()), &length,
                                in + kNonceBytes, int(text_size)) == 1 &&
              EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(kTagBytes), tag) == 1 &&
              EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(text.data()) + length,
                                  &final_length) == 1;
    if (!ok) return false;
    // A secret is text: a NUL inside would cut it short in every record field.
    if (text.find('\0') != std::string::npos) return false;
    *clear = std::move(text);
    return true;
}

} // namespace

bool IsProtectedText(std::string_view stored) {
    return stored.substr(0, kPrefix.size()) == kPrefix;
}

std::string ProtectText(std::string_view clear) {
    if (clear.empty()) return {};
    auto key = UserKey(true);
    if (!key) return {};
    return Encrypt(*key, clear);
}

StoredSecret UnprotectText(std::string_view stored, std::string* clear) {
    std::string ignored;
    if (!clear) clear = &ignored;
    clear->clear();
    if (stored.empty()) return StoredSecret::Empty;
    if (!IsProtectedText(stored)) {
        *clear = std::string(stored);
        return StoredSecret::Plain;
    }
    std::string_view encoded = stored.substr(kPrefix.size());
    auto decoded = QByteArray::fromBase64Encoding(QByteArray(encoded.data(), int(encoded.size())),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return StoredSecret::Unreadable;
    auto key = UserKey(false);
    if (!key) return StoredSecret::Unreadable;
    return Decrypt(*key, *decoded, clear) ? StoredSecret::Protected : StoredSecret::Unreadable;
}
