// Pipelines whose reader stops early fail at random under pipefail: the
// finder's cases, and no such pipeline in any of the project's scripts.
#include "tests/scripts/early_readers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// One row of the table below, given to FindsTheReader as its parameter.
struct Case {
  const char* name;
  const char* script;  // after a line that sets pipefail, unless it says otherwise
  // Counted in the whole script, so the line put in front is 1 and a case's own first line is 2.
  int line;            // of the early reader; 0 for none
  // The words joined by single spaces with the shell's quotes gone: grep -m1 'Model name' is
  // expected as "grep -m1 Model name". Not looked at when line is 0.
  const char* reader;
};

const Case Cases[] = {
    {"grep_quiet", "dpkg-query -W | grep -q x", 2, "grep -q x"},
    {"grep_after_filters",
     "dpkg-query -W | grep '^ii ' | grep -v \" $p \" |\n  grep -q mupen64plus-video || fail 'none'", 3,
     "grep -q mupen64plus-video"},
    {"grep_bundled_flags", "a | grep -qF x", 2, "grep -qF x"},
    {"grep_max_count", "lscpu | grep -m1 'Model name'", 2, "grep -m1 Model name"},
    {"grep_long_option", "a | grep --quiet x", 2, "grep --quiet x"},
    {"grep_files_with_matches", "a | grep -l x", 2, "grep -l x"},
    {"grep_files_with_matches_long", "a | grep --files-with-matches x", 2, "grep --files-with-matches x"},
    {"grep_files_without_match", "a | grep -L x", 2, "grep -L x"},
    {"grep_files_without_match_long", "a | grep --files-without-match x", 2, "grep --files-without-match x"},
    {"grep_pattern_m", "a | grep -e m | wc -l", 0, ""},
    {"grep_reads_all", "a | grep -v x | sort", 0, ""},
    {"head_in_substitution", "shot=$(ls | head -1)", 2, "head -1"},
    {"head_in_quoted_substitution", "[ \"$(head -c 8 f | od -An | head -c 2)\" = x ]", 2, "head -c 2"},
    {"head_as_producer", "head -c 8 f | od -An | tr -d ' '", 0, ""},
    {"stderr_joined", "a 2>&1 | grep -q x", 2, "grep -q x"},
    {"pipe_with_stderr", "a |& head", 2, "head"},
    {"continued_line", "a \\\n  | head -n 1", 3, "head -n 1"},
    {"single_quoted_bar", "grep -E '^(a|head)' f", 0, ""},
    {"double_quoted_bar", "echo \"a | head\"", 0, ""},
    {"comment", "a  # | head -1", 0, ""},
    {"here_document", "cat <<EOF\na | head -1\nEOF\nb | head -1", 5, "head -1"},
    {"here_string", "grep -q x <<<\"$(a)\"", 0, ""},
    {"or_list", "a || head -1", 0, ""},
    {"sed_quits", "a | sed -n '/x/{p;q}'", 2, "sed -n /x/{p;q}"},
    {"sed_reads_all", "a | sed 's/q/x/'", 0, ""},
    {"awk_exits", "a | awk '/x/ {print; exit}'", 2, "awk /x/ {print; exit}"},
    {"awk_reads_all", "a | awk '/x/ && !n++'", 0, ""},
    {"dd_count", "a | dd bs=1 count=4 status=none", 2, "dd bs=1 count=4 status=none"},
    {"dd_reads_all", "a | dd bs=4k of=f status=none", 0, ""},
    {"cmp_stops_at_a_difference", "a | cmp - expected", 2, "cmp - expected"},
    {"read_one_line", "a | read -r first", 2, "read -r first"},
    {"read_in_a_loop", "a | while read -r line; do echo \"$line\"; done", 0, ""},
    {"reader_with_path", "a | /usr/bin/head -1", 2, "/usr/bin/head -1"},
    {"true_reads_nothing", "a | true", 2, "true"},
    {"without_pipefail", "#!/bin/sh\nset -eu\na | grep -q x", 0, ""},
};

class FindEarlyReadersTest : public testing::TestWithParam<Case> {};

TEST_P(FindEarlyReadersTest, FindsTheReader) {
  const Case& c = GetParam();
  // A case that begins with '#' is taken whole, its own first line being 1. Any new case that
  // opens with a comment would therefore run without pipefail and find nothing.
  const std::string script = c.script[0] == '#' ? c.script : std::string("set -euo pipefail\n") + c.script;
  const std::vector<EarlyReader> found = FindEarlyReaders(script);
  if (c.line == 0) {
    // The message is evaluated only when the expectation fails, which is when found[0] exists.
    EXPECT_TRUE(found.empty()) << found[0].line << ": " << found[0].command;
  } else {
    // An assertion, not an expectation: with nothing found, the indexing below would read past the
    // end of an empty vector.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].line, c.line);
    EXPECT_EQ(found[0].command, c.reader);
  }
}

// The case names become part of the test names, so each must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, FindEarlyReadersTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// The extension settles it without opening the file; otherwise the first line must start with "#!"
// and contain "sh", as "#!/usr/bin/env bash" does. An empty or unreadable file leaves the line
// empty and is no script.
bool IsShellScript(const fs::path& path) {
  if (path.extension() == ".sh") return true;
  std::ifstream file(path);
  std::string first;
  std::getline(file, first);
  return first.rfind("#!", 0) == 0 && first.find("sh") != std::string::npos;
}

// Every script of the source tree; build folders, the packages' output and git's
// own files are not the project's.
std::vector<fs::path> ProjectScripts() {
  std::vector<fs::path> scripts;
  const fs::path root(VEXTO_SOURCE_DIR);
  // The iterator is advanced by hand because disable_recursion_pending is a call on the iterator
  // itself: it keeps the next increment from entering the directory just seen.
  for (auto entry = fs::recursive_directory_iterator(root); entry != fs::recursive_directory_iterator(); ++entry) {
    const fs::path& path = entry->path();
    // A build folder is known by its CMakeCache.txt, whatever its name, while "out" counts only
    // directly under the root. The root itself is never an entry, so a cache there does not stop
    // the scan.
    if (entry->is_directory() &&
        (path.filename() == ".git" || path == root / "out" || fs::exists(path / "CMakeCache.txt")))
      entry.disable_recursion_pending();
    else if (entry->is_regular_file() && IsShellScript(path))
      scripts.push_back(path.lexically_relative(root));
  }
  // Paths are relative to the root, in the unspecified order of the directory iteration.
  return scripts;
}
}  // namespace

TEST(ProjectScripts, NoReaderStopsEarlyUnderPipefail) {
  const std::vector<fs::path> scripts = ProjectScripts();
  // Guards against a scan that finds nothing, which would let the loop below pass without checking
  // a script.
  EXPECT_NE(std::find(scripts.begin(), scripts.end(), fs::path("scripts/test.sh")), scripts.end())
      << "the scan missed scripts/test.sh";
  for (const fs::path& script : scripts) {
    std::ifstream file(fs::path(VEXTO_SOURCE_DIR) / script);
    std::stringstream text;
    text << file.rdbuf();
    // The text goes in as it stands, with no line put in front, so reader.line is the line in the
    // file.
    for (const EarlyReader& reader : FindEarlyReaders(text.str()))
      ADD_FAILURE() << script.string() << ":" << reader.line << ": '" << reader.command
                    << "' can stop reading before the command before it has written all, which then dies of "
                       "SIGPIPE and fails the pipeline under pipefail; read its output whole (a variable, "
                       "<<<) instead";
  }
}
