/*
 * Finds outputs of one run that would land on the same file, before anything is written.
 * OutputClash reduces each path to a resolved name through FileNames, refuses those under the
 * report's folder, and then looks for equal names. Pictures after draws have numbers not known
 * yet, so instead of being listed they are recognised by working back from a name to its frame,
 * and IsDrawPicture decides.
 */
#include "replay/tool/output_plan.h"

#include <cstring>
#include <filesystem>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {
// Each output's file, however its path is spelt: its folder resolved as it
// stands (links included), once for each folder.
struct FileNames {
  // Keyed by the folder as spelt, so a thousand frames in one folder resolve it once.
  std::unordered_map<std::string, std::string> folders;

  std::string Folder(const fs::path& path) {
    const std::string folder = path.parent_path().string();
    auto [place, added] = folders.try_emplace(folder);
    if (added) {
      std::error_code error;
      const fs::path resolved = fs::weakly_canonical(fs::absolute(folder.empty() ? "." : folder), error);
      // Where resolving fails, the absolute path stands in, with its . and .. folded by text
      // alone.
      place->second = (error ? fs::absolute(folder.empty() ? "." : folder) : resolved).lexically_normal().string();
      // The slash lets a file name be appended and makes a prefix match whole folders: /a/rep/
      // does not match /a/report/x.png.
      if (place->second.empty() || place->second.back() != '/') place->second += '/';
    }
    return place->second;
  }
  std::string File(const std::string& path) {
    const fs::path file(path);
    return Folder(file) + file.filename().string();
  }
};

std::string Clash(const PlannedOutput& one, const PlannedOutput& other, const std::string& file) {
  return one.what + " " + file + " would be " + other.what + " " + other.path + ": nothing was written";
}
}  // namespace

bool IsDrawPicture(const std::string& name, const std::string& framePath) {
  const fs::path frame(framePath);
  const std::string stem = frame.stem().string() + "-draw-", extension = frame.extension().string();
  // The length is tested first so the front and the extension cannot overlap in a short name.
  if (name.size() < stem.size() + extension.size() || name.rfind(stem, 0) != 0 ||
      name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
    return false;
  }
  std::string rest = name.substr(stem.size(), name.size() - stem.size() - extension.size());
  for (const char* suffix : {"-against", "-diff"}) {
    const size_t length = std::strlen(suffix);
    // For the frame f.png, f-draw-004-diff.png leaves 004-diff, then 004.
    if (rest.size() > length && rest.compare(rest.size() - length, length, suffix) == 0) rest.resize(rest.size() - length);
  }
  return !rest.empty() && rest.find_first_not_of("0123456789") == std::string::npos;
}

std::string OutputClash(const OutputPlan& plan) {
  FileNames names;
  std::string report;
  if (!plan.reportFolder.empty()) report = names.File(plan.reportFolder + "/.");
  if (!report.empty()) report.pop_back();  // the folder, with its slash
  std::unordered_map<std::string, const PlannedOutput*> files;
  std::unordered_map<std::string, const PlannedOutput*> families;  // the frames whose draws are written
  for (const PlannedOutput& output : plan.outputs) {
    const std::string file = names.File(output.path);
    if (!output.reportsOwn && !report.empty() && file.rfind(report, 0) == 0) {
      return output.what + " " + output.path + " lies in the report's folder " + plan.reportFolder +
             ", which the report writes: nothing was written";
    }
    // Recorded even when the frame itself is not written, since its draws' pictures still are.
    if (output.draws) families.emplace(file, &output);
    if (!output.written) continue;
    const auto [place, added] = files.try_emplace(file, &output);
    if (!added) return Clash(output, *place->second, output.path);
  }
  // A draw's picture NAME-draw-004-diff.png is of the frame NAME.png beside it.
  for (const auto& [file, output] : files) {
    const size_t slash = file.rfind('/') + 1, draw = file.rfind("-draw-"), dot = file.rfind('.');
    // A -draw- in a folder's name does not count.
    if (draw == std::string::npos || draw < slash) continue;
    const std::string extension = dot == std::string::npos || dot < draw ? "" : file.substr(dot);
    // For f-draw-004.png this looks up f.png in the same folder.
    const auto family = families.find(file.substr(0, draw) + extension);
    if (family != families.end() && IsDrawPicture(file.substr(slash), family->first)) {
      return output->what + " " + output->path + " would be a picture after a draw of " + family->second->what + " " +
             family->second->path + ": nothing was written";
    }
  }
  return {};
}
