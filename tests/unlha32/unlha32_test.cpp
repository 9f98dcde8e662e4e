// UNLHA32.dll as the program uses it: loaded with LoadLibrary, entry points taken by ordinal,
// the command line built from the program's template. Archives come from jlha (fixture step)
// or are built byte by byte here when they must be broken.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <mbstring.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../lha/lha_writer.h"
#include "framework/handle.h"
#include "framework/work_file.h"
#include "test_support.h"
#include "unlha32_api.h"

namespace {

// "/a/b" as Wine shows it: "Z:\a\b".
std::string win_path(const std::string& unix_path) {
  std::string w = "Z:" + unix_path;
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

const std::string kFixtures = win_path(env_or("UNLHA32_FIXTURES", UNLHA32_FIXTURES_DEFAULT));

std::vector<std::string> list_folder(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  UniqueFind find(FindFirstFileA((path + "\\*").c_str(), &fd));
  if (!find) return names;
  do {
    std::string n = fd.cFileName;
    if (n != "." && n != "..") names.push_back(n);
  } while (FindNextFileA(find.get(), &fd));
  return names;
}

// A message must end within the buffer, and every lead byte in it must have its second half: a
// name's stray lead byte would otherwise swallow the next character of the message.
bool well_cut(const char* msg, size_t size) {
  size_t len = strnlen(msg, size);
  if (len >= size) return false;
  for (size_t i = 0; i < len; ++i) {
    unsigned char c = static_cast<unsigned char>(msg[i]);
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      if (i + 1 >= len) return false;
      unsigned char t = static_cast<unsigned char>(msg[++i]);
      if (t < 0x40 || t == 0x7F || t > 0xFC) return false;
    }
  }
  return true;
}

class Unlha32 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dll_.reset(LoadLibraryA(UNLHA32_DLL));
    ASSERT_TRUE(dll_) << UNLHA32_DLL;
    quiet_ = LhaEntryPoint<LhaSetQuietModeFn>(dll_.get(), kLhaSetQuietModeOrdinal);
    cursor_ = LhaEntryPoint<LhaSetWaitCursorFn>(dll_.get(), kLhaSetWaitCursorOrdinal);
    command_ = LhaEntryPoint<LhaRunCommandFn>(dll_.get(), kLhaRunCommandOrdinal);
  }

  void SetUp() override {
    ASSERT_TRUE(quiet_ && cursor_ && command_);
    ASSERT_EQ(932u, GetACP()) << "the tests need LANG=ja_JP.UTF-8";
    // The program's own calls before the first archive.
    quiet_(0);
    cursor_(1);
    // A fresh folder whose name ends in ソ (83 5C): its last byte is a backslash byte that is not a
    // separator, before every archive name and destination below it.
    folder_ = std::make_unique<TempFolder>();
    root_ = folder_->path();
    root_.pop_back();
    dest_ = root_ + "\\dest";
    ASSERT_TRUE(CreateDirectoryA(dest_.c_str(), nullptr));
  }

  // Runs ordinal 301 as the program does: a 256-byte output buffer.
  int run(const std::string& line, DWORD size = 256) {
    std::vector<char> out(size + 16, '\x7F');
    int r = command_(nullptr, line.c_str(), out.data(), size);
    if (size > 0) {
      EXPECT_TRUE(well_cut(out.data(), size)) << line;
      message_ = out.data();
    }
    EXPECT_EQ('\x7F', out[size]) << "wrote past the buffer";
    return r;
  }

  // The program's template: e -mcw%s "%s%s" "%s".
  static std::string program_line(const std::string& source_dir, const std::string& name, const std::string& dest) {
    return "e -mcwC:\\windows \"" + source_dir + name + "\" \"" + dest + "\"";
  }

  std::string make_archive(const std::string& name, const std::vector<lhatest::Member>& members) {
    std::string path = root_ + "\\" + name;
    WriteBytes(path, lhatest::archive_bytes(members));
    return path;
  }

  static UniqueModule dll_;
  static LhaSetQuietModeFn quiet_;
  static LhaSetWaitCursorFn cursor_;
  static LhaRunCommandFn command_;
  std::unique_ptr<TempFolder> folder_;
  std::string root_, dest_, message_;
};

