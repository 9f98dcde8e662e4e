// The update plan "info.txt" and the folder the program was started from.
#pragma once
#include <string>

#include "update/plan_file.h"

// Drive and folder of the program's own file: "A:" when it lies in a drive root, otherwise a folder
// path ending in a backslash ("C:\upd\"). Every file of the update medium is SourceDir + its name.
extern std::string SourceDir;

// SourceDir's rule applied to the full path of the program's file.
std::string FormSourceDir(const std::string& programPath);

