// The tool's input files, read whole. Errors name the file and give the
// system's reason, or say that the path is a folder.
#pragma once

#include <cstddef>
#include <string>

// A file of more than limit bytes fails with "expected <what>, found N bytes".
bool ReadInputFile(const std::string& path, size_t limit, const std::string& what, std::string* contents,
                   std::string* error);