UniqueModule Unlha32::dll_;
LhaSetQuietModeFn Unlha32::quiet_;
LhaSetWaitCursorFn Unlha32::cursor_;
LhaRunCommandFn Unlha32::command_;

const char* const kSourceFiles[] = {"readme.txt", "表示.txt", "sub\\inner.bin", "sub\\numbers.txt", "empty.txt"};

// The last component; a 0x5C byte may be the second half of a character (表 is 95 5C).
std::string base_name(const std::string& p) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(p.c_str());
  const unsigned char* sep = _mbsrchr(s, '\\');
  return sep ? std::string(reinterpret_cast<const char*>(sep + 1)) : p;
}

TEST_F(Unlha32, ProgramTemplateExtractsEveryArchiveKindWithoutFolders) {
  for (const char* archive : {"DATA1", "DATA6", "DATA7", "DATA0"}) {
    SCOPED_TRACE(archive);
    std::string dest = dest_ + "\\" + archive;
    ASSERT_TRUE(CreateDirectoryA(dest.c_str(), nullptr));
    ASSERT_EQ(0, run(program_line(kFixtures + "\\", archive, dest))) << message_;
    for (const char* f : kSourceFiles) {
      std::string expected = ReadBytes(kFixtures + "\\src\\" + f);
      EXPECT_EQ(expected, ReadBytes(dest + "\\" + base_name(f))) << f;
    }
    EXPECT_FALSE(PathExists(dest + "\\sub"));
    EXPECT_EQ(5u, list_folder(dest).size()) << "no work files left behind";
  }
}

// jlha's -lh5- stream whose block of a single code starts at the decoder's 64 KiB input boundary
// (the library's 32-bit bit buffer once refused it as broken data).
TEST_F(Unlha32, SingleCodeBlockAtTheInputBoundaryExtracts) {
  ASSERT_EQ(0, run(program_line(kFixtures + "\\", "BOUNDARY", dest_))) << message_;
  EXPECT_TRUE(ReadBytes(kFixtures + "\\boundary\\f.bin") == ReadBytes(dest_ + "\\f.bin"));
}

