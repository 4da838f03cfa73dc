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
#include <vector>

namespace sortilex::testing {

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
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd fd{channel[0], POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.text.append(buffer, static_cast<size_t>(n));
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exited = WIFEXITED(status);
  if (result.exited) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.termSignal = WTERMSIG(status);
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
