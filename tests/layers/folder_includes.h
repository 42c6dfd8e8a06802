// The folders of the project's code and the includes between them: which
// folders each one's files include, and a loop among them if there is one.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Folder -> the folders its files include (itself left out).
using FolderIncludes = std::map<std::string, std::set<std::string>>;

// The folder a file belongs to, from its path in the project: its top
// folder, or for replay/ the part of the tool it is in (replay/inputs).
std::string FolderOf(std::string_view path);

// The project files that a source text includes ("dlist/gbi.h"), in order.
std::vector<std::string> QuotedIncludes(std::string_view text);

// Adds the file's includes to the folders' includes.
void AddFile(FolderIncludes& includes, std::string_view path, std::string_view text);

// Folders that include one another, round in a loop, the first repeated at
// the end (a, b, a); empty when every folder depends one way.
std::vector<std::string> FindFolderLoop(const FolderIncludes& includes);