TEST_F(Unlha32, CommandLineVariantsOfArchiveAndDestination) {
  // Source folder and name as the program forms them, and other spellings callers use.
  SetCurrentDirectoryA(kFixtures.c_str());
  struct Case {
    const char* label;
    std::string line;
  } cases[] = {
      {"drive-relative source like A:DATA1", "e -mcwC:\\windows \"Z:DATA1\" \"" + dest_ + "\\c1\""},
      {"destination ending in a backslash", program_line(kFixtures + "\\", "DATA1", dest_ + "\\c2\\")},
      {"doubled backslash inside the destination", program_line(kFixtures + "\\", "DATA1", dest_ + "\\\\c3")},
      {"name with .lzh", program_line(kFixtures + "\\", "DATA1.lzh", dest_ + "\\c4")},
      {"unquoted, switches apart", "e -m -c " + kFixtures + "\\DATA1 " + dest_ + "\\c5"},
      {"upper-case command", "E -mcw\"C:\\windows\" " + kFixtures + "\\DATA1 " + dest_ + "\\c6"},
      {"relative archive name", "e -mc DATA1 \"" + dest_ + "\\c7\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(0, run(c.line)) << c.line << "\n" << message_;
  }
  for (const char* d : {"c1", "c2", "c3", "c4", "c5", "c6", "c7"})
    EXPECT_EQ(ReadBytes(kFixtures + "\\src\\readme.txt"), ReadBytes(dest_ + "\\" + d + "\\readme.txt")) << d;
}

TEST_F(Unlha32, XKeepsFoldersInsideTheDestination) {
  ASSERT_EQ(0, run("x -mc \"" + kFixtures + "\\DATA6\" \"" + dest_ + "\""));
  for (const char* f : kSourceFiles) EXPECT_EQ(ReadBytes(kFixtures + "\\src\\" + f), ReadBytes(dest_ + "\\" + f)) << f;
}

TEST(Unlha32WorkFiles, NamePatternIsExact) {
  for (const char* name : {"~TVR01A3.TMP", "~TVR1.TMP", "~tvrffff.tmp", "~TVR00aB.Tmp"})
    EXPECT_TRUE(IsWorkFileName(name)) << name;
  for (const char* name : {"~TVR.TMP", "~TVR12345.TMP", "~TVRG123.TMP", "~TVR1234.TXT", "~TVR1234.TMP.bak",
                           "x~TVR1234.TMP", "~TVR1234", "~TV1234.TMP", "lh1.tmp", ""})
    EXPECT_FALSE(IsWorkFileName(name)) << name;
}

// Work files a killed extraction left behind go from every folder the command writes a file into,
// and nothing else goes: not other names, not other folders.
TEST_F(Unlha32, StaleWorkFilesGoFromTheFoldersWrittenTo) {
  const std::string sub = dest_ + "\\sub", other = dest_ + "\\other";
  ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(other.c_str(), nullptr));
  const std::string stale[] = {dest_ + "\\~TVR1234.TMP", dest_ + "\\~tvr0.tmp", sub + "\\~TVRABCD.TMP"};
  const std::string kept[] = {dest_ + "\\~TVR.TXT", dest_ + "\\~TVR.TMP", dest_ + "\\~TVR12345.TMP",
                              dest_ + "\\lh1.tmp",  dest_ + "\\keep.tmp", other + "\\~TVR1234.TMP"};
  for (const std::string& f : stale) WriteBytes(f, "left by a killed run");
  for (const std::string& f : kept) WriteBytes(f, "not ours");
  ASSERT_EQ(0, run("x -mc \"" + kFixtures + "\\DATA6\" \"" + dest_ + "\"")) << message_;
  for (const std::string& f : stale) EXPECT_FALSE(PathExists(f)) << f;
  for (const std::string& f : kept) EXPECT_EQ("not ours", ReadBytes(f)) << f;
  // Nothing of the run's own is left either: the archive's three files and sub, other, the five
  // names that are not work files; in sub the archive's two files.
  EXPECT_EQ(3u + 2u + 5u, list_folder(dest_).size());
  EXPECT_EQ(2u, list_folder(sub).size());
}

TEST_F(Unlha32, ReplacesReadOnlyFileAndLeavesNormalAttributes) {
  std::string target = dest_ + "\\readme.txt";
  WriteBytes(target, "old contents");
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  ASSERT_EQ(0, run(program_line(kFixtures + "\\", "DATA1", dest_))) << message_;
  EXPECT_EQ(ReadBytes(kFixtures + "\\src\\readme.txt"), ReadBytes(target));
  EXPECT_EQ(0u, GetFileAttributesA(target.c_str()) & ~(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL));
}

TEST_F(Unlha32, DataCrcFailureReportsAndKeepsTheOldFile) {
  for (int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    lhatest::Member good{"good.txt", "fine"}, bad{"readme.txt", "new contents"};
    good.level = bad.level = level;
    bad.crc_delta = 1;
    make_archive("BROKEN.lzh", {good, bad});
    std::string target = dest_ + "\\readme.txt";
    WriteBytes(target, "old contents");
    EXPECT_NE(0, run(program_line(root_ + "\\", "BROKEN", dest_)));
    EXPECT_NE(std::string::npos, message_.find("BROKEN")) << message_;
    EXPECT_NE(std::string::npos, message_.find("readme.txt")) << message_;
    EXPECT_NE(std::string::npos, message_.find("CRC")) << message_;
    EXPECT_EQ("old contents", ReadBytes(target));
    std::vector<std::string> left = list_folder(dest_);
    EXPECT_EQ(2u, left.size()) << "only good.txt and the old readme.txt";
  }
}

