#include "target/installed_folder.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "framework/handle.h"
#include "framework/sjis_text.h"

const char* const kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

bool FolderFromUninstallString(std::string& text)
{
    size_t at = FindText(text, " -f");
    if (at == std::string::npos)
        return false;
    std::string path = text.substr(at + 3);
    size_t cut = FindText(path, " -");
    if (cut != std::string::npos)
        path.erase(cut);
    // A quoted path (-f"C:\DUCTPRO\Uninst.isu") is the path without its quotes.
    path.erase(std::remove(path.begin(), path.end(), '"'), path.end());

    // ':' is never the trail byte of a double-byte character, so a colon second is a drive.
    std::string drive, rest = path;
    if (path.size() >= 2 && path[1] == ':') {
        drive = path.substr(0, 2);
        rest = path.substr(2);
    }
    size_t sep = LastPathSeparator(rest);
    std::string dir = sep == std::string::npos ? std::string() : rest.substr(0, sep + 1);
    text = drive + dir;
    return true;
}

namespace {

// The value "UninstallString" of an open key, whole; empty when it is missing or unreadable.
std::string ReadUninstallString(HKEY key)
{
    std::vector<char> data(256);
    for (;;) {
        DWORD size = static_cast<DWORD>(data.size());
        LONG rc =
            RegQueryValueExA(key, "UninstallString", nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size);
        if (rc == ERROR_MORE_DATA) {
            // The value may change between two reads: ask again with the size it has now.
            data.resize(std::max<size_t>(size, data.size() * 2));
            continue;
        }
        if (rc != ERROR_SUCCESS)
            return std::string();
        // The stored bytes need not end in a NUL: take them up to the first one.
        std::string value(data.data(), size);
        size_t nul = value.find('\0');
        if (nul != std::string::npos)
            value.erase(nul);
        return value;
    }
}

}   // namespace

bool FindInstalledFolder(const std::string* names, size_t count, std::string& folder)
{
    // Where a registration may be, tried in this order for each name: the registry view of 32-bit
    // programs, where the system's 32-bit setup writes it; the view of 64-bit programs; the user's
    // own registrations.
    static const struct {
        HKEY root;
        REGSAM view;
    } kPlaces[] = {
        {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY}, {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY}, {HKEY_CURRENT_USER, 0}};
    std::string value;
    bool opened = false;
    for (size_t i = 0; i < count && !names[i].empty() && !opened; ++i) {
        std::string path = std::string(kUninstallKey) + names[i];
        for (const auto& place : kPlaces) {
            UniqueRegKey key;
            if (RegOpenKeyExA(place.root, path.c_str(), 0, KEY_READ | place.view, key.receive()) != ERROR_SUCCESS) {
                key.release();   // nothing was opened
                continue;
            }
            value = ReadUninstallString(key.get());
            opened = true;
            break;
        }
    }
    if (!FolderFromUninstallString(value))
        return false;
    // A folder part always ends in its separator and a drive part in ':', so a final 0x5C byte
    // is a backslash of its own, never the trail byte of a double-byte character.
    if (!value.empty() && value.back() == '\\')
        value.pop_back();
    folder = value;
    return true;
}
