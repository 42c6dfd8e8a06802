/*
 * Checks a newly opened descriptor and reads whole files up to a limit. ReadInputFile refuses a
 * regular file that is too large by its size, before reading, and applies the limit again while
 * reading, for inputs whose size is not known beforehand.
 */
#include "replay/inputs/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

// Call it straight after open or dup: for a descriptor of -1 the reason is taken from errno.
bool CheckInputDescriptor(int descriptor, const std::string& path, struct stat* status, std::string* error) {
  if (descriptor < 0 || fstat(descriptor, status) != 0) {
    *error = path + ": cannot be read: " + std::strerror(errno);
    // Closed only after the message is made, since close may change errno.
    if (descriptor >= 0) close(descriptor);
    return false;
  }
  if (S_ISDIR(status->st_mode)) {
    close(descriptor);
    *error = path + ": is a folder, not a file";
    return false;
  }
  return true;
}

bool ReadInputFile(const std::string& path, size_t limit, const std::string& what, std::string* contents,
                   std::string* error) {
  struct stat status {};
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (!CheckInputDescriptor(descriptor, path, &status, error)) return false;
  // From here the FILE owns the descriptor, and fclose closes both on each return. Only when
  // fdopen fails is the descriptor left to close by hand.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(fdopen(descriptor, "rb"), std::fclose);
  if (!file) {
    *error = path + ": cannot be read: " + std::strerror(errno);
    close(descriptor);
    return false;
  }
  const bool regular = S_ISREG(status.st_mode);
  if (regular && static_cast<unsigned long long>(status.st_size) > limit) {
    *error = path + ": expected " + what + ", found " + std::to_string(status.st_size) + " bytes";
    return false;
  }
  // Not every file knows its size (a pipe): read until the end or the limit.
  contents->clear();
  char buffer[1 << 16];
  size_t read;
  // With exactly limit bytes held, one more read decides: nothing comes and the file fits, or
  // contents grows past limit and is refused below.
  while (contents->size() <= limit && (read = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    contents->append(buffer, read);
  }
  // fread gives 0 at the end and on an error alike; ferror tells them apart.
  if (std::ferror(file.get())) {
    *error = path + ": cannot be read: " + std::strerror(errno);
    return false;
  }
  if (contents->size() > limit) {
    *error = path + ": expected " + what + ", found more than " + std::to_string(limit) + " bytes";
    return false;
  }
  return true;
}