// Names that would leave the destination, name a device or a stream, or whose last byte is a lead
// byte without its second half (the '\' joined after it would complete the character: the folder
// "ab<lead>" and the file "x.txt" would become one name).
TEST_F(Unlha32, RefusesUnsafeNamesBeforeWritingAnything) {
  struct Case {
    const char* verb;
    std::string name;
    int level;
  } cases[] = {
      {"x", "..\\evil.txt", 0},         {"x", "../evil.txt", 1}, {"x", "sub\\..\\..\\evil.txt", 0},
      {"x", "ok\\..\\..\\evil.txt", 2}, {"e", "CON", 0},         {"x", "sub\\NUL.txt", 1},
      {"e", "evil.txt:stream", 0},      {"x", "..", 0},          {"e", "a\\..", 0},
      {"x", "ab\x83\\x.txt", 2},        {"x", "ab\x83\\", 2},    {"e", "x.txt\x83", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lhatest::Member first{"first.txt", "written first?"}, m{c.name, "payload"};
    m.level = c.level;
    if (c.level == 2) {  // level 2 names use 0xFF between folders
      for (char& ch : m.name)
        if (ch == '\\') ch = '\xFF';
    }
    make_archive("EVIL.lzh", {first, m});
    EXPECT_NE(0, run(std::string(c.verb) + " -mcwC:\\windows \"" + root_ + "\\EVIL\" \"" + dest_ + "\""));
    EXPECT_NE(std::string::npos, message_.find("EVIL")) << message_;
    EXPECT_TRUE(list_folder(dest_).empty()) << "refused before anything was written";
    EXPECT_FALSE(PathExists(root_ + "\\evil.txt"));
  }
}

TEST_F(Unlha32, RootsAndDrivesAreKeptInsideOrFlattened) {
  struct Case {
    const char* verb;
    std::string name;
    std::string lands;
  } cases[] = {
      {"x", "\\abs\\a.txt", "abs\\a.txt"}, {"x", "C:\\win\\b.txt", "win\\b.txt"},
      {"x", "C:c.txt", "c.txt"},           {"e", "..\\..\\d.txt", "d.txt"},
      {"e", "\\x\\y\\e.txt", "e.txt"},     {"x", "sub\\表\\f.txt", "sub\\表\\f.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_archive("ROOTS.lzh", {lhatest::Member{c.name, "inside"}});
    ASSERT_EQ(0, run(std::string(c.verb) + " -mc \"" + root_ + "\\ROOTS\" \"" + dest_ + "\"")) << message_;
    EXPECT_EQ("inside", ReadBytes(dest_ + "\\" + c.lands));
  }
}

TEST_F(Unlha32, BadCommandLinesFailWithAMessage) {
  // Several of these lines have no -m: without quiet mode the library would also show its message
  // in a dialog, which nobody is here to answer.
  quiet_(1);
  const std::string arc = "\"" + kFixtures + "\\DATA1\" \"" + dest_ + "\"";
  for (const std::string& line :
       {std::string(""), std::string("   "), "a -m " + arc, "l " + arc, "e -mz " + arc, "e -m -q " + arc,
        std::string("e -m"), "e -mw " + arc, arc + " extra", "e -m " + arc + " more"}) {
    SCOPED_TRACE(line);
    EXPECT_NE(0, run(line));
    EXPECT_FALSE(message_.empty());
  }
  EXPECT_TRUE(list_folder(dest_).empty());
}

TEST_F(Unlha32, MissingOrBrokenArchivesAreNamedInTheMessage) {
  lhatest::Member m{"a.txt", "abc"};
  m.checksum_delta = 1;
  make_archive("BADSUM.lzh", {m});
  lhatest::Member l2{"a.txt", "abc"};
  l2.level = 2;
  l2.bad_header_crc = true;
  make_archive("BADHCRC.lzh", {l2});
  lhatest::Member big{"a.txt", "abc"};
  big.size_delta = 1000;  // runs past the end of the file
  make_archive("SHORT.lzh", {big});
  WriteBytes(root_ + "\\TEXT.lzh", "this is not an archive at all");
  lhatest::Member odd{"a.txt", "abc"};
  odd.method = "-lh2-";
  odd.packed = "xyz";
  make_archive("METHOD.lzh", {odd});
  // No member header at all: nothing would be installed, so no success either.
  WriteBytes(root_ + "\\ZEROS.lzh", std::string(65536, '\0'));
  WriteBytes(root_ + "\\ENDMARK.lzh", lhatest::archive_bytes({}));  // the single 0x00 byte
  WriteBytes(root_ + "\\EMPTY.lzh", "");
  const std::string not_archive = " は LHA 書庫ではありません。";
  struct Case {
    const char* name;
    int result;
    std::string says;
  } cases[] = {
      {"NOSUCH", 2, " が見つかりません。"},
      {"BADSUM", 3, "チェックサム"},
      {"BADHCRC", 3, "チェックサム"},
      {"SHORT", 3, "切れています"},
      {"TEXT", 3, not_archive},
      {"METHOD", 4, "未対応の圧縮形式 -lh2-"},
      {"ZEROS", 3, not_archive},
      {"ENDMARK", 3, not_archive},
      {"EMPTY", 3, not_archive},
  };
  for (const Case& c : cases) {
    for (const char* verb : {"e", "x"}) {
      SCOPED_TRACE(std::string(verb) + " " + c.name);
      EXPECT_EQ(c.result,
                run(std::string(verb) + " -mcwC:\\windows \"" + root_ + "\\" + c.name + "\" \"" + dest_ + "\""));
      EXPECT_NE(std::string::npos, message_.find(c.name)) << message_;
      EXPECT_NE(std::string::npos, message_.find(c.says)) << message_;
      EXPECT_TRUE(list_folder(dest_).empty());
    }
  }
}

TEST_F(Unlha32, MessagesAreCutWithoutSplittingACharacter) {
  // A Japanese archive name makes a message of double-byte characters throughout.
  const std::string line = program_line(root_ + "\\", "表示ソフト能力", dest_);
  for (DWORD size = 1; size < 120; ++size) {
    SCOPED_TRACE(size);
    EXPECT_NE(0, run(line, size));
    EXPECT_LT(message_.size(), size);
  }
  // Whole, the message names the archive (the folder before it is as long as the build tree's path).
  EXPECT_NE(0, run(line, 4096));
  EXPECT_NE(std::string::npos, message_.find("表示ソフト能力")) << message_;
  char untouched[4] = "abc";
  EXPECT_NE(0, command_(nullptr, line.c_str(), untouched, 0));
  EXPECT_STREQ("abc", untouched);
  EXPECT_NE(0, command_(nullptr, line.c_str(), nullptr, 0));
}

TEST_F(Unlha32, TimeStampsComeFromTheArchiveAndNewerFilesStayWithoutC) {
  lhatest::Member m{"stamp.txt", "from archive"};
  m.level = 2;
  m.unix_time = 1600000000;  // 2020-09-13 12:26:40 UTC
  make_archive("STAMP.lzh", {m});
  ASSERT_EQ(0, run("e -m \"" + root_ + "\\STAMP\" \"" + dest_ + "\"")) << message_;
  const std::string target = dest_ + "\\stamp.txt";
  WIN32_FILE_ATTRIBUTE_DATA a;
  ASSERT_TRUE(GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &a));
  ULARGE_INTEGER t;
  t.LowPart = a.ftLastWriteTime.dwLowDateTime;
  t.HighPart = a.ftLastWriteTime.dwHighDateTime;
  EXPECT_EQ(1600000000ull * 10000000ull + 116444736000000000ull, t.QuadPart);

  // A newer file of the same name: kept without -c, replaced with -c.
  WriteBytes(target, "newer local edit");
  EXPECT_EQ(0, run("e -m \"" + root_ + "\\STAMP\" \"" + dest_ + "\""));
  EXPECT_EQ("newer local edit", ReadBytes(target));
  EXPECT_EQ(0, run("e -mc \"" + root_ + "\\STAMP\" \"" + dest_ + "\""));
  EXPECT_EQ("from archive", ReadBytes(target));
}

TEST_F(Unlha32, ModeSettersReturnThePreviousMode) {
  EXPECT_EQ(0, quiet_(1));
  EXPECT_EQ(1, quiet_(0));
  EXPECT_EQ(1, cursor_(0));
  EXPECT_EQ(0, cursor_(5));
  EXPECT_EQ(1, cursor_(1));
  // Quiet mode stands in for -m: a failing command without -m shows no dialog.
  quiet_(1);
  EXPECT_NE(0, run("e \"" + root_ + "\\NOSUCH\" \"" + dest_ + "\""));
}

}  // namespace

