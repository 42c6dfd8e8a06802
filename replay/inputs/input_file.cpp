/*
 * Reads a file or a pipe whole, checking the size before reading where it is known and while
 * reading where it is not.
 */
#include "replay/inputs/input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

bool ReadInputFile(const std::string& path, size_t limit, const std::string& what, std::string* contents,
                   std::string* error) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  struct stat status {};
  if (!file || fstat(fileno(file.get()), &status) != 0) {
    *error = path + ": cannot be read: " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    *error = path + ": is a folder, not a file";
    return false;
  }
  // st_size counts the bytes to read only for a regular file.
  const bool regular = S_ISREG(status.st_mode);
  if (regular && static_cast<unsigned long long>(status.st_size) > limit) {
    *error = path + ": expected " + what + ", found " + std::to_string(status.st_size) + " bytes";
    return false;
  }
  // Not every file knows its size (a pipe): read until the end or the limit.
  contents->clear();
  char buffer[1 << 16];
  size_t read;
  // At exactly limit bytes one more read tells a full file from one too long; past it, at most one
  // buffer is held in excess.
  while (contents->size() <= limit && (read = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    contents->append(buffer, read);
  }
  // fread returns 0 at the end and on failure alike.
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
