// SPDX-License-Identifier: GPL-3.0-or-later
// The passphrase of a secret key asked on the terminal: without echo, twice for a new key.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ScratchDir.h"

namespace sortilex {
namespace {

namespace fs = std::filesystem;

struct TerminalRun {
  int exitCode = -1;
  int signal = 0;
  std::string output;      // everything the terminal showed
  bool echoAfter = false;  // the terminal echoes again once the tool has ended
};

/// Runs the tool on a terminal of its own and types each reply once its prompt has appeared.
TerminalRun runOnTerminal(const std::vector<std::string>& args,
                          const std::vector<std::pair<std::string, std::string>>& answers) {
  TerminalRun run;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return run;
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>(SORTILEX_CLI_PATH)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(SORTILEX_CLI_PATH, argv.data());
    ::_exit(127);
  }
  size_t next = 0;
  size_t seen = 0;
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, 60000) <= 0) break;  // a tool that waits for ever fails the test
    char buffer[512];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the tool has ended
    run.output.append(buffer, static_cast<size_t>(n));
    if (next < answers.size() && run.output.find(answers[next].first, seen) != std::string::npos) {
      seen = run.output.find(answers[next].first, seen) + answers[next].first.size();
      const std::string reply = answers[next].second + "\n";
      (void)!::write(master, reply.data(), reply.size());
      ++next;
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  termios after{};
  run.echoAfter = ::tcgetattr(master, &after) == 0 && (after.c_lflag & ECHO) != 0;
  ::close(master);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return run;
}

class PassphrasePrompt : public testing::ScratchDir {};

TEST_F(PassphrasePrompt, KeygenAsksTwiceWithoutEchoAndSigningAsksOnce) {
  const std::string name = path("lab");
  const auto made =
      runOnTerminal({"keygen", "-o", name}, {{"Passphrase for " + name + ".key: ", "tall ships"},
                                             {"The same passphrase again: ", "tall ships"}});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  EXPECT_EQ(made.output.find("tall ships"), std::string::npos) << made.output;
  ASSERT_TRUE(fs::exists(name + ".key"));

  const std::string settings = std::string(SORTILEX_TEST_DATA) + "/settings/three-arms.stg";
  const auto signedList =
      runOnTerminal({"--seed", "3", "-o", path("list.txt"), "--sign-key", name + ".key", settings},
                    {{"Passphrase for " + name + ".key: ", "tall ships"}});
  EXPECT_EQ(signedList.exitCode, 0) << signedList.output;
  EXPECT_EQ(signedList.output.find("tall ships"), std::string::npos);
  EXPECT_TRUE(fs::exists(path("list.txt.record.json.minisig")));

  const auto wrong =
      runOnTerminal({"--seed", "3", "-o", path("other.txt"), "--sign-key", name + ".key", settings},
                    {{"Passphrase for " + name + ".key: ", "small ships"}});
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_NE(wrong.output.find("cannot be opened: wrong passphrase"), std::string::npos)
      << wrong.output;

  const auto differing =
      runOnTerminal({"keygen", "-o", path("two")},
                    {{"Passphrase for ", "one thing"}, {"The same passphrase again: ", "another"}});
  EXPECT_EQ(differing.exitCode, 1);
  EXPECT_NE(differing.output.find("the two passphrases differ; no key was written"),
            std::string::npos)
      << differing.output;
  EXPECT_FALSE(fs::exists(path("two.key")));

  // Interrupted at the prompt (Ctrl-C), the tool ends by the signal and leaves echo on.
  const auto interrupted =
      runOnTerminal({"keygen", "-o", path("three")}, {{"Passphrase for ", "half\x03"}});
  EXPECT_EQ(interrupted.signal, SIGINT) << interrupted.output;
  EXPECT_TRUE(interrupted.echoAfter);
  EXPECT_FALSE(fs::exists(path("three.key")));
}

}  // namespace
}  // namespace sortilex
