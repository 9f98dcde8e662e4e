// The checker's host on Linux: UTF-8 file names and output, Shift-JIS converted with iconv.
#include "tools/check/host.h"

#include <dirent.h>
#include <iconv.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstdio>

#include "tools/check/medium.h"
#include "framework/sjis_text.h"

namespace check {

const char kPathSeparator = '/';

// Lists the folder in the order readdir gives, unsorted; a folder's size is always 0, and an entry
// that stat cannot reach is left out rather than failing the whole listing.
bool ListFolder(const std::string& folder, std::vector<FolderItem>& items)
{
    items.clear();
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    while (dirent* d = readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        // stat follows symbolic links, so a link to a folder is listed as a folder, and a dangling
        // link or an entry removed meanwhile is skipped.
        if (stat(JoinPath(folder, name).c_str(), &st) != 0)
            continue;
        FolderItem item;
        item.name = name;
        item.folder = S_ISDIR(st.st_mode);
        item.size = item.folder ? 0 : static_cast<uint64_t>(st.st_size);
        item.modified = st.st_mtime;
        items.push_back(item);
    }
    closedir(dir);
    return true;
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buf[65536];
    size_t n;
    // Reads 64 KiB blocks until fread returns 0. ferror then tells a read error apart from a
    // normal end of file, so an empty file still succeeds with no bytes.
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    const bool ok = !ferror(f);
    fclose(f);
    return ok;
}

std::string NameKey(const std::string& name)
{
    // UTF-8: every byte of a multi-byte character is 80 or more, so bytes are upper-cased alone.
    std::string key = name;
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

size_t CharacterLength(const std::string& name, size_t i)
{
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx is
    // 4. A continuation byte or other stray byte counts as 1, so a caller stepping through the
    // name always moves forward. For example, 0xE3 gives 3.
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    // Clipped to the bytes that are left, so a cut-off sequence never reaches past the end. A lead
    // byte 0xE3 in the last position gives 1.
    return std::min(n, name.size() - i);
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    // A folder that already ends in '/' gets no second one: "/" and "etc" give "/etc".
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

namespace {
// Converts with iconv in 256-byte output chunks. When iconv_open refuses the pair of encodings,
// the text comes back unchanged.
std::string Convert(const char* to, const char* from, const std::string& text, bool escape)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return text;
    std::string out;
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buf[256];
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        // iconv moves in and inLeft past what it consumed and o past what it wrote. E2BIG only
        // means the chunk is full, so the loop appends the chunk and goes on.
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, o - buf);
        // Any other failure replaces the one byte at in with "\xNN" (or '?') and resumes after it,
        // so one bad byte never stops the rest. A lone 0xFF becomes the four characters \xFF.
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            char esc[8];
            snprintf(esc, sizeof esc, "\\x%02X", static_cast<unsigned char>(*in));
            out += escape ? std::string(esc) : std::string("?");
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

// Code page 932 to UTF-8; an unconvertible byte becomes \xNN (escape) or '?' and the rest goes on.
std::string FromCp932(const std::string& sjis, bool escape) { return Convert("UTF-8", "CP932", sjis, escape); }
}   // namespace

// File names get '?' for bytes CP932 cannot map, because an escape would look like part of a real
// name.
std::string Native(const std::string& sjis) { return FromCp932(sjis, false); }

std::string Shown(const std::string& sjis) { return FromCp932(sjis, true); }

// UTF-8 to CP932, with '?' for any character code page 932 lacks.
std::string Sjis(const std::string& literal) { return Convert("CP932", "UTF-8", literal, false); }

namespace {
// The components of a Shift-JIS path walked down from a folder of this machine, each found as
// written or with letters in any case.
bool WalkFrom(std::string at, const std::string& sjisRest, std::string& native)
{
    // Each component is first tried as written with stat. Only when that fails is the folder
    // listed for a match in any case. A missing component returns false and leaves native
    // untouched.
    for (const std::string& part : PathComponents(sjisRest)) {
        const std::string name = Native(part);
        std::string next = JoinPath(at, name);
        struct stat st;
        if (stat(next.c_str(), &st) != 0 && !FindNative(at, name, nullptr, &next))
            return false;
        at = next;
    }
    native = at;
    return true;
}

// The Wine prefix's folder of a drive letter: "drive_c" among the folders that hold target.
bool DriveFolder(const std::string& target, char driveLetter, std::string& folder)
{
    // realpath makes the target absolute with links resolved, so the upward walk runs over real
    // components. A target that does not exist fails here.
    char* real = realpath(target.c_str(), nullptr);
    if (!real)
        return false;
    std::string at = real;
    free(real);
    const std::string drive =
        std::string("drive_") + static_cast<char>(tolower(static_cast<unsigned char>(driveLetter)));
    // Walks up one component at a time. For "/home/u/.wine/drive_c/SYS" it tests "SYS", then
    // "drive_c", which matches, giving "/home/u/.wine/drive_c". It stops at "/".
    while (!at.empty() && at != "/") {
        const size_t slash = at.rfind('/');
        // Compares from just after the last slash to the end, so the last component must equal the
        // drive name exactly.
        if (at.compare(slash + 1, std::string::npos, drive) == 0) {
            folder = at;
            return true;
        }
        // When the slash is the first byte, the parent is kept as "/" rather than becoming empty.
        at = at.substr(0, slash == 0 ? 1 : slash);
    }
    return false;
}
}   // namespace

bool FindSystemPath(const std::string& target, const std::string& sjisPath, std::string& native)
{
    // The drive letter is the first byte, and the path after its first two bytes is walked below
    // that drive's folder.
    if (HasDrivePrefix(sjisPath)) {
        std::string drive;
        return DriveFolder(target, sjisPath[0], drive) && WalkFrom(drive, sjisPath.substr(2), native);
    }
    // A leading '/' or '\' starts from the root, anything else from the current folder. An empty
    // path finds nothing.
    const bool absolute = !sjisPath.empty() && (sjisPath[0] == '/' || sjisPath[0] == '\\');
    return !sjisPath.empty() && WalkFrom(absolute ? "/" : ".", sjisPath, native);
}

void WriteLine(const std::string& text)
{
    // The bytes are written as they are, already UTF-8 from Shown. When they appear depends on
    // stdout's buffering.
    fwrite(text.data(), 1, text.size(), stdout);
    fputc('\n', stdout);
}

// argv[0] is dropped. On Linux the argument bytes are already file-system names, so nothing is
// converted.
std::vector<std::string> Arguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

}   // namespace check
