#include "files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {
std::string SystemReason(int number) { return number ? std::strerror(number) : "unknown error"; }

// Runs write on the stream and closes it; the errno of the first failure, 0
// when all went well.
int WriteAndClose(std::FILE* stream, const std::function<bool(std::FILE*)>& write) {
  errno = 0;
  const bool written = write(stream) && std::fflush(stream) == 0;
  int failure = written ? 0 : (errno ? errno : EIO);
  if (std::fclose(stream) != 0 && !failure) failure = errno ? errno : EIO;
  return failure;
}

std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// The file a path finally names: the target of a symbolic link, so that the
// link itself is kept.
std::string Resolved(const std::string& path) {
  struct stat link;
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char target[PATH_MAX];
  return realpath(path.c_str(), target) ? std::string(target) : path;
}
}  // namespace

bool WriteWholeFile(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string* error) {
  struct stat existing;
  const bool exists = stat(path.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    const int failure = stream ? WriteAndClose(stream, write) : errno;
    if (failure) *error = SystemReason(failure);
    return !failure;
  }

  const std::string target = Resolved(path);
  const std::filesystem::path name = std::filesystem::path(target).filename();
  std::string temporary;
  int descriptor = -1;
  for (int attempt = 0; descriptor < 0 && attempt < 100; ++attempt) {
    temporary = FolderOf(target) + "/." + name.string() + "." + std::to_string(getpid()) + "-" +
                std::to_string(attempt) + ".part";
    descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST) break;
  }
  if (descriptor < 0) {
    *error = SystemReason(errno);
    return false;
  }
  if (exists) fchmod(descriptor, existing.st_mode & 07777);
  std::FILE* stream = fdopen(descriptor, "wb");
  int failure = stream ? WriteAndClose(stream, write) : errno;
  if (!stream) close(descriptor);
  if (!failure && std::rename(temporary.c_str(), target.c_str()) != 0) failure = errno;
  if (failure) {
    unlink(temporary.c_str());
    *error = SystemReason(failure);
  }
  return !failure;
}

bool PrepareFolderOf(const std::string& path, std::string* error) {
  // A device or a pipe is written in place: its folder need not take files.
  struct stat existing;
  if (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) return true;
  const std::string folder = FolderOf(path);
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  if (failure) {
    *error = "cannot make the folder " + folder + ": " + failure.message();
    return false;
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    *error = "cannot write into the folder " + folder + ": " + SystemReason(errno);
    return false;
  }
  return true;
}
