// Settings (INI) file reads through the Windows profile functions, read whole whatever their length.
#pragma once
#include <string>

std::string ReadProfileText(const std::string& path, const char* section, const char* key, const char* defaultText);
