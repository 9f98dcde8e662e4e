// The folder of the installed system, proposed from its uninstall registration.
#pragma once
#include <string>

// Registrations live under this key + the registration name, in HKEY_LOCAL_MACHINE (either
// registry view) or HKEY_CURRENT_USER.
extern const char* const kUninstallKey;

// Turns an uninstall command line into the folder of the file that follows its " -f" switch.
// The text after " -f" (no blank skipped) is cut at the next " -", then split as a path: the
// drive part ("D:", only when the second character is a colon) and the folder part (up to and
// including the last '\' or '/', walked character by character) replace the text. Double quotes
// around the path (-f"C:\DUCTPRO\Uninst.isu") are dropped first.
// True: done (the result may be empty); false: no " -f" in the text, which is left unchanged.
bool FolderFromUninstallString(std::string& text);

// Looks the registration names up in order, with read access only; each name in the registry view
// of 32-bit programs, then in that of 64-bit programs, then under HKEY_CURRENT_USER. The first empty
// name ends the list; the first key that opens ends the search, whether or not it holds a usable
// "UninstallString". The value is read whole, however long.
// True: folder = the folder named by that value, without one trailing '\'; false: none found,
// folder untouched.
bool FindInstalledFolder(const std::string* names, size_t count, std::string& folder);
