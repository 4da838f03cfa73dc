// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs a piece of a test in a forked child: as another user (root would mask a permission
// fault), under a time limit (a fault that hangs must fail the test, not stall it), or where the
// child may die of a signal. The child reports one line of text back through a pipe.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sortilex::testing {

/// How a child that a test waits for ended.
struct ChildEnd {
  bool timedOut = false;
  bool exited = false;  // through exit(); otherwise killed by termSignal or by the limit
  int exitCode = -1;
  int termSignal = 0;
};

/// Reads each pipe into its text until all are closed, killing the child when the limit
/// passes first; then closes the pipes and reaps the child.
inline ChildEnd drainAndReap(pid_t pid, std::vector<std::pair<int, std::string*>> pipes,
                             std::chrono::milliseconds limit) {
  ChildEnd end;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<pollfd> fds;
  for (const auto& pipe : pipes) fds.push_back({pipe.first, POLLIN, 0});
  size_t open = fds.size();
  char buffer[65536];
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      end.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) <= 0) continue;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        pipes[i].second->append(buffer, static_cast<size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  end.exited = WIFEXITED(status);
  if (end.exited) end.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.termSignal = WTERMSIG(status);
  return end;
}

struct UserIds {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // supplementary groups
};

/// A user without root's powers for permission cases: the current one when it is not root,
/// else "nobody"; nullopt when the tests run as root and there is no such account.
inline std::optional<UserIds> unprivilegedUser() {
  if (::geteuid() != 0) {
    UserIds self{::geteuid(), ::getegid(), {}};
    const int count = ::getgroups(0, nullptr);
    self.groups.resize(static_cast<size_t>(count > 0 ? count : 0));
    if (count > 0) ::getgroups(count, self.groups.data());
    return self;
  }
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr || nobody->pw_uid == 0) return std::nullopt;
  return UserIds{nobody->pw_uid, nobody->pw_gid, {}};
}

/// In a child: takes on the user's identity; false when the system refuses.
inline bool becomeUser(const UserIds& user) {
  if (user.uid == ::geteuid()) return true;
  return ::setgroups(user.groups.size(), user.groups.data()) == 0 && ::setgid(user.gid) == 0 &&
         ::setuid(user.uid) == 0;
}

struct ForkedResult {
  bool exited = false;
  int exitCode = -1;
  int termSignal = 0;
  bool timedOut = false;
  std::string text;  // what the child sent back
};

/// Runs body in a child (as user when given); body's result is the child's exit code and what
/// it puts into its text argument comes back in ForkedResult::text.
inline ForkedResult forkedCall(const std::function<int(std::string&)>& body,
                               std::chrono::milliseconds limit = std::chrono::seconds(20),
                               const std::optional<UserIds>& user = std::nullopt) {
  ForkedResult result;
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) return result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(channel[0]);
    std::string text;
    int code = 125;
    if (!user || becomeUser(*user)) {
      try {
        code = body(text);
      } catch (...) {
        text = "exception";
        code = 124;
      }
    } else {
      text = "could not switch user";
    }
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(channel[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(code);
  }
  ::close(channel[1]);
  const ChildEnd end = drainAndReap(pid, {{channel[0], &result.text}}, limit);
  result.timedOut = end.timedOut;
  result.exited = end.exited;
  result.exitCode = end.exitCode;
  result.termSignal = end.termSignal;
  return result;
}

/// The unprivileged user, when it can reach the folder that holds a scratch folder (a private
/// TMPDIR may keep it out, and a permission case would then fail for the wrong reason).
inline std::optional<UserIds> unprivilegedUserReaching(const std::string& scratchFolder) {
  auto user = unprivilegedUser();
  if (!user) return std::nullopt;
  const std::string parent = scratchFolder.substr(0, scratchFolder.find_last_of('/') + 1);
  const auto probe = forkedCall(
      [&](std::string&) {
        return ::access(parent.empty() ? "." : parent.c_str(), X_OK) == 0 ? 0 : 1;
      },
      std::chrono::seconds(10), user);
  if (probe.exitCode != 0) return std::nullopt;
  return user;
}

}  // namespace sortilex::testing
