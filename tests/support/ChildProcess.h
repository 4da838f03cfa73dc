// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs a program as a child process with a time limit and collects what it printed, so tests
// can tell a clean refusal from a crash (a signal) or a hang (the limit).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ForkedCall.h"

namespace sortilex::testing {

struct ChildResult {
  bool exited = false;  // ended through exit(); otherwise killed by termSignal or by the limit
  int exitCode = -1;
  int termSignal = 0;
  bool timedOut = false;
  std::string out;
  std::string err;
};

/// Runs program with args in the folder cwd (the current one when empty), as user when given,
/// with the file input as its standard input when given, killed after limit.
inline ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                            std::chrono::milliseconds limit = std::chrono::seconds(60),
                            const std::string& cwd = {},
                            const std::optional<UserIds>& user = std::nullopt,
                            const std::string& input = {}) {
  int outPipe[2];
  int errPipe[2];
  ChildResult result;
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return result;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    if (!input.empty()) {
      const int in = ::open(input.c_str(), O_RDONLY);
      if (in < 0 || ::dup2(in, 0) < 0) ::_exit(124);
    }
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    if (user && !becomeUser(*user)) ::_exit(125);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  const ChildEnd end =
      drainAndReap(pid, {{outPipe[0], &result.out}, {errPipe[0], &result.err}}, limit);
  result.timedOut = end.timedOut;
  result.exited = end.exited;
  result.exitCode = end.exitCode;
  result.termSignal = end.termSignal;
  return result;
}

inline ChildResult runCli(const std::vector<std::string>& args,
                          std::chrono::milliseconds limit = std::chrono::seconds(60),
                          const std::string& cwd = {},
                          const std::optional<UserIds>& user = std::nullopt,
                          const std::string& input = {}) {
  return runChild(SORTILEX_CLI_PATH, args, limit, cwd, user, input);
}

}  // namespace sortilex::testing
