// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/Minisign.h"

namespace sortilex {

/// The two files of a key pair: NAME.key and NAME.pub.
std::string secretKeyPath(const std::string& name);
std::string publicKeyPath(const std::string& name);

/// Writes NAME.key (mode 0600, encrypted with the passphrase) and NAME.pub; refuses, writing
/// nothing, when either exists. Raises SortilexError.
void writeKeyPair(const std::string& name, const SecretKey& key, std::string_view passphrase,
                  KdfLimits limits = KdfLimits::sensitive());

/// Reads a secret key file; one that its group or others may read is refused, naming its mode.
Parsed<SecretKeyFile> loadSecretKeyFile(const std::string& path);

/// Reads and opens a secret key file, refused as loadSecretKeyFile refuses; the passphrase is
/// asked only when the file is encrypted, and wiped after use. When ask gives none the answer
/// has neither a key nor an error (the asker has said why, or the user cancelled).
Parsed<SecretKey> openSecretKeyFile(const std::string& path,
                                    const std::function<std::optional<std::string>()>& ask);

/// Reads a public key file.
Parsed<PublicKey> loadPublicKeyFile(const std::string& path);

/// Reads public key files, all or none: the first that cannot be read gives the error.
Parsed<std::vector<PublicKey>> loadPublicKeyFiles(const std::vector<std::string>& paths);

/// The first line of a passphrase file, its line end removed.
Parsed<std::string> loadPassphraseFile(const std::string& path);

}  // namespace sortilex
