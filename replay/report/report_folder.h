// The folder a report is written into: new, empty, or holding an earlier
// report, whose files the new one replaces. A file that no report writes is
// the user's: the folder is refused, and nothing in it is touched.
#pragma once

#include <string>

// Empty when the folder can take a report; else why it cannot, naming a file
// that is in the way.
std::string ReportFolderRefusal(const std::string& folder);

// Removes what an earlier report wrote there; false, with error set, when it
// cannot.
bool RemoveEarlierReport(const std::string& folder, std::string* error);
