#include "util/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "util/SortilexError.h"

namespace sortilex {

namespace {

/// Stream buffer over a file descriptor that remembers the first write error, so a full disk
/// is reported with its reason instead of as a silently short file.
class FileDescriptorBuffer : public std::streambuf {
 public:
  explicit FileDescriptorBuffer(int fd) : m_fd(fd) { setp(m_buffer, m_buffer + sizeof m_buffer); }

  int error() const { return m_error; }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    const char* data = pbase();
    size_t left = static_cast<size_t>(pptr() - pbase());
    while (left > 0) {
      const ssize_t written = ::write(m_fd, data, left);
      if (written < 0) {
        if (errno == EINTR) continue;
        if (m_error == 0) m_error = errno;
        return false;
      }
      data += written;
      left -= static_cast<size_t>(written);
    }
    setp(m_buffer, m_buffer + sizeof m_buffer);
    return true;
  }

  int m_fd;
  int m_error = 0;
  char m_buffer[1 << 16];
};

std::string reason(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
}

constexpr char kSuffixDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr size_t kSuffixLength = 8;

std::string randomSuffix() {
  // Drawn afresh from the system at every call, so processes that fork from one another never
  // walk through the same names.
  std::random_device device;
  std::uniform_int_distribution<int> pick(0, 35);
  std::string suffix(kSuffixLength, '0');
  for (char& c : suffix) c = kSuffixDigits[pick(device)];
  return suffix;
}

bool isTemporaryNameOf(const std::string& candidate, const std::string& name) {
  const std::string prefix = "." + name + ".";
  const std::string tail = ".tmp";
  if (candidate.size() != prefix.size() + kSuffixLength + tail.size()) return false;
  if (candidate.compare(0, prefix.size(), prefix) != 0) return false;
  if (candidate.compare(candidate.size() - tail.size(), tail.size(), tail) != 0) return false;
  const std::string suffix = candidate.substr(prefix.size(), kSuffixLength);
  return suffix.find_first_not_of(kSuffixDigits) == std::string::npos;
}

/// Removes temporary files that earlier saves of this target left behind when they were killed.
/// Only files an hour old or older go, so a save still running in another process keeps its own.
void removeStaleTemporaries(const std::filesystem::path& target) {
  namespace fs = std::filesystem;
  const std::string name = target.filename().string();
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string candidate = it->path().filename().string();
    if (!isTemporaryNameOf(candidate, name)) continue;
    std::error_code statError;
    if (!it->is_regular_file(statError)) continue;
    const auto written = fs::last_write_time(it->path(), statError);
    if (statError || now - written < std::chrono::hours(1)) continue;
    fs::remove(it->path(), statError);
  }
}

/// Opens a new temporary file beside the target; the name is hidden and unique in the folder.
int createTemporary(const std::string& path, std::string& temporaryPath, const char* source) {
  const std::filesystem::path target(path);
  const std::string name = target.filename().string();
  if (name.empty()) throw fileAccessError(source, reason(path, EISDIR));
  removeStaleTemporaries(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryPath = (target.parent_path() / ("." + name + "." + randomSuffix() + ".tmp")).string();
    const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // A replaced file keeps its permissions, as it would when rewritten in place.
      struct stat existing {};
      if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(fd, existing.st_mode & 07777);
      }
      return fd;
    }
    if (errno != EEXIST) throw fileAccessError(source, reason(path, errno));
  }
  throw fileAccessError(source, reason(path, EEXIST));
}

/// Makes the rename itself durable; a folder that cannot be synced does not undo the write.
void syncFolder(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void writeFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& writer,
                         const char* source) {
  std::string temporaryPath;
  int fd = createTemporary(path, temporaryPath, source);
  try {
    FileDescriptorBuffer buffer(fd);
    std::ostream out(&buffer);
    out.exceptions(std::ios::badbit);  // stop the listing at the first failed write
    try {
      writer(out);
      out.flush();
    } catch (const std::ios_base::failure&) {
      throw fileAccessError(source, reason(path, buffer.error() != 0 ? buffer.error() : EIO));
    }
    if (::fsync(fd) != 0) throw fileAccessError(source, reason(path, errno));
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) throw fileAccessError(source, reason(path, errno));
    if (std::rename(temporaryPath.c_str(), path.c_str()) != 0) {
      throw fileAccessError(source, reason(path, errno));
    }
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporaryPath.c_str());
    throw;
  }
  syncFolder(path);
}

}  // namespace sortilex
