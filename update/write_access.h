// The write-access check before the update run's first write, and before each later disk's first
// write: a work file created and removed in every folder the run will write to.
//
// The program's manifest asks Windows to run it as its user (asInvoker), so Windows no longer
// redirects a refused write into the user's VirtualStore, where the system and every other user
// would never see it. A standard user may not write into a system installed under Program Files:
// such a folder refuses here, before anything is written, instead of half-way through the update.
#pragma once
#include <string>
#include <vector>

// The folder a file will be written into, or, where that folder does not exist yet, the nearest
// folder above it that does (the run creates the rest in it); empty when there is none. Doubled
// separators in the path come out single.
std::string ExistingFolderOf(const std::string& file);

// True when a new file can be made in the folder (ending in a separator): a work file of the
// program's pattern is created there and removed again.
bool FolderTakesNewFiles(const std::string& folder);

// Of the folders the files will be written into (each once, compared without regard to case), the
// first that refuses a new file; empty when every one takes them.
std::string FirstFolderRefusingWrites(const std::vector<std::string>& files);
