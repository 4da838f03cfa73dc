// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "uibase/PlatformServices.h"
#include "util/Minisign.h"

class QWidget;

namespace sortilex {

/// The user's own signing: the secret key that signs every record the program writes, and the
/// public keys File > "Verify Listing..." trusts. Both are kept per user, never in a settings
/// file (which travels with a study). The key is opened once while the program runs: its
/// passphrase is asked then and not kept, and the opened key lives only in memory.
class RecordSigning {
 public:
  /// A hand-edited store may hold anything: only absolute paths are taken from it.
  static constexpr int kMaxTrustedKeys = 64;

  RecordSigning(std::string storePath, PassphraseService& passphrases, MessageService& messages);

  /// The chosen key file; empty when records are not signed.
  const std::string& keyPath() const { return m_keyPath; }
  /// The chosen key's ID as minisign prints it.
  const std::string& keyId() const { return m_keyId; }
  /// Opens the key file, asking its passphrase, and makes it the signing key; false after
  /// showing why it cannot sign (or a cancelled prompt), the earlier choice kept.
  bool chooseKey(const std::string& path, QWidget* parent);
  /// Records are signed no more.
  void clearKey();
  /// True when no key is chosen or the chosen one is open, its passphrase asked when it is not
  /// yet; false after showing why it cannot sign (the passphrase is asked again next time).
  bool open(QWidget* parent);
  /// The opened key; none before open, or when no key is chosen.
  const SecretKey* key() const { return m_key ? &*m_key : nullptr; }

  /// The public key files Verify Listing trusts, in the order added.
  const std::vector<std::string>& trustedKeys() const { return m_trusted; }
  /// Adds a public key file once it reads as one; false after showing why not.
  bool addTrustedKey(const std::string& path);
  void removeTrustedKey(size_t index);
  /// The trusted keys as their files read now; none after showing why one cannot be read.
  std::optional<std::vector<PublicKey>> loadTrustedKeys() const;

 private:
  std::optional<SecretKey> openKeyFile(const std::string& path, const std::string& refused,
                                       QWidget* parent);
  void save() const;

  std::string m_store;
  PassphraseService& m_passphrases;
  MessageService& m_messages;
  std::string m_keyPath;
  std::string m_keyId;
  std::optional<SecretKey> m_key;
  std::vector<std::string> m_trusted;
};

}  // namespace sortilex
