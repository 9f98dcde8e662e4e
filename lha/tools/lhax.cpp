// lhax: command-line front end of the archive core, for tests and benchmarks.
//   lhax l ARCHIVE        list members
//   lhax t ARCHIVE        decode every member and check its CRC
//   lhax p ARCHIVE        decode every file member to standard output
//   lhax x ARCHIVE DIR    extract below DIR (folders kept, unsafe names refused)
//   lhax a [-5|-6|-7] [-k] ARCHIVE PATH...
//                         create ARCHIVE (-lh7- unless -5 or -6 is given) from files and
//                         folders: a file by its own name, a folder's files and folders below
//                         it by their names relative to it, in byte order of their names. File
//                         names are taken as UTF-8 and stored in Shift-JIS (a name that is not
//                         UTF-8 as it is); one that Shift-JIS cannot write is an error, never
//                         left out. -k keeps the compressed form of a file even where it is
//                         not smaller (for tests). The archive appears only when complete.
// Exit status: 0 success, 1 archive or data error, 2 usage or file system error.
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "lha/archive.h"
#include "lha/names.h"
#include "lha/writer.h"

namespace {

class FileSource : public lha::Source {
 public:
  explicit FileSource(int fd) : fd_(fd) {
    struct stat st;
    size_ = fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  }
  uint64_t size() const override { return size_; }
  long long read_at(uint64_t offset, void* buffer, size_t size) override {
    size_t done = 0;
    while (done < size) {
      ssize_t n = pread(fd_, static_cast<char*>(buffer) + done, size - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return static_cast<long long>(done);
  }

 private:
  int fd_;
  uint64_t size_;
};

class FdSink : public lha::Sink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  bool write(const uint8_t* data, size_t size) override {
    while (size > 0) {
      ssize_t n = ::write(fd_, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
};

int usage() {
  std::fprintf(stderr, "usage: lhax l|t|p ARCHIVE | lhax x ARCHIVE DIR | lhax a [-5|-6|-7] [-k] ARCHIVE PATH...\n");
  return 2;
}

int fail(const std::string& what, lha::Error e) {
  std::fprintf(stderr, "lhax: %s: %s\n", what.c_str(), lha::error_text(e));
  return 1;
}

bool make_dirs(const std::string& root, const std::vector<std::string>& parts, size_t count) {
  std::string p = root;
  for (size_t i = 0; i < count; ++i) {
    p += "/" + parts[i];
    if (mkdir(p.c_str(), 0777) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  }
  return true;
}

// ---- lhax a ------------------------------------------------------------------------------------

class FdOutput : public lha::Output {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  bool write_at(uint64_t offset, const uint8_t* data, size_t size) override {
    while (size > 0) {
      ssize_t n = pwrite(fd_, data, size, static_cast<off_t>(offset));
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      data += n;
      size -= static_cast<size_t>(n);
      offset += static_cast<uint64_t>(n);
    }
    return true;
  }

 private:
  int fd_;
};

// File names (UTF-8) in Shift-JIS, character by character: code page 932 first, and JIS X 0208
// for the few characters that the two map differently (such as U+301C WAVE DASH).
class NameConverter {
 public:
  NameConverter() : cp932_(iconv_open("CP932", "UTF-8")), jis_(iconv_open("SHIFT_JIS", "UTF-8")) {}
  ~NameConverter() {
    for (iconv_t cd : {cp932_, jis_})
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  // False when a character has no Shift-JIS form; a name that is not UTF-8 is kept as it is.
  bool convert(const std::string& utf8, std::string& sjis) {
    sjis.clear();
    for (size_t i = 0; i < utf8.size();) {
      const unsigned char c = static_cast<unsigned char>(utf8[i]);
      const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
      if (n == 1) {
        sjis += static_cast<char>(c);
        ++i;
        continue;
      }
      bool valid = n != 0 && i + n <= utf8.size();
      for (size_t k = 1; valid && k < n; ++k) valid = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
      if (!valid) {
        sjis = utf8;
        return true;
      }
      std::string one;
      if (!convert_one(cp932_, utf8.substr(i, n), one) && !convert_one(jis_, utf8.substr(i, n), one)) return false;
      sjis += one;
      i += n;
    }
    return true;
  }

 private:
  static bool convert_one(iconv_t cd, const std::string& ch, std::string& out) {
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in_buf[8], out_buf[16];
    std::memcpy(in_buf, ch.data(), ch.size());
    char* in = in_buf;
    char* o = out_buf;
    size_t in_left = ch.size(), out_left = sizeof out_buf;
    if (iconv(cd, &in, &in_left, &o, &out_left) == static_cast<size_t>(-1) || in_left != 0) return false;
    out.assign(out_buf, static_cast<size_t>(o - out_buf));
    return true;
  }
  iconv_t cp932_, jis_;
};

// One member to write: where it is, what it is called in the archive.
struct Planned {
  std::string file;  // path on this machine
  std::string name;  // Shift-JIS, '/' between folders
  bool folder;
  struct stat st;
};

// Adds the items of `folder` (named below `prefix`) and, depth first, of its folders.
// Returns 0, or the exit status: 1 for a name that cannot be stored, 2 for a file system error.
int plan_folder(const std::string& folder, const std::string& prefix, NameConverter& names,
                std::vector<Planned>& plan) {
  DIR* d = opendir(folder.c_str());
  if (!d) {
    std::perror(folder.c_str());
    return 2;
  }
  std::vector<std::string> items;
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") items.push_back(n);
  }
  closedir(d);
  std::sort(items.begin(), items.end());
  for (const std::string& item : items) {
    const std::string path = folder + "/" + item;
    Planned p;
    p.file = path;
    std::string sjis;
    if (!names.convert(item, sjis)) {
      std::fprintf(stderr, "lhax: %s: the name has characters that Shift-JIS cannot write\n", path.c_str());
      return 1;
    }
    p.name = prefix + sjis;
    if (lstat(path.c_str(), &p.st) != 0) {
      std::perror(path.c_str());
      return 2;
    }
    if (S_ISLNK(p.st.st_mode) && (stat(path.c_str(), &p.st) != 0 || S_ISDIR(p.st.st_mode))) {
      std::fprintf(stderr, "lhax: %s: a link to a folder (or a broken link) is not archived\n", path.c_str());
      return 2;
    }
    p.folder = S_ISDIR(p.st.st_mode);
    if (!p.folder && !S_ISREG(p.st.st_mode)) {
      std::fprintf(stderr, "lhax: %s: neither a file nor a folder\n", path.c_str());
      return 2;
    }
    plan.push_back(p);
    if (p.folder)
      if (int status = plan_folder(path, p.name + "/", names, plan); status != 0) return status;
  }
  return 0;
}

// Names as Windows compares them (ASCII letters without case, double-byte characters whole),
// so that no two members land on one file.
std::string name_key(const std::string& sjis) {
  std::string key = lha::normalise_separators(sjis);
  for (size_t i = 0, n; i < key.size(); i += n) {
    n = lha::sjis_char_length(key, i);
    if (n == 1 && key[i] >= 'a' && key[i] <= 'z') key[i] = static_cast<char>(key[i] - 'a' + 'A');
  }
  return key;
}

int create(int argc, char** argv) {
  lha::Method method = lha::Method::Lh7;
  bool keep = false;
  int i = 2;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] != 0; ++i) {
    const std::string opt = argv[i];
    if (opt == "-5")
      method = lha::Method::Lh5;
    else if (opt == "-6")
      method = lha::Method::Lh6;
    else if (opt == "-7")
      method = lha::Method::Lh7;
    else if (opt == "-k")
      keep = true;
    else
      return usage();
  }
  if (argc - i < 2) return usage();
  const std::string archive = argv[i++];

  NameConverter names;
  std::vector<Planned> plan;
  for (; i < argc; ++i) {
    std::string path = argv[i];
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    Planned p;
    p.file = path;
    if (stat(path.c_str(), &p.st) != 0) {
      std::perror(path.c_str());
      return 2;
    }
    if (S_ISDIR(p.st.st_mode)) {
      if (int status = plan_folder(path, "", names, plan); status != 0) return status;
      continue;
    }
    if (!S_ISREG(p.st.st_mode)) {
      std::fprintf(stderr, "lhax: %s: neither a file nor a folder\n", path.c_str());
      return 2;
    }
    const size_t slash = path.rfind('/');
    if (!names.convert(slash == std::string::npos ? path : path.substr(slash + 1), p.name)) {
      std::fprintf(stderr, "lhax: %s: the name has characters that Shift-JIS cannot write\n", path.c_str());
      return 1;
    }
    p.folder = false;
    plan.push_back(p);
  }
  std::set<std::string> seen;
  for (const Planned& p : plan) {
    if (!seen.insert(name_key(p.name)).second) {
      std::fprintf(stderr, "lhax: %s: a second member of the same name\n", p.file.c_str());
      return 1;
    }
  }

  // Written beside the archive's place under a name of its own, renamed when complete.
  std::string temp = archive + ".XXXXXX";
  int fd = mkstemp(&temp[0]);
  if (fd < 0) {
    std::perror(archive.c_str());
    return 2;
  }
  const mode_t mask = umask(0);  // mkstemp makes the file private; an archive is not
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  FdOutput out(fd);
  lha::ArchiveWriter writer(out, method);
  writer.set_store_when_larger(!keep);
  int status = 0;
  for (const Planned& p : plan) {
    lha::MemberInfo info;
    info.path = p.name;
    info.mtime = p.st.st_mtim.tv_sec;
    info.mtime_nsec = static_cast<uint32_t>(p.st.st_mtim.tv_nsec);
    info.dos_attributes = p.folder ? 0x10 : (p.st.st_mode & S_IWUSR) ? 0x20 : 0x21;
    lha::Error err;
    if (p.folder) {
      err = writer.add_folder(info);
    } else {
      const int in = open(p.file.c_str(), O_RDONLY);
      if (in < 0) {
        std::perror(p.file.c_str());
        status = 2;
        break;
      }
      FileSource src(in);
      err = writer.add_file(info, src);
      close(in);
    }
    if (err == lha::Error::BadHeader) {
      std::fprintf(stderr, "lhax: %s: %s\n", p.file.c_str(),
                   writer.name_problem() != lha::NameProblem::None ? lha::name_problem_text(writer.name_problem())
                                                                   : "name too long");
      status = 1;
      break;
    }
    if (err != lha::Error::None) {
      std::fprintf(stderr, "lhax: %s: %s\n", p.file.c_str(),
                   err == lha::Error::Io      ? "read error"
                   : err == lha::Error::Write ? "cannot write the archive"
                                              : lha::error_text(err));
      status = 2;
      break;
    }
  }
  if (status == 0 && plan.empty()) {
    std::fprintf(stderr, "lhax: nothing to archive\n");
    status = 1;
  }
  if (status == 0 && writer.finish() != lha::Error::None) status = 2;
  if (status == 0 && (fsync(fd) != 0 || ftruncate(fd, static_cast<off_t>(writer.size())) != 0)) status = 2;
  if (close(fd) != 0 && status == 0) status = 2;
  if (status == 0 && rename(temp.c_str(), archive.c_str()) != 0) {
    std::perror(archive.c_str());
    status = 2;
  }
  if (status != 0) unlink(temp.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "a") return create(argc, argv);
  if (argc < 3) return usage();
  std::string cmd = argv[1];
  if ((cmd == "x") != (argc == 4) || (cmd != "l" && cmd != "t" && cmd != "p" && cmd != "x")) return usage();
  int fd = open(argv[2], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[2]);
    return 2;
  }
  FileSource src(fd);
  lha::Archive archive(src);
  lha::Entry e;
  lha::NullSink null_sink;
  FdSink out(1);
  while (archive.next(e)) {
    if (cmd == "l") {
      std::printf("%s %d %10llu %10llu %04x %s%s%s\n", e.method_id, e.level,
                  static_cast<unsigned long long>(e.compressed_size), static_cast<unsigned long long>(e.original_size),
                  e.crc, e.path.c_str(), e.is_symlink() ? " -> " : "", e.link_target.c_str());
      continue;
    }
    if (e.is_symlink()) continue;
    if (cmd == "t" || cmd == "p") {
      if (e.is_directory()) continue;
      lha::Error err = archive.extract(e, cmd == "t" ? static_cast<lha::Sink&>(null_sink) : out);
      if (err != lha::Error::None) return fail(e.path, err);
      continue;
    }
    if (e.method == lha::Method::Unknown) return fail(e.path + " (" + e.method_id + ")", lha::Error::UnsupportedMethod);
    std::vector<std::string> parts;
    lha::NameProblem problem = lha::safe_components(e.path, parts);
    if (problem == lha::NameProblem::Empty && e.is_directory()) continue;  // the destination itself
    if (problem != lha::NameProblem::None) {
      std::fprintf(stderr, "lhax: %s: %s\n", e.path.c_str(), lha::name_problem_text(problem));
      return 1;
    }
    const std::string root = argv[3];
    if (!make_dirs(root, parts, e.is_directory() ? parts.size() : parts.size() - 1)) {
      std::fprintf(stderr, "lhax: cannot create folders for %s\n", e.path.c_str());
      return 2;
    }
    if (e.is_directory()) continue;
    std::string target = root;
    for (const std::string& p : parts) target += "/" + p;
    int ofd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (ofd < 0) {
      std::perror(target.c_str());
      return 2;
    }
    FdSink file(ofd);
    lha::Error err = archive.extract(e, file);
    if (close(ofd) != 0 && err == lha::Error::None) err = lha::Error::Write;
    if (err != lha::Error::None) {
      unlink(target.c_str());
      return fail(e.path, err);
    }
  }
  if (archive.error() != lha::Error::None) return fail(argv[2], archive.error());
  return 0;
}
