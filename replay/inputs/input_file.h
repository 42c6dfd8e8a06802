// The tool's input files, read whole. Errors name the file and give the
// system's reason, or say that the path is a folder.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

// A descriptor just opened on path (-1 when the open failed), taken only if
// it can be read and is no folder; otherwise it is closed and error says why.
// status gets what fstat gave.
bool CheckInputDescriptor(int descriptor, const std::string& path, struct stat* status, std::string* error);

// A file of more than limit bytes fails with "expected <what>, found N bytes".
bool ReadInputFile(const std::string& path, size_t limit, const std::string& what, std::string* contents,
                   std::string* error);
