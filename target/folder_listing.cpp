#include "target/folder_listing.h"

#include <windows.h>

#include "framework/handle.h"

namespace {

// The wide form of a search pattern, terminated. (A vector rather than std::wstring: the
// library's wide string would add more to the program than all of this folder's code.)
std::vector<wchar_t> Wide(const std::string& s)
{
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::vector<wchar_t> w(n + 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string Ansi(const wchar_t* w)
{
    int n = WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return std::string();
    std::string s(n, '\0');
    WideCharToMultiByte(CP_ACP, 0, w, -1, &s[0], n, nullptr, nullptr);
    s.pop_back();
    return s;
}

}   // namespace

std::vector<std::string> ListSubfolders(const std::string& pattern)
{
    std::vector<std::string> names{".."};
    // The wide search: the ANSI one cannot return a name whose ANSI form exceeds its fixed
    // 260-byte field (a long double-byte name).
    WIN32_FIND_DATAW fd;
    UniqueFind search(FindFirstFileW(Wide(pattern).data(), &fd));
    if (!search)
        return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        if (wcscmp(fd.cFileName, L".") == 0 || wcscmp(fd.cFileName, L"..") == 0)
            continue;
        names.push_back(Ansi(fd.cFileName));
    } while (FindNextFileW(search.get(), &fd));
    return names;
}
