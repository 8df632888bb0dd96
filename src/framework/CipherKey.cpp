#include "framework/CipherKey.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cstring>

// The one-block hash functions are the fast path: the HMAC's states are
// copied as plain structures, with no allocation and no provider look-up in
// a round. They stay in the library for this kind of use.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

namespace CipherKey {

namespace {

constexpr int BlockSize = 64; // SHA-1's

// Once the program has drawn, the processor's upper vector registers may be
// left marked as in use (a new thread starts with its creator's state), and
// the hash instructions then run at about half their speed. Marking them
// unused costs nothing here: no caller keeps a value in them across a call.
void clearUpperVectorState()
{
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx"))
        __asm__ volatile("vzeroupper" ::: "memory");
#endif
}

// HMAC-SHA1 with its key fixed: the hash states after the key's inner and
// outer pads, copied for every message.
class Hmac {
public:
    explicit Hmac(const QByteArray& key)
    {
        unsigned char block[BlockSize] = {};
        if (key.size() > BlockSize)
            SHA1(reinterpret_cast<const unsigned char*>(key.constData()), size_t(key.size()), block);
        else
            std::memcpy(block, key.constData(), size_t(key.size()));
        unsigned char pad[BlockSize];
        for (int i = 0; i < BlockSize; ++i)
            pad[i] = block[i] ^ 0x36;
        SHA1_Init(&m_inner);
        SHA1_Update(&m_inner, pad, sizeof pad);
        for (int i = 0; i < BlockSize; ++i)
            pad[i] = block[i] ^ 0x5c;
        SHA1_Init(&m_outer);
        SHA1_Update(&m_outer, pad, sizeof pad);
        Wipe(block, sizeof block);
        Wipe(pad, sizeof pad);
    }
    ~Hmac()
    {
        Wipe(&m_inner, sizeof m_inner);
        Wipe(&m_outer, sizeof m_outer);
    }
    Hmac(const Hmac&) = delete;
    Hmac& operator=(const Hmac&) = delete;

    // out = HMAC(key, first || second); out may be first.
    void Mac(const unsigned char* first, size_t firstSize, const unsigned char* second, size_t secondSize,
             unsigned char (&out)[SHA_DIGEST_LENGTH]) const
    {
        SHA_CTX ctx = m_inner;
        SHA1_Update(&ctx, first, firstSize);
        if (secondSize)
            SHA1_Update(&ctx, second, secondSize);
        SHA1_Final(out, &ctx);
        ctx = m_outer;
        SHA1_Update(&ctx, out, SHA_DIGEST_LENGTH);
        SHA1_Final(out, &ctx);
        Wipe(&ctx, sizeof ctx);
    }

private:
    SHA_CTX m_inner;
    SHA_CTX m_outer;
};

}

void Derive(const QByteArray& passphrase, const QByteArray& salt, int iterations, unsigned char* out, int length)
{
    clearUpperVectorState();
    const Hmac hmac(passphrase);
    unsigned char u[SHA_DIGEST_LENGTH];
    unsigned char t[SHA_DIGEST_LENGTH];
    for (quint32 block = 1; length > 0; ++block) {
        const unsigned char index[4] = { static_cast<unsigned char>(block >> 24), static_cast<unsigned char>(block >> 16),
                                         static_cast<unsigned char>(block >> 8), static_cast<unsigned char>(block) };
        hmac.Mac(reinterpret_cast<const unsigned char*>(salt.constData()), size_t(salt.size()), index, sizeof index, u);
        std::memcpy(t, u, sizeof t);
        for (int round = 1; round < iterations; ++round) {
            hmac.Mac(u, sizeof u, nullptr, 0, u);
            for (int i = 0; i < SHA_DIGEST_LENGTH; ++i)
                t[i] ^= u[i];
        }
        const int n = std::min(length, SHA_DIGEST_LENGTH);
        std::memcpy(out, t, size_t(n));
        out += n;
        length -= n;
    }
    Wipe(u, sizeof u);
    Wipe(t, sizeof t);
}

QByteArray RawKeySpec(const Key& key, const QByteArray& salt)
{
    static const char digits[] = "0123456789abcdef";
    QByteArray text;
    text.reserve(3 + 2 * (KeySize + salt.size()));
    text += "x'";
    auto hex = [&text](unsigned char byte) {
        text += digits[byte >> 4];
        text += digits[byte & 0xf];
    };
    for (unsigned char byte : key)
        hex(byte);
    for (char byte : salt)
        hex(static_cast<unsigned char>(byte));
    text += '\'';
    return text;
}

QByteArray NewSalt()
{
    quint32 words[SaltSize / 4];
    QRandomGenerator::system()->generate(std::begin(words), std::end(words));
    QByteArray salt(reinterpret_cast<const char*>(words), SaltSize);
    Wipe(words, sizeof words);
    return salt;
}

void Wipe(void* bytes, size_t size)
{
    OPENSSL_cleanse(bytes, size);
}

void Wipe(QByteArray& bytes)
{
    // Only bytes this array alone holds: a shared copy is someone else's.
    if (bytes.isDetached())
        Wipe(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

}
