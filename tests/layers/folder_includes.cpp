/*
 * Builds a graph of folders from source texts and searches it for a cycle. AddFile names the
 * file's folder through FolderOf, takes its includes from QuotedIncludes and stores an edge for
 * each other folder they name. FindFolderLoop then walks the map depth first. Both ends of an edge
 * come from FolderOf, so paths and includes must be written from the same root with forward
 * slashes.
 */
#include "tests/layers/folder_includes.h"

#include <algorithm>
#include <functional>

// "tests/layers/a.cpp" gives "tests", "replay/inputs/a.h" gives "replay/inputs", "replay/a.cpp"
// gives "replay" and "a.cpp" gives ".".
std::string FolderOf(std::string_view path) {
  const size_t first = path.find('/');
  if (first == std::string_view::npos) return ".";
  const std::string_view top = path.substr(0, first);
  const size_t second = path.find('/', first + 1);
  if (top == "replay" && second != std::string_view::npos) return std::string(path.substr(0, second));
  return std::string(top);
}

std::vector<std::string> QuotedIncludes(std::string_view text) {
  std::vector<std::string> found;
  constexpr std::string_view directive = "#include \"";
  for (size_t line = 0; line < text.size();) {
    // Without a further newline, find returns npos and min cuts it to the text's size, so an
    // unterminated last line is still read.
    const size_t end = std::min(text.find('\n', line), text.size());
    const std::string_view current = text.substr(line, end - line);
    if (current.starts_with(directive)) {
      const size_t close = current.find('"', directive.size());
      if (close != std::string_view::npos) found.emplace_back(current.substr(directive.size(), close - directive.size()));
    }
    line = end + 1;
  }
  return found;
}

void AddFile(FolderIncludes& includes, std::string_view path, std::string_view text) {
  const std::string from = FolderOf(path);
  // Creates the entry even when nothing is added, so a folder without outgoing includes still
  // counts as seen.
  std::set<std::string>& to = includes[from];
  for (const std::string& included : QuotedIncludes(text)) {
    // A name without a folder is one beside the file.
    if (included.find('/') == std::string::npos) continue;
    const std::string folder = FolderOf(included);
    if (folder != from) to.insert(folder);
  }
}

std::vector<std::string> FindFolderLoop(const FolderIncludes& includes) {
  enum class Mark { Unseen, OnPath, Done };
  std::map<std::string, Mark> marks;
  std::vector<std::string> path;
  std::vector<std::string> loop;
  std::function<bool(const std::string&)> visit = [&](const std::string& folder) {
    marks[folder] = Mark::OnPath;
    path.push_back(folder);
    const auto found = includes.find(folder);
    if (found != includes.end()) {
      for (const std::string& next : found->second) {
        // A folder not met before is inserted here as Unseen, the enum's zero value.
        if (marks[next] == Mark::OnPath) {
          // Drops the way into the loop: path a, b, c with next b gives b, c, b.
          loop.assign(std::find(path.begin(), path.end(), next), path.end());
          loop.push_back(next);
          return true;
        }
        if (marks[next] == Mark::Unseen && visit(next)) return true;
      }
    }
    path.pop_back();
    // No loop can be reached from a Done folder, so a second route to it is not followed again.
    marks[folder] = Mark::Done;
    return false;
  };
  for (const auto& [folder, unused] : includes) {
    if (marks[folder] == Mark::Unseen && visit(folder)) return loop;
  }
  return {};
}
