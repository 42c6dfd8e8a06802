#include "replay/report/report_folder.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {
// A page this tool wrote: by its generator mark, or, before the page bore
// one, by its title.
bool IsReportPage(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::string head(4096, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(file.gcount()));
  return head.rfind("<!DOCTYPE html>", 0) == 0 &&
         (head.find("<meta name=\"generator\" content=\"vexto-replay") != std::string::npos ||
          head.find(": replay report</title>") != std::string::npos);
}

// frames/frame-003.js, frames/frame-003-draw-012.png, frames/states-003.js
// and the like, and what
// a write that was cut off left beside them.
bool IsReportFrameFile(const fs::directory_entry& entry) {
  static const std::regex name(R"(((frame|states|pixels)-[0-9]+(-[a-z0-9-]+)?\.(png|js))|(\.(frame|states|pixels)-[^/]*\.part))");
  return entry.is_regular_file() && !entry.is_symlink() && std::regex_match(entry.path().filename().string(), name);
}

// The files of an earlier report in folder, or, with the first file that is
// not one, false.
bool EarlierReportFiles(const fs::path& folder, std::vector<fs::path>* files, fs::path* foreign) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name == "index.html" && entry.is_regular_file() && !entry.is_symlink() && IsReportPage(entry.path())) {
      files->push_back(entry.path());
    } else if (name == "frames" && entry.is_directory() && !entry.is_symlink()) {
      for (const fs::directory_entry& frame : fs::directory_iterator(entry.path(), error)) {
        if (!IsReportFrameFile(frame)) {
          *foreign = frame.path();
          return false;
        }
        files->push_back(frame.path());
      }
    } else {
      *foreign = entry.path();
      return false;
    }
  }
  return !error;
}
}  // namespace

std::string ReportFolderRefusal(const std::string& folder) {
  std::error_code error;
  if (!fs::exists(folder, error)) return {};
  // A file there is found when the folder cannot be made.
  if (!fs::is_directory(folder, error)) return {};
  std::vector<fs::path> files;
  fs::path foreign;
  if (EarlierReportFiles(folder, &files, &foreign)) return {};
  if (foreign.empty()) return "the report's folder " + folder + " cannot be read";
  return "the report's folder " + folder + " holds " + foreign.string() +
         ", which no report wrote: name a new or an empty folder, or one that holds only an earlier report";
}

bool RemoveEarlierReport(const std::string& folder, std::string* error) {
  std::vector<fs::path> files;
  fs::path foreign;
  if (!fs::exists(folder) || !EarlierReportFiles(folder, &files, &foreign)) return true;
  for (const fs::path& file : files) {
    if (std::error_code failure; !fs::remove(file, failure) && failure) {
      *error = "cannot remove " + file.string() + " of the earlier report: " + failure.message();
      return false;
    }
  }
  return true;
}
