// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/Minisign.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <functional>
#include <string>

#include "util/EscapedText.h"

namespace sortilex {
namespace {

/// Replaces the base64 line `line` (0-based) of a file text with the base64 of bytes changed.
std::string withLineBytes(const std::string& text, int line,
                          const std::function<void(std::string&)>& change) {
  size_t start = 0;
  for (int i = 0; i < line; ++i) start = text.find('\n', start) + 1;
  const size_t end = text.find('\n', start);
  const std::string b64 = text.substr(start, end - start);
  // Base64 turns four characters into three bytes, so a buffer of the encoded size is always large
  // enough.
  std::string bytes(b64.size(), '\0');
  size_t length = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), b64.data(),
                    b64.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
  // Cut to the decoded length before the change, so that pop_back takes off a real byte and end()
  // is the true end.
  bytes.resize(length);
  change(bytes);
  // Measured after the change, which may have altered the length. The size from libsodium includes
  // a terminating zero, which is dropped below.
  std::string encoded(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL),
                      '\0');
  sodium_bin2base64(encoded.data(), encoded.size(),
                    reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  encoded.resize(encoded.find('\0'));
  std::string out = text;
  // The replaced range stops before the line feed, so the file keeps its line structure.
  return out.replace(start, end - start, encoded);
}

TEST(Minisign, KeyIdIsTheLittleEndianNumberInUpperCaseHex) {
  // The bytes are stored lowest first, so the text starts with the last one, EF.
  const KeyId id{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  EXPECT_EQ(keyIdText(id), "EFCDAB8967452301");
  // A high byte of zero: minisign writes no leading zero, and neither do we.
  EXPECT_EQ(keyIdText(KeyId{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0x0e}), "ECDAB8967452301");
}

TEST(Minisign, KeysAndSignaturesReadBackAndCheck) {
  const SecretKey key = generateSecretKey();
  const Parsed<PublicKey> pub = readPublicKey(publicKeyFileText(key.publicKey()));
  ASSERT_TRUE(pub) << pub.error;
  EXPECT_EQ(pub.value->keyId, key.keyId);

  const std::string secretText = secretKeyFileText(key, "pass", KdfLimits::interactive());
  const Parsed<SecretKeyFile> file = readSecretKeyFile(secretText);
  ASSERT_TRUE(file) << file.error;
  EXPECT_TRUE(file.value->encrypted);
  // Reading the file needs no passphrase; a wrong one shows only when the key is opened.
  const Parsed<SecretKey> opened = openSecretKey(*file.value, "pass");
  ASSERT_TRUE(opened) << opened.error;
  EXPECT_EQ(opened.value->key, key.key);
  const Parsed<SecretKey> wrong = openSecretKey(*file.value, "Pass");
  EXPECT_FALSE(wrong);
  EXPECT_EQ(wrong.error, "cannot be opened: wrong passphrase");
  // An empty passphrase is refused instead of writing the key unencrypted.
  EXPECT_THROW(secretKeyFileText(key, "", KdfLimits::interactive()), std::invalid_argument);

  const std::string message = "the record's bytes\r\n";
  const Parsed<Signature> signature =
      readSignature(signMessage(message, key, "file:a.txt\tseed:1", "a comment"));
  ASSERT_TRUE(signature) << signature.error;
  EXPECT_TRUE(signature.value->prehashed);
  EXPECT_EQ(signature.value->trustedComment, "file:a.txt\tseed:1");
  EXPECT_EQ(checkSignature(*signature.value, *pub.value, message), SignatureCheck::Valid);
  EXPECT_EQ(checkSignature(*signature.value, *pub.value, message + " "), SignatureCheck::Invalid);
  // The message signature still holds here. The trusted comment is covered by a second, global
  // signature, so changing it gives a result of its own.
  Signature changed = *signature.value;
  changed.trustedComment = "file:b.txt\tseed:1";
  EXPECT_EQ(checkSignature(changed, *pub.value, message), SignatureCheck::CommentInvalid);
  EXPECT_EQ(checkSignature(*signature.value, generateSecretKey().publicKey(), message),
            SignatureCheck::OtherKey);
  // A key with the same ID but other bytes does not verify.
  PublicKey impostor = generateSecretKey().publicKey();
  // With its own ID the key would be reported as OtherKey, as above. Borrowing the ID takes the
  // check on to the signature itself.
  impostor.keyId = key.keyId;
  EXPECT_EQ(checkSignature(*signature.value, impostor, message), SignatureCheck::Invalid);
  // The format is made of lines, so a line feed inside the trusted comment would shift those after
  // it.
  EXPECT_THROW(signMessage(message, key, "two\nlines", ""), std::invalid_argument);
}

TEST(Minisign, HostileFilesAreRefusedWithAReason) {
  const SecretKey key = generateSecretKey();
  const std::string pub = publicKeyFileText(key.publicKey());
  const std::string secret = secretKeyFileText(key, "pass", KdfLimits::interactive());
  const std::string sig = signMessage("m", key, "ok", "c");
  struct Case {
    const char* name;
    std::function<bool()> refused;
  };
  // A Parsed result is false when reading failed, so these helpers are true for a refusal.
  const auto pubRefused = [](const std::string& t) { return !readPublicKey(t); };
  const auto secretRefused = [](const std::string& t) { return !readSecretKeyFile(t); };
  const auto sigRefused = [](const std::string& t) { return !readSignature(t); };
  // Each case makes one change to a text that was generated as valid, so the refusal can be put
  // down to that change. The cut at rfind('\n', size - 2) + 1 passes over the final line feed and
  // keeps the first three lines.
  const Case cases[] = {
      {"empty public key", [&] { return pubRefused(""); }},
      {"public key: one line", [&] { return pubRefused(pub.substr(0, pub.find('\n') + 1)); }},
      {"public key: base64 one byte short",
       [&] { return pubRefused(withLineBytes(pub, 1, [](std::string& b) { b.pop_back(); })); }},
      {"public key: another algorithm",
       [&] { return pubRefused(withLineBytes(pub, 1, [](std::string& b) { b[1] = 'X'; })); }},
      {"public key: a stray CR",
       [&] { return pubRefused("untrusted\rcomment\n" + pub.substr(pub.find('\n') + 1)); }},
      {"public key: junk after the base64",
       [&] { return pubRefused(pub.substr(0, pub.size() - 1) + "!\n"); }},
      {"secret key: a public key", [&] { return secretRefused(pub); }},
      {"secret key: another checksum",
       [&] { return secretRefused(withLineBytes(secret, 1, [](std::string& b) { b[4] = 'X'; })); }},
      {"secret key: another key derivation",
       [&] { return secretRefused(withLineBytes(secret, 1, [](std::string& b) { b[2] = 'A'; })); }},
      {"secret key: work factors beyond minisign's",
       [&] {
         // The memory limit is a little-endian number in bytes 46 to 53, just before the key ID at
         // 54. Setting its highest byte to 0x7f makes it enormous, and it must be refused on
         // reading, before any derivation tries to use it.
         return secretRefused(withLineBytes(secret, 1, [](std::string& b) { b[53] = '\x7f'; }));
       }},
      {"secret key: a comment line of 2000 bytes",
       [&] { return secretRefused(std::string(2000, 'c') + secret.substr(secret.find('\n'))); }},
      {"signature: three lines",
       [&] { return sigRefused(sig.substr(0, sig.rfind('\n', sig.size() - 2) + 1)); }},
      {"signature: no untrusted comment prefix", [&] { return sigRefused("x" + sig); }},
      {"signature: another algorithm",
       [&] { return sigRefused(withLineBytes(sig, 1, [](std::string& b) { b[0] = 'X'; })); }},
      {"signature: an escape in the trusted comment",
       [&] {
         // The cases share sig by reference, and replace works in place, so each one edits its own
         // copy.
         std::string t = sig;
         return sigRefused(t.replace(t.find("ok"), 2, "o\x1bk"));
       }},
      {"signature: invalid UTF-8 in the trusted comment",
       [&] {
         std::string t = sig;
         // C3 announces a two-byte character, but "k" cannot continue it.
         return sigRefused(t.replace(t.find("ok"), 2, "o\xC3k"));
       }},
      {"signature: a C1 control in the trusted comment",
       [&] {
         std::string t = sig;
         // C2 9B is valid UTF-8 for U+009B, which terminals may take as the start of a control
         // sequence. A check for well-formed text alone would let it through.
         return sigRefused(t.replace(t.find("ok"), 2, "o\xC2\x9Bk"));
       }},
      {"signature: a trusted comment of 9000 bytes",
       [&] {
         std::string t = sig;
         return sigRefused(t.replace(t.find("ok"), 2, std::string(9000, 'k')));
       }},
      {"signature: no global signature",
       [&] { return sigRefused(sig.substr(0, sig.rfind('\n', sig.size() - 2) + 1) + "\n"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.refused());
  }
  // An unencrypted key (as minisign -W writes: no passphrase, an empty checksum) opens; one
  // whose public half is not its seed's is refused.
  std::string plain = withLineBytes(secret, 1, [&key](std::string& b) {
    // Two zero bytes in the key derivation field mark the key as not encrypted.
    b[2] = b[3] = '\0';
    // In the encrypted file these bytes are masked, so the plain values are written over them: the
    // 8-byte ID at 54, the 64-byte key at 62 and the checksum from 126 to the end.
    std::copy(key.keyId.begin(), key.keyId.end(), b.begin() + 54);
    std::copy(key.key.begin(), key.key.end(), b.begin() + 62);
    std::fill(b.begin() + 126, b.end(), '\0');
  });
  const Parsed<SecretKeyFile> file = readSecretKeyFile(plain);
  ASSERT_TRUE(file) << file.error;
  EXPECT_FALSE(file.value->encrypted);
  EXPECT_TRUE(openSecretKey(*file.value, ""));
  SecretKeyFile broken = *file.value;
  // The blob starts with the 8-byte ID and the 32-byte seed, so the public half begins at 40 and
  // index 48 lies inside it. Flipping one bit is sure to change the byte. The seed stays intact,
  // so the public half no longer fits it.
  broken.blob[8 + 40] ^= 1;
  EXPECT_EQ(openSecretKey(broken, "").error, "is damaged (its public half does not match)");
}

// The backslash itself is doubled, so a typed "\n" cannot be confused with an escaped line feed.
TEST(EscapedText, ControlCharactersAndStrayBytesAreWrittenOut) {
  // The string with a zero byte is given its length, since a plain literal would end at the zero.
  // A C1 control is written out as both of its bytes, while the é in "Café" stays as it is.
  const std::pair<std::string, std::string> cases[] = {
      {"plain Café", "plain Café"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {"back\\slash", "back\\\\slash"},
      {"\x1b[2J\x07\x7f", "\\x1b[2J\\x07\\x7f"},
      {std::string("nul\0", 4), "nul\\x00"},
      {"c1 \xC2\x9B csi", "c1 \\xc2\\x9b csi"},
      {"stray \xFF byte", "stray \\xff byte"},
  };
  for (const auto& [text, shown] : cases) {
    SCOPED_TRACE(shown);
    EXPECT_EQ(escapedText(text), shown);
  }
}

}  // namespace
}  // namespace sortilex
