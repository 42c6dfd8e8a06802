// The project's folders depend one way: no folder's files include a folder
// whose files include it back, through any number of folders between.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/layers/folder_includes.h"

namespace fs = std::filesystem;

namespace {
// An empty list gives "", which is how both tests below express that there is no loop.
std::string Joined(const std::vector<std::string>& folders) {
  std::string text;
  for (const std::string& folder : folders) text += (text.empty() ? "" : " -> ") + folder;
  return text;
}

struct Tree {
  const char* what;
  std::vector<std::pair<const char*, const char*>> files;  // path, text
  const char* loop;                                         // "" for none
};

// GoogleTest finds this by argument-dependent lookup and prints the tree's name for the parameter
// instead of its raw bytes.
void PrintTo(const Tree& tree, std::ostream* out) { *out << tree.what; }

class FolderLoops : public testing::TestWithParam<Tree> {};

TEST_P(FolderLoops, AreFoundThroughEveryFolderOnTheWay) {
  FolderIncludes includes;
  // The texts are parsed as they stand; the files they name need not exist.
  for (const auto& [path, text] : GetParam().files) AddFile(includes, path, text);
  EXPECT_EQ(Joined(FindFolderLoop(includes)), GetParam().loop);
}

// An expected loop starts at the alphabetically first folder that leads into it, since the search
// goes through a sorted map: "dlist -> geometry -> dlist", not the reverse. In the first tree
// interface is reached both directly from plugin and through dlist, which must not count as a
// loop. In the last one "b.h" has no folder and the commented include does not begin its line, so
// only geometry -> dlist remains.
INSTANTIATE_TEST_SUITE_P(
    Trees, FolderLoops,
    testing::Values(
        Tree{"one way",
             {{"plugin/a.cpp", "#include \"dlist/b.h\"\n#include \"interface/c.h\"\n"},
              {"dlist/b.h", "#include <cstdint>\n#include \"interface/c.h\"\n"},
              {"interface/c.h", "#pragma once\n"}},
             ""},
        Tree{"two folders",
             {{"dlist/command_table.cpp", "#include \"geometry/lighting.h\"\n"},
              {"geometry/lighting.cpp", "#include \"dlist/display_list.h\"\n"}},
             "dlist -> geometry -> dlist"},
        Tree{"three folders",
             {{"capture/w.cpp", "#include \"output/s.h\"\n"},
              {"output/s.h", "#include \"plugin/i.h\"\n"},
              {"plugin/i.cpp", "#include \"capture/w.h\"\n"}},
             "capture -> output -> plugin -> capture"},
        Tree{"parts of the tool",
             {{"replay/inputs/scene_text.cpp", "#include \"replay/outputs/gbi_names.h\"\n"},
              {"replay/outputs/capture_trim.h", "#include \"replay/inputs/capture_reader.h\"\n"}},
             "replay/inputs -> replay/outputs -> replay/inputs"},
        Tree{"beside the file, or not at the line's start",
             {{"dlist/a.cpp", "#include \"b.h\"\n// #include \"geometry/c.h\"\n"},
              {"geometry/c.cpp", "#include \"dlist/a.h\"\n"}},
             ""}));

// The project's C and C++ sources, the tests' among them, outside build
// folders and the browser test's packages.
std::vector<fs::path> ProjectSources() {
  std::vector<fs::path> sources;
  const fs::path root(VEXTO_SOURCE_DIR);
  for (auto entry = fs::recursive_directory_iterator(root); entry != fs::recursive_directory_iterator(); ++entry) {
    const fs::path& path = entry->path();
    const std::string name = path.filename().string();
    // A CMakeCache.txt marks a build folder whatever its name is, while "out" is skipped only
    // directly under the root.
    if (entry->is_directory() && (name == ".git" || name == "node_modules" || path == root / "out" ||
                                  fs::exists(path / "CMakeCache.txt"))) {
      // Must be called before the iterator advances, as it only stops the descent into the current
      // entry.
      entry.disable_recursion_pending();
    } else if (entry->is_regular_file() &&
               (path.extension() == ".h" || path.extension() == ".cpp" || path.extension() == ".c")) {
      // Relative to the root, so that FolderOf sees the project's top folder first and not a part
      // of the absolute path.
      sources.push_back(path.lexically_relative(root));
    }
  }
  return sources;
}
}  // namespace

TEST(ProjectFolders, DependOneWay) {
  FolderIncludes includes;
  const std::vector<fs::path> sources = ProjectSources();
  for (const fs::path& source : sources) {
    // The sources are relative to the root, so it is put in front again; the test then works from
    // any current directory.
    std::ifstream file(fs::path(VEXTO_SOURCE_DIR) / source);
    std::stringstream text;
    text << file.rdbuf();
    // generic_string gives forward slashes on every platform, which FolderOf splits at.
    AddFile(includes, source.generic_string(), text.str());
  }
  // A scan that found nothing would have no loop either and pass, so folders known to exist are
  // required first. AddFile enters a file's folder even if it includes nothing, so count tells
  // whether the folder was scanned.
  ASSERT_TRUE(includes.count("dlist") && includes.count("plugin")) << "the scan missed the core";
  ASSERT_TRUE(includes.count("tests") && includes.count("replay/tests") && includes.count("test_support"))
      << "the scan missed the tests or what they share";
  EXPECT_EQ(Joined(FindFolderLoop(includes)), "")
      << "these folders include one another; move what both need below both (see docs/architecture.md)";
}
