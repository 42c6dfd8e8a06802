// Finds pipelines in a shell script that fail at random under pipefail: a
// reader that stops before its input ends (grep -q, head, ...) after a
// producer, which then dies of SIGPIPE and gives the pipeline status 141.
#pragma once

#include <string>
#include <vector>

struct EarlyReader {
  int line;             // of the reader, counting from 1
  std::string command;  // the reader's words, as the shell sees them
};

// Every early reader in a script that sets pipefail; none in one that does not.
std::vector<EarlyReader> FindEarlyReaders(const std::string& script);
