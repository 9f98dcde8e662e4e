// lhax: command-line front end of the archive core, for tests and benchmarks.
//   lhax l ARCHIVE        list members
//   lhax t ARCHIVE        decode every member and check its CRC
//   lhax p ARCHIVE        decode every file member to standard output
//   lhax x ARCHIVE DIR    extract below DIR (folders kept, unsafe names refused)
// Exit status: 0 success, 1 archive or data error, 2 usage or file system error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lha/archive.h"
#include "lha/names.h"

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
  std::fprintf(stderr, "usage: lhax l|t|p ARCHIVE | lhax x ARCHIVE DIR\n");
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

}  // namespace

int main(int argc, char** argv) {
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
