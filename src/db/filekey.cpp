#include "db/filekey.h"


// SHA1_Transform is the one call that gives the compression function alone; OpenSSL 3 still
// ships it, marked as deprecated.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace shop::db {

namespace {

constexpr int kDigestBytes = SHA_DIGEST_LENGTH; // 20
constexpr int kBlockBytes = SHA_CBLOCK;         // 64

void putBigEndian(unsigned char* out, unsigned int value) {
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

void putState(unsigned char* out, const SHA_CTX& state) {
    putBigEndian(out, state.h0);
    putBigEndian(out + 4, state.h1);
    putBigEndian(out + 8, state.h2);
    putBigEndian(out + 12, state.h3);
    putBigEndian(out + 16, state.h4);
}

// HMAC-SHA1 with the padded key already absorbed into the inner and outer states, so that each
// round of PBKDF2 costs two compressions and nothing else.
class HmacSha1 {
public:
    explicit HmacSha1(const QByteArray& password) {
        std::array<unsigned char, kBlockBytes> key{};
        if (password.size() > kBlockBytes)
            SHA1(reinterpret_cast<const unsigned char*>(password.constData()), size_t(password.size()), key.data());
        else
            std::memcpy(key.data(), password.constData(), size_t(password.size()));
        std::array<unsigned char, kBlockBytes> pad{};
        for (int i = 0; i < kBlockBytes; ++i)
            pad[i] = key[i] ^ 0x36;
        SHA1_Init(&inner_);
        SHA1_Update(&inner_, pad.data(), pad.size());
        for (int i = 0; i < kBlockBytes; ++i)
            pad[i] = key[i] ^ 0x5c;
        SHA1_Init(&outer_);
        SHA1_Update(&outer_, pad.data(), pad.size());
        OPENSSL_cleanse(key.data(), key.size());
        OPENSSL_cleanse(pad.data(), pad.size());
    }
    ~HmacSha1() {
        OPENSSL_cleanse(&inner_, sizeof inner_);
        OPENSSL_cleanse(&outer_, sizeof outer_);
    }
    HmacSha1(const HmacSha1&) = delete;
    HmacSha1& operator=(const HmacSha1&) = delete;

    // HMAC of a message of any length (the first round: salt and block number).
    void mac(const unsigned char* message, size_t length, unsigned char* out) const {
        SHA_CTX state = inner_;
        SHA1_Update(&state, message, length);
        SHA1_Final(out, &state);
        state = outer_;
        SHA1_Update(&state, out, kDigestBytes);
        SHA1_Final(out, &state);
    }

    // HMAC of a 20-byte message, in place: the message is one padded block after the key's.
    void macDigest(unsigned char* inOut) const {
        std::array<unsigned char, kBlockBytes> block{};
        block[kDigestBytes] = 0x80;
        putBigEndian(block.data() + kBlockBytes - 4, (kBlockBytes + kDigestBytes) * 8);
        std::memcpy(block.data(), inOut, kDigestBytes);
        SHA_CTX state = inner_;
        SHA1_Transform(&state, block.data());
        putState(block.data(), state);
        state = outer_;
        SHA1_Transform(&state, block.data());
        putState(inOut, state);
        OPENSSL_cleanse(block.data(), block.size());
        OPENSSL_cleanse(&state, sizeof state);
    }

private:
    SHA_CTX inner_;
    SHA_CTX outer_;
};

// Block `index` (from 1) of PBKDF2: U1 = HMAC(salt || index), Un = HMAC(Un-1), T = U1 ^ … ^ Uc.
void pbkdf2Block(const HmacSha1& hmac, const QByteArray& salt, int rounds, unsigned int index, unsigned char* out) {
    std::vector<unsigned char> first(size_t(salt.size()) + 4);
    std::memcpy(first.data(), salt.constData(), size_t(salt.size()));
    putBigEndian(first.data() + salt.size(), index);
    unsigned char u[kDigestBytes];
    hmac.mac(first.data(), first.size(), u);
    std::memcpy(out, u, kDigestBytes);
    for (int round = 1; round < rounds; ++round) {
        hmac.macDigest(u);
        for (int i = 0; i < kDigestBytes; ++i)
            out[i] ^= u[i];
    }
    OPENSSL_cleanse(u, sizeof u);
}

} // namespace

QByteArray pbkdf2HmacSha1(const QByteArray& password, const QByteArray& salt, int rounds, int length) {
    if (length <= 0 || rounds <= 0)
        return {};
    const HmacSha1 hmac(password);
    const int blocks = (length + kDigestBytes - 1) / kDigestBytes;
    std::vector<unsigned char> derived(size_t(blocks) * kDigestBytes);
    {
        // The first block on this thread, each further one on its own.
        std::vector<std::jthread> helpers;
        for (int b = 1; b < blocks; ++b)
            helpers.emplace_back([&, b] {
                pbkdf2Block(hmac, salt, rounds, unsigned(b + 1), derived.data() + size_t(b) * kDigestBytes);
            });
        pbkdf2Block(hmac, salt, rounds, 1, derived.data());
    }
    QByteArray key(reinterpret_cast<const char*>(derived.data()), length);
    OPENSSL_cleanse(derived.data(), derived.size());
    return key;
}

namespace {

// The first bytes of the file behind `db`'s main database, read through the engine's descriptor;
// empty when the file is shorter (a new file) or cannot be read.
QByteArray saltOf(sqlite3* db) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return {};
    QByteArray salt(FileKeyFormat::kSaltBytes, '\0');
    // A file shorter than the salt answers SQLITE_IOERR_SHORT_READ: it holds no salt yet.
    if (file->pMethods->xRead(file, salt.data(), int(salt.size()), 0) != SQLITE_OK)
        return {};
    return salt;
}

// Derived keys by password and salt: a program opens its shop several times (readers, copies,
// uploads), and each derivation costs tens of milliseconds.
class KeyCache {
public:
    QByteArray find(const QByteArray& password, const QByteArray& salt) {
        const std::lock_guard guard(mutex_);
        for (const Entry& e : entries_)
            if (e.salt == salt && e.password == password)
                return e.raw;
        return {};
    }
    void add(const QByteArray& password, const QByteArray& salt, const QByteArray& raw) {
        const std::lock_guard guard(mutex_);
        if (entries_.size() >= kEntries)
            entries_.erase(entries_.begin());
        entries_.push_back({password, salt, raw});
    }

private:
    // A shop file, its backups and what a restore brings: a handful of salts at most.
    static constexpr size_t kEntries = 8;
    struct Entry {
        QByteArray password;
        QByteArray salt;
        QByteArray raw;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

KeyCache& keyCache() {
    static KeyCache cache;
    return cache;
}

} // namespace

QByteArray keyForOpenFile(sqlite3* db, const QByteArray& password) {
    if (password.isEmpty())
        return password;
    const QByteArray salt = saltOf(db);
    if (salt.isEmpty())
        return password;
    if (QByteArray raw = keyCache().find(password, salt); !raw.isEmpty())
        return raw;
    QByteArray key = pbkdf2HmacSha1(password, salt, FileKeyFormat::kRounds, FileKeyFormat::kKeyBytes);
    QByteArray raw = "x'" + key.toHex() + '\'';
    OPENSSL_cleanse(key.data(), size_t(key.size()));
    keyCache().add(password, salt, raw);
    return raw;
}

} // namespace shop::db
