#include "extract.h"

#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "command.h"
#include "file_io.h"
#include "framework/handle.h"
#include "framework/sjis_text.h"
#include "framework/work_file.h"
#include "lha/archive.h"
#include "lha/names.h"
#include "messages.h"
#include "progress.h"
#include "unlha32_api.h"

namespace unlha {
namespace {

// ---- paths (code page 932: a 0x5C byte may be the second half of a character) ----------------

// Doubled separators become one (a leading "\\" of a network path stays), '/' becomes '\', and
// trailing separators go, unless the path is a root ("C:\", "\").
std::string clean_folder(const std::string& p) {
  std::string out;
  for (size_t i = 0; i < p.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (CharLength(p, i) == 2) {
      out += p[i];
      out += p[++i];
      continue;
    }
    if (c == '/') c = '\\';
    if (c == '\\' && i > 1 && EndsWithSeparator(out)) continue;
    out += static_cast<char>(c);
  }
  while (EndsWithSeparator(out) && out.size() > 1 && !(out.size() == 3 && out[1] == ':')) out.pop_back();
  return out;
}

bool full_path(const std::string& p, std::string& out) {
  char buf[MAX_PATH];
  DWORD n = GetFullPathNameA(p.c_str(), MAX_PATH, buf, nullptr);
  if (n == 0 || n >= MAX_PATH) return false;
  out.assign(buf, n);
  return true;
}

bool is_file(const std::string& p) {
  DWORD a = GetFileAttributesA(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_folder(const std::string& p) {
  DWORD a = GetFileAttributesA(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool has_extension(const std::string& p) {
  bool dot = false;
  for (size_t i = 0; i < p.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (CharLength(p, i) == 2) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/' || c == ':') dot = false;
    if (c == '.') dot = true;
  }
  return dot;
}

// Creates `folder` and its missing parents. False when something else is in the way.
bool make_folders(const std::string& folder, std::string& failed) {
  if (is_folder(folder)) return true;
  // Walk the separators left to right, creating each level.
  for (size_t i = 0; i <= folder.size(); ++i) {
    if (i < folder.size()) {
      if (CharLength(folder, i) == 2) {
        ++i;
        continue;
      }
      if (folder[i] != '\\') continue;
    }
    std::string level = folder.substr(0, i);
    if (level.empty() || level.back() == ':' || (level.size() <= 2 && level[0] == '\\')) continue;
    if (is_folder(level)) continue;
    if (!CreateDirectoryA(level.c_str(), nullptr) && !is_folder(level)) {
      failed = level;
      return false;
    }
  }
  return true;
}

// ---- time stamps ----------------------------------------------------------------------------

bool member_time(const lha::Entry& e, FILETIME& ft) {
  uint64_t t;
  if (e.has_windows_time) {
    t = e.windows_mtime;
  } else if (e.has_unix_time) {
    t = static_cast<uint64_t>(e.unix_time) * 10000000u + 116444736000000000ull;
  } else if (e.has_dos_time) {
    FILETIME local;
    if (!DosDateTimeToFileTime(static_cast<WORD>(e.dos_time >> 16), static_cast<WORD>(e.dos_time), &local))
      return false;
    return LocalFileTimeToFileTime(&local, &ft) != 0;
  } else {
    return false;
  }
  ft.dwLowDateTime = static_cast<DWORD>(t);
  ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
  return true;
}

// ---- one command ----------------------------------------------------------------------------

struct Planned {
  lha::Entry entry;
  std::string folder;  // the folder to make: the member's own for a folder entry, else its file's
  std::string target;  // the file (a folder entry: the folder itself)
};

class Run {
 public:
  // `show_progress`: show the progress window, owned by `owner`, while the files are written.
  Run(const Command& cmd, HWND owner, bool show_progress) : cmd_(cmd), owner_(owner), show_progress_(show_progress) {}

  int fail(int code, const std::string& msg) {
    message = msg;
    return code;
  }

  int execute() {
    // The archive: the name as given, with ".lzh" added when it has no extension of its own.
    std::vector<std::string> candidates;
    if (has_extension(cmd_.archive)) {
      candidates = {cmd_.archive, cmd_.archive + ".lzh"};
    } else {
      candidates = {cmd_.archive + ".lzh", cmd_.archive};
    }
    shown_archive_ = candidates[0];
    std::string path;
    for (const std::string& c : candidates) {
      std::string full;
      if (full_path(c, full) && is_file(full)) {
        path = full;
        shown_archive_ = c;
        break;
      }
    }
    if (path.empty()) return fail(kNoArchive, message_archive_missing(shown_archive_));
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size;
    if (!file || !GetFileSizeEx(file.get(), &size)) return fail(kNoArchive, message_archive_unreadable(shown_archive_));

    // The destination: the program makes it beforehand; made here too when it is missing.
    std::string dest = clean_folder(cmd_.destination.empty() ? std::string(".") : cmd_.destination);
    if (!full_path(dest, dest_)) return fail(kFileError, message_path_too_long(cmd_.destination));
    dest_ = clean_folder(dest_);
    if (EndsInLoneLead(dest_)) return fail(kFileError, message_destination(dest_));
    std::string failed;
    if (!make_folders(dest_, failed)) return fail(kFileError, message_destination(dest_));
    if (EndsWithSeparator(dest_)) dest_.pop_back();  // a root: names are appended after '\'

    HandleSource src(file.get(), static_cast<uint64_t>(size.QuadPart));
    lha::Archive archive(src);
    std::vector<Planned> plan;
    if (int r = check_all(archive, plan)) return r;
    std::unique_ptr<ProgressWindow> progress;
    if (show_progress_) {
      uint64_t total = 0;
      for (const Planned& p : plan)
        if (!p.entry.is_directory()) total += p.entry.original_size;
      progress = std::make_unique<ProgressWindow>(owner_, path, total);
    }
    for (const Planned& p : plan)
      if (int r = extract_one(archive, p, progress.get())) return r;
    if (progress) progress->finish();
    return kOk;
  }

  std::string message;

 private:
  // Reads every header and refuses the archive before anything is written when a member
  // cannot be extracted safely.
  int check_all(lha::Archive& archive, std::vector<Planned>& plan) {
    lha::Entry e;
    size_t headers = 0;
    while (archive.next(e)) {
      ++headers;
      if (e.is_symlink()) continue;  // links are never made
      if (e.method == lha::Method::Unknown)
        return fail(kBadMember,
                    message_member_error(shown_archive_, e.path, lha::Error::UnsupportedMethod, e.method_id));
      Planned p;
      std::vector<std::string> parts;  // below the destination; the last one is the member's name
      if (cmd_.verb == 'x') {
        lha::NameProblem problem = lha::safe_components(e.path, parts);
        if (problem == lha::NameProblem::Empty && e.is_directory()) continue;
        if (problem != lha::NameProblem::None)
          return fail(kBadMember, message_bad_name(shown_archive_, e.path, problem));
      } else {
        if (e.is_directory()) continue;
        std::string name = lha::member_file_name(e.path);
        lha::NameProblem problem = lha::check_component(name);
        if (problem != lha::NameProblem::None)
          return fail(kBadMember, message_bad_name(shown_archive_, e.path, problem));
        parts.push_back(name);
      }
      const size_t folder_parts = e.is_directory() ? parts.size() : parts.size() - 1;
      if (!target_of(parts, folder_parts, p.folder) || !target_of(parts, parts.size(), p.target))
        return fail(kBadMember, message_bad_name(shown_archive_, e.path, lha::NameProblem::BadCharacter));
      // Room for the temporary name beside it, too.
      if (p.target.size() + 14 >= MAX_PATH) return fail(kFileError, message_path_too_long(p.target));
      p.entry = e;
      plan.push_back(std::move(p));
    }
    if (archive.error() != lha::Error::None)
      return fail(kBrokenArchive, message_archive_error(shown_archive_, archive.error()));
    // Zeros, an end mark alone, an empty file: "extracting" them would install nothing and
    // report success.
    if (headers == 0) return fail(kBrokenArchive, message_archive_error(shown_archive_, lha::Error::NotArchive));
    return kOk;
  }

  // The path of the first `count` parts below the destination, joined with '\\'. False when a
  // part ends in a lead byte without its second half: the joining '\\' would complete that
  // character, and Windows would read one name where the archive has a folder and a name.
  bool target_of(const std::vector<std::string>& parts, size_t count, std::string& path) const {
    path = dest_;
    for (size_t i = 0; i < count; ++i) {
      if (EndsInLoneLead(path)) return false;
      path += '\\';
      path += parts[i];
    }
    return !EndsInLoneLead(path);
  }

  int extract_one(lha::Archive& archive, const Planned& p, ProgressWindow* progress) {
    const lha::Entry& e = p.entry;
    const std::string& folder = p.folder;
    const std::string& target = p.target;
    std::string failed;
    if (!make_folders(folder, failed)) return fail(kFileError, message_folder_in_the_way(failed));
    if (e.is_directory()) return kOk;

    WIN32_FILE_ATTRIBUTE_DATA old;
    const bool exists = GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &old) != 0;
    if (exists && (old.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      return fail(kFileError, message_folder_in_the_way(target));
    FILETIME stamp;
    const bool has_stamp = member_time(e, stamp);
    // Without -c an existing file that is newer than the member stays.
    if (exists && !cmd_.overwrite && has_stamp && CompareFileTime(&old.ftLastWriteTime, &stamp) > 0) return kOk;

    if (cleaned_.insert(folder).second) RemoveStaleWorkFiles(folder);
    WorkFile temp(folder);
    if (!temp.Opened()) return fail(kFileError, message_cannot_create(target));
    if (progress) progress->member(e.path);
    HandleSink sink(temp.Handle(), progress);
    lha::Error err = archive.extract(e, sink);
    bool written = err == lha::Error::None;
    if (written && has_stamp) SetFileTime(temp.Handle(), nullptr, nullptr, &stamp);
    // The data reaches the disk before the rename gives it the target's name: after a power cut
    // the target is the old file or the whole new one, never a new name without its data.
    if (written) written = temp.Flush();
    const bool closed = temp.Close();
    if (!written || !closed) {
      if (err == lha::Error::Write || err == lha::Error::None) return fail(kFileError, message_cannot_write(target));
      return fail(kBadMember, message_member_error(shown_archive_, e.path, err, e.method_id));
    }
    SetFileAttributesA(temp.Path().c_str(), FILE_ATTRIBUTE_NORMAL);
    // A read-only (or hidden, system) file is replaced as well, and a file that another program
    // holds for a moment is waited for; the attributes come back if the replacement fails.
    if (!temp.Replace(target)) return fail(kFileError, message_cannot_replace(target));
    return kOk;
  }

  const Command& cmd_;
  const HWND owner_;
  const bool show_progress_;
  std::string shown_archive_;
  std::string dest_;
  std::set<std::string> cleaned_;  // folders whose stale work files are gone
};

}  // namespace

int run_command(HWND owner, const char* command_line, char* output, DWORD output_size, const Modes& modes) {
  put_message(output, output_size, "");
  HCURSOR old_cursor = nullptr;
  if (modes.wait_cursor) old_cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  int result;
  std::string message;
  bool quiet = modes.quiet;
  try {
    Command cmd;
    std::string detail;
    CommandError ce = parse_command(command_line ? command_line : "", cmd, detail);
    if (ce != CommandError::None) {
      result = kBadCommand;
      message = message_for_command(ce, detail);
    } else {
      // A progress window is no message box: -m leaves it, -n (or quiet mode) takes it away.
      Run run(cmd, owner, !(quiet || cmd.no_progress));
      quiet = quiet || cmd.quiet;
      result = run.execute();
      message = run.message;
    }
  } catch (const std::bad_alloc&) {
    result = kNoMemory;
    message = "メモリが足りません。";
  }
  if (modes.wait_cursor) SetCursor(old_cursor);
  if (result != kOk) {
    put_message(output, output_size, message);
    if (!quiet) MessageBoxA(owner, message.c_str(), "LHA 書庫の展開", MB_OK | MB_ICONEXCLAMATION);
  }
  return result;
}

}  // namespace unlha
