// Output files written whole or not at all. A new file appears at its path
// only once it is complete, so a failed write leaves what was there before;
// a path that is not a regular file (a device, a pipe) is written in place
// and never replaced. Errors give the system's reason.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// write puts the contents into the stream it is given and returns false when
// it could not.
bool WriteWholeFile(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string* error);

// Creates the folder that path lies in, and its missing parents, as mkdir -p
// does, and checks that new files can be made in it; a path that names a
// device or a pipe needs neither. A path that names a folder (one that is
// there, or a name that ends with /) is refused and nothing is made.
bool PrepareFolderOf(const std::string& path, std::string* error);

// From now on an interrupt, a hang-up, a termination or a broken pipe
// first removes the files being written, which are not yet whole, and then
// ends the process as the signal would have.
void RemovePartialFilesOnInterrupt();
