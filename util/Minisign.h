// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sortilex {

// Keys and signatures in minisign's file formats (Ed25519; secret keys encrypted with scrypt),
// so that `minisign -V` checks what this program signs and the other way round.

using KeyId = std::array<uint8_t, 8>;

struct PublicKey {
  KeyId keyId{};
  std::array<uint8_t, 32> key{};
};

/// An opened secret key; its bytes are wiped when it goes.
struct SecretKey {
  KeyId keyId{};
  std::array<uint8_t, 64> key{};  // Ed25519 seed, then the public key
  SecretKey() = default;
  SecretKey(const SecretKey&) = default;
  SecretKey& operator=(const SecretKey&) = default;
  ~SecretKey();
  PublicKey publicKey() const;
};

/// The scrypt work factors that protect a secret key file.
struct KdfLimits {
  uint64_t opslimit = 0;
  uint64_t memlimit = 0;
  /// minisign's own: about a second and 1 GiB of memory.
  static KdfLimits sensitive();
  /// Fast, for keys that only tests make.
  static KdfLimits interactive();
};

/// A reader's answer: the value, or why there is none.
template <typename T>
struct Parsed {
  std::optional<T> value;
  std::string error;
  explicit operator bool() const { return value.has_value(); }
};

/// A fresh key pair with a random key ID.
SecretKey generateSecretKey();

/// The key ID as minisign prints it: 16 upper-case hexadecimal digits of the ID read as a
/// little-endian 64-bit number.
std::string keyIdText(const KeyId& id);

/// The .pub file: "untrusted comment: minisign public key ID", then the base64 key line.
std::string publicKeyFileText(const PublicKey& key);
Parsed<PublicKey> readPublicKey(std::string_view text);

/// The secret key file, encrypted with the passphrase (which must not be empty).
std::string secretKeyFileText(const SecretKey& key, std::string_view passphrase,
                              KdfLimits limits = KdfLimits::sensitive());

/// A secret key file as read, still encrypted when it was.
struct SecretKeyFile {
  bool encrypted = false;
  std::array<uint8_t, 104> blob{};  // 8 + 64 + 32 bytes: ID, key, checksum
  std::array<uint8_t, 32> salt{};
  KdfLimits limits;
  SecretKeyFile() = default;
  SecretKeyFile(const SecretKeyFile&) = default;
  SecretKeyFile& operator=(const SecretKeyFile&) = default;
  ~SecretKeyFile();
};

/// Reads the file's form; work factors above minisign's own are refused, so a hostile file
/// cannot make the key derivation take the memory of the machine.
Parsed<SecretKeyFile> readSecretKeyFile(std::string_view text);

/// Decrypts (when encrypted) and checks the key: a wrong passphrase is refused as such.
Parsed<SecretKey> openSecretKey(const SecretKeyFile& file, std::string_view passphrase);

struct Signature {
  bool prehashed = true;  // "ED": BLAKE2b-512 of the file is signed; "Ed": the file itself
  KeyId keyId{};
  std::array<uint8_t, 64> signature{};
  std::string trustedComment;
  std::array<uint8_t, 64> globalSignature{};  // of signature || trusted comment
};

/// Reads a .minisig file: untrusted comment line, signature line, trusted comment line, global
/// signature line.
Parsed<Signature> readSignature(std::string_view text);

/// A .minisig text for message (prehashed, as minisign writes by default). The comments must
/// hold no line break.
std::string signMessage(std::string_view message, const SecretKey& key,
                        std::string_view trustedComment, std::string_view untrustedComment);

enum class SignatureCheck { Valid, OtherKey, Invalid, CommentInvalid };

/// Whether the signature is the key's, of message and of its trusted comment.
SignatureCheck checkSignature(const Signature& signature, const PublicKey& key,
                              std::string_view message);

}  // namespace sortilex
