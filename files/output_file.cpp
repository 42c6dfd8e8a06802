#include "files/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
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

// The temporary files being written, each in a slot of its own (writers run
// on several threads), for a signal handler to remove; a slot whose flag is
// clear is free.
struct PartialFile {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};
PartialFile PartialFiles[256];

PartialFile* HoldPartial(const std::string& path) {
  if (path.size() >= PATH_MAX) return nullptr;
  for (PartialFile& slot : PartialFiles) {
    bool expected = false;
    if (!slot.used.load() && slot.used.compare_exchange_strong(expected, true)) {
      std::memcpy(slot.path, path.c_str(), path.size() + 1);
      std::atomic_signal_fence(std::memory_order_seq_cst);
      return &slot;
    }
  }
  return nullptr;
}

void ReleasePartial(PartialFile* slot) {
  if (slot) slot->used.store(false);
}

// Once the process is ending no temporary file is made; those being made
// are waited for (a while: the handler may run on a thread that makes one).
std::atomic<bool> Ending{false};
std::atomic<int> BeingMade{0};

// A slot's path is whole before its file is made, as it is kept past its
// rename or removal: unlinking a name that no longer exists does nothing.
void RemovePartialsAndEnd(int signal) {
  Ending.store(true);
  for (int wait = 0; BeingMade.load() > 0 && wait < 100; ++wait) {
    const timespec millisecond{0, 1000000};
    nanosleep(&millisecond, nullptr);
  }
  for (PartialFile& slot : PartialFiles) {
    if (slot.used.load()) unlink(slot.path);
  }
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigaction(signal, &standard, nullptr);
  raise(signal);
}

// Opens a new temporary file for writing, unless the process is ending.
int MakeTemporary(const std::string& path) {
  ++BeingMade;
  const int descriptor = Ending.load() ? (errno = EINTR, -1) : open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  const int reason = errno;
  --BeingMade;
  errno = reason;
  return descriptor;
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
  PartialFile* held = nullptr;
  for (int attempt = 0; descriptor < 0 && attempt < 100; ++attempt) {
    temporary = FolderOf(target) + "/." + name.string() + "." + std::to_string(getpid()) + "-" +
                std::to_string(attempt) + ".part";
    ReleasePartial(held);
    held = HoldPartial(temporary);
    descriptor = MakeTemporary(temporary);
    if (descriptor < 0 && errno != EEXIST) break;
  }
  if (descriptor < 0) {
    const int reason = errno;
    ReleasePartial(held);
    *error = SystemReason(reason);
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
  ReleasePartial(held);
  return !failure;
}

void RemovePartialFilesOnInterrupt() {
  struct sigaction removal {};
  removal.sa_handler = RemovePartialsAndEnd;
  sigemptyset(&removal.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&removal.sa_mask, signal);
  // A signal the process was started ignoring stays ignored.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) sigaction(signal, &removal, nullptr);
  }
}

namespace {
// Why a folder could not be made: the file that stands where one of its
// folders would be, or the system's reason.
std::string FolderFailure(const std::string& folder, const std::error_code& failure) {
  std::error_code ignored;
  for (std::filesystem::path part = folder; !part.empty() && part != part.parent_path(); part = part.parent_path()) {
    if (std::filesystem::exists(part, ignored) && !std::filesystem::is_directory(part, ignored)) {
      return part.string() + " is a file, not a folder";
    }
  }
  return failure.message();
}
}  // namespace

bool PrepareFolderOf(const std::string& path, std::string* error) {
  // A device or a pipe is written in place: its folder need not take files.
  struct stat existing;
  const bool exists = stat(path.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) return true;
  // A folder's name makes nothing, not even the folder: a file goes there.
  if ((exists && S_ISDIR(existing.st_mode)) || path.empty() || path.back() == '/') {
    *error = exists && S_ISDIR(existing.st_mode) ? "it is a folder, where a file's name is expected"
                                                 : "the name ends with /, as a folder's does, where a file's is expected";
    return false;
  }
  const std::string folder = FolderOf(path);
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  if (failure) {
    *error = "cannot make the folder " + folder + ": " + FolderFailure(folder, failure);
    return false;
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    *error = "cannot write into the folder " + folder + ": " + SystemReason(errno);
    return false;
  }
  return true;
}