namespace {

// What a second thread saw of the progress window while the command ran in the test's thread.
struct ProgressSeen {
  HWND window = nullptr;
  bool visible = false, owner_disabled = true, never_foreground = true, always_answered = true;
  HWND owner = nullptr;
  RECT rect = {};
  std::string caption, texts;
  bool has_bar = false;
  int bar_position = 0;
};

BOOL CALLBACK take_progress_window(HWND w, LPARAM found) {
  char cls[64] = {};
  GetClassNameA(w, cls, sizeof cls);
  if (strcmp(cls, "UNLHA32Progress") != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = w;
  return FALSE;
}

HWND find_progress_window(DWORD thread) {
  HWND found = nullptr;
  EnumThreadWindows(thread, take_progress_window, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Sent across threads with a timeout: a window whose thread stops taking messages for two
// seconds counts as not answering (Windows calls it "not responding" after five).
bool ask(HWND w, UINT message, WPARAM wp, LPARAM lp, DWORD_PTR& result) {
  return SendMessageTimeoutA(w, message, wp, lp, SMTO_NORMAL, 2000, &result) != 0;
}

// Each question waits for the window's thread to take messages: the texts are read once, then
// only the bar, so that its position is sampled often.
void look_at(HWND w, HWND owner, ProgressSeen& seen) {
  seen.window = w;
  const bool visible = IsWindowVisible(w);
  seen.visible = seen.visible || visible;
  seen.owner = GetWindow(w, GW_OWNER);
  GetWindowRect(w, &seen.rect);
  if (owner && visible) seen.owner_disabled = seen.owner_disabled && !IsWindowEnabled(owner);
  if (GetForegroundWindow() == w) seen.never_foreground = false;
  const bool read_texts = seen.caption.empty();
  DWORD_PTR answer = 0;
  if (read_texts) {
    char caption[256] = {};
    if (ask(w, WM_GETTEXT, sizeof caption, reinterpret_cast<LPARAM>(caption), answer)) seen.caption = caption;
  }
  for (HWND child = GetWindow(w, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[64] = {}, text[512] = {};
    GetClassNameA(child, cls, sizeof cls);
    bool answered = true;
    if (_stricmp(cls, "msctls_progress32") == 0) {
      seen.has_bar = true;
      answered = ask(child, PBM_GETPOS, 0, 0, answer);
      if (answered && static_cast<int>(answer) > seen.bar_position) seen.bar_position = static_cast<int>(answer);
    } else if (read_texts) {
      answered = ask(child, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), answer);
      if (answered) seen.texts += std::string(text) + "\n";
    }
    // Unanswered only counts while the window is still there (it may go while being asked).
    if (!answered && IsWindow(child)) seen.always_answered = false;
  }
}

LRESULT CALLBACK owner_proc(HWND w, UINT message, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, message, wp, lp); }

}  // namespace

// Without quiet mode and -n, a long extraction shows a progress window: owned by the caller's
// window (centred on it, the owner disabled meanwhile) or, when the handle is no window, by none
// (centred on the screen); named after the archive, with a bar that moves, answering messages
// all along, never taking activation, and gone with the owner enabled again when the call returns.
// Quiet mode and -n show none.
TEST_F(Unlha32, ProgressWindowWhileALargeArchiveIsExtracted) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = owner_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = "Unlha32TestOwner";
  RegisterClassA(&wc);
  const std::string archive = "大容量データ";
  struct Case {
    const char* label;
    bool real_owner;
    bool quiet_mode;
    const char* switches;
    bool window_expected;
  } cases[] = {
      {"owned by the caller's window", true, false, "-c", true},
      {"a handle that is no window: no owner", false, false, "-c", true},
      {"quiet mode", true, true, "-c", false},
      {"-m keeps only message boxes away", true, false, "-mc", true},
      {"-n", true, false, "-nc", false},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string dest = dest_ + "\\" + std::to_string(row++);
    HWND owner = CreateWindowExA(0, wc.lpszClassName, "caller", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 40, 640, 480,
                                 nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(owner);
    HWND given = c.real_owner ? owner : reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFF0));
    quiet_(c.quiet_mode ? 1 : 0);
    ProgressSeen seen;
    std::atomic<bool> done{false};
    const DWORD thread = GetCurrentThreadId();
    std::thread watcher([&] {
      while (!done) {
        if (HWND w = find_progress_window(thread)) look_at(w, c.real_owner ? owner : nullptr, seen);
        Sleep(5);
      }
    });
    char out[256] = {};
    const std::string line =
        std::string("e ") + c.switches + " \"" + kFixtures + "\\" + archive + "\" \"" + dest + "\"";
    const int result = command_(given, line.c_str(), out, sizeof out);
    const bool gone = !seen.window || !IsWindow(seen.window);
    done = true;
    watcher.join();
    EXPECT_EQ(0, result) << out;
    EXPECT_EQ(ReadBytes(kFixtures + "\\big\\乱数.bin"), ReadBytes(dest + "\\乱数.bin"));
    EXPECT_TRUE(gone) << "destroyed before the call returned";
    EXPECT_TRUE(IsWindowEnabled(owner));
    if (!c.window_expected) {
      EXPECT_EQ(nullptr, seen.window);
    } else {
      ASSERT_NE(nullptr, seen.window);
      EXPECT_TRUE(seen.visible);
      EXPECT_EQ(c.real_owner ? owner : nullptr, seen.owner);
      RECT around;
      if (c.real_owner)
        GetWindowRect(owner, &around);
      else
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &around, 0);
      EXPECT_NEAR((around.left + around.right) / 2, (seen.rect.left + seen.rect.right) / 2, 2);
      EXPECT_NEAR((around.top + around.bottom) / 2, (seen.rect.top + seen.rect.bottom) / 2, 2);
      if (c.real_owner) EXPECT_TRUE(seen.owner_disabled);
      EXPECT_TRUE(seen.never_foreground);
      EXPECT_TRUE(seen.always_answered);
      EXPECT_FALSE(seen.caption.empty());
      EXPECT_NE(std::string::npos, seen.texts.find(archive + ".lzh")) << seen.texts;
      EXPECT_TRUE(seen.has_bar);
      EXPECT_GT(seen.bar_position, 0);
    }
    DestroyWindow(owner);
  }
}
