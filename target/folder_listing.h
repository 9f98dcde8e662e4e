// The subfolders of a folder, for the target folder page's folder list.
#pragma once
#include <string>
#include <vector>

// ".." first, then the name of every folder that the search pattern matches (hidden and system
// folders too; never files, never "." or ".."), in the order the file system returns them. The
// names are in the ANSI code page and whole, however many and however long. A pattern that
// matches nothing (drive not ready, folder gone) gives ".." alone.
std::vector<std::string> ListSubfolders(const std::string& pattern);
