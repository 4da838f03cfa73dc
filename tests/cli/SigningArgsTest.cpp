// SPDX-License-Identifier: GPL-3.0-or-later
// The signing options on the command line, parsed in-process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli/CliArgs.h"

namespace sortilex {
namespace {

// Calls the parser directly, without starting the program, so the key and settings paths need not
// exist. A row gives the arguments and either the start of the expected error or the options that
// must come out. The rows cover which command takes which signing option and which values are
// refused.
TEST(SigningArgs, OptionsBelongToTheirCommands) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // "" when accepted; else how the error starts
    // The defaults let a refused row stop after its error and an accepted one leave out the
    // options it does not set.
    CliCommand command = CliCommand::Generate;
    std::string signKey = {};
    std::vector<std::string> trusted = {};
    std::string passphrase = {};
  };
  // An option takes the next argument as its value whatever it looks like: in "--sign-key in.stg"
  // the settings file becomes the key path, and the error is that no settings file is left.
  const Case cases[] = {
      {{"--sign-key", "k.key", "--passphrase-file", "p", "in.stg"},
       "",
       CliCommand::Generate,
       "k.key",
       {},
       "p"},
      {{"redcap", "in.stg", "--field", "f", "-o", "pre", "--sign-key", "k.key"},
       "",
       CliCommand::Redcap,
       "k.key"},
      {{"verify", "--trust", "a.pub", "--trust", "b.pub", "list.txt"},
       "",
       CliCommand::Verify,
       "",
       {"b.pub", "a.pub"}},
      {{"verify", "list.txt", "--trust", "a.pub", "rec.json"},
       "",
       CliCommand::Verify,
       "",
       {"a.pub"}},
      {{"keygen", "-o", "lab", "--passphrase-file", "p"}, "", CliCommand::Keygen, "", {}, "p"},
      {{"--sign-key", "in.stg"}, "a settings file is needed"},
      {{"--sign-key", "", "in.stg"}, "option --sign-key needs a path"},
      {{"--passphrase-file", "", "in.stg"}, "option --passphrase-file needs a path"},
      {{"--trust", "a.pub", "in.stg"}, "unknown option --trust"},
      {{"verify", "--trust", "", "list.txt"}, "option --trust needs a public key file"},
      {{"verify", "--sign-key", "k.key", "list.txt"}, "unknown option"},
      {{"--sign-key", "k.key", "verify", "list.txt"},
       "--sign-key belongs to the list and redcap commands"},
      {{"keygen"}, "keygen needs -o NAME"},
      {{"keygen", "-o", "-"}, "keygen needs -o NAME"},
      {{"keygen", "-o", "lab", "--sign-key", "k.key"},
       "keygen takes only -o NAME and --passphrase-file PATH"},
      {{"keygen", "-o", "lab", "in.stg"}, "keygen takes only -o NAME and --passphrase-file PATH"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    const CliParseResult result = parseCliArgs(c.args);
    // Compares only as many characters as the row gives. For an accepted row that is zero, which
    // matches anything, so the full comparison with "" follows below.
    EXPECT_EQ(result.error.substr(0, c.error.size()), c.error);
    if (!c.error.empty()) continue;
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.options.command, c.command);
    EXPECT_EQ(result.options.signKeyPath, c.signKey);
    std::vector<std::string> trusted = result.options.trustedKeys;
    std::vector<std::string> expected = c.trusted;
    // Both lists are sorted because the order of trusted keys carries no meaning here: a.pub then
    // b.pub on the command line matches a row listing b.pub first. Repeated keys would still
    // count.
    std::sort(trusted.begin(), trusted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(trusted, expected);
    EXPECT_EQ(result.options.passphrasePath, c.passphrase);
  }
}

}  // namespace
}  // namespace sortilex
