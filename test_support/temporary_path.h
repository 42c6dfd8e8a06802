// A path of this process's own in the run's temporary folder (GoogleTest's
// TempDir(), which follows TMPDIR), removed with whatever lies there when it
// goes out of scope, whether the test passed or not: CTest runs tests side
// by side, and a test leaves the folder as it found it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

class TemporaryPath {
 public:
  explicit TemporaryPath(const std::string& name)
      : path_(::testing::TempDir() + std::to_string(getpid()) + "-" + name) {}
  ~TemporaryPath() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryPath(const TemporaryPath&) = delete;
  TemporaryPath& operator=(const TemporaryPath&) = delete;

  const std::string& str() const { return path_; }
  const char* c_str() const { return path_.c_str(); }
  operator const std::string&() const { return path_; }

 private:
  std::string path_;
};
