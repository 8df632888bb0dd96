#pragma once

#include <QByteArray>
#include <array>

// The key derivation of the encrypted database files, done by the program
// itself: PBKDF2 with HMAC-SHA1, exactly as the database engine derives a
// file's key from the key text and the salt at the start of the file. Here
// the HMAC's inner and outer hash states are made once, not once a round,
// which takes about a third of the engine's time, and the derivation can run
// on a worker thread before the file is opened. The engine then receives the
// derived key with the file's own salt (RawKeySpec) and derives nothing.
namespace CipherKey {

// The pinned cipher settings the derivation belongs to (the engine is told
// the same iteration count, so a file stays readable with the key text alone).
constexpr int Iterations = 64000;
constexpr int KeySize = 32;  // AES-256
constexpr int SaltSize = 16; // the first bytes of every file

using Key = std::array<unsigned char, KeySize>;

// PBKDF2-HMAC-SHA1 of passphrase and salt into out[0..length). Allocates
// nothing and touches nothing else, so it may run on any thread.
void Derive(const QByteArray& passphrase, const QByteArray& salt, int iterations, unsigned char* out, int length);

// The engine's form of a raw key with its salt: x'<key in hex><salt in hex>'.
QByteArray RawKeySpec(const Key& key, const QByteArray& salt);

// A fresh random salt for a new file (the system's random source).
QByteArray NewSalt();

// Overwrites key material before its memory is given back.
void Wipe(void* bytes, size_t size);
void Wipe(QByteArray& bytes);

}
