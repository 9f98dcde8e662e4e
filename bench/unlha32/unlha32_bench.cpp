// Times UNLHA32.dll on one archive the way the update run calls it (ordinals 6, 8, then 301),
// inside the process around the 301 call, with and without the progress window; then the same
// archive in phases, on the library's own file source and sink: decoding alone, decoding and
// writing, and with the flush and the replacing rename added. Best of REPEAT for each.
// usage: unlha32_bench DLL ARCHIVE_WITHOUT_LZH DEST_FOLDER WINDOWS_FOLDER REPEAT
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "file_io.h"
#include "framework/handle.h"
#include "../bench_clock.h"
#include "lha/archive.h"
#include "unlha32_api.h"

namespace {

double seconds_now() { return SecondsNow(); }

void empty_folder(const std::string& folder) {
  WIN32_FIND_DATAA found;
  UniqueFind find(FindFirstFileA((folder + "\\*").c_str(), &found));
  if (!find) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + "\\" + found.cFileName).c_str());
  } while (FindNextFileA(find.get(), &found));
}

// The best time of `repeat` runs of `work` (which returns its own time, or a negative on failure),
// each into an emptied destination.
double best_of(int repeat, const std::string& dest, const std::function<double()>& work) {
  double best = 1e9;
  for (int i = 0; i < repeat; ++i) {
    empty_folder(dest);
    const double t = work();
    if (t < 0) return -1;
    if (t < best) best = t;
  }
  return best;
}

enum class Phase { Decode, Write, Flush, Rename };

// Every file of the archive through the library's source and sink, up to `phase`.
double run_phases(const std::string& archive, const std::string& dest, Phase phase) {
  const double start = seconds_now();
  UniqueFile file(CreateFileA(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER size;
  if (!file || !GetFileSizeEx(file.get(), &size)) return -1;
  HandleSource source(file.get(), static_cast<uint64_t>(size.QuadPart));
  lha::Archive reader(source);
  lha::Entry entry;
  while (reader.next(entry)) {
    if (entry.is_directory()) continue;
    if (phase == Phase::Decode) {
      lha::NullSink sink;
      if (reader.extract(entry, sink) != lha::Error::None) return -1;
      continue;
    }
    const std::string target = dest + "\\" + entry.path;
    const std::string written = phase == Phase::Rename ? dest + "\\~TVR0000.TMP" : target;
    UniqueFile out(
        CreateFileA(written.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) return -1;
    unlha::HandleSink sink(out.get(), nullptr);
    if (reader.extract(entry, sink) != lha::Error::None) return -1;
    if (phase >= Phase::Flush && !FlushFileBuffers(out.get())) return -1;
    if (!out.close()) return -1;
    if (phase == Phase::Rename &&
        !MoveFileExA(written.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return -1;
  }
  if (reader.error() != lha::Error::None) return -1;
  return seconds_now() - start;
}

LRESULT CALLBACK owner_proc(HWND w, UINT message, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, message, wp, lp); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: unlha32_bench DLL ARCHIVE_WITHOUT_LZH DEST_FOLDER WINDOWS_FOLDER REPEAT\n");
    return 2;
  }
  const std::string dll_path = argv[1], archive = argv[2], dest = argv[3], windows = argv[4];
  const int repeat = atoi(argv[5]);
  UniqueModule dll(LoadLibraryA(dll_path.c_str()));
  auto quiet = LhaEntryPoint<LhaSetQuietModeFn>(dll.get(), kLhaSetQuietModeOrdinal);
  auto cursor = LhaEntryPoint<LhaSetWaitCursorFn>(dll.get(), kLhaSetWaitCursorOrdinal);
  auto command = LhaEntryPoint<LhaRunCommandFn>(dll.get(), kLhaRunCommandOrdinal);
  if (!quiet || !cursor || !command) {
    fprintf(stderr, "cannot load %s\n", dll_path.c_str());
    return 1;
  }
  CreateDirectoryA(dest.c_str(), nullptr);

  WNDCLASSA wc = {};
  wc.lpfnWndProc = owner_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = "Unlha32BenchOwner";
  RegisterClassA(&wc);
  HWND owner = CreateWindowExA(0, wc.lpszClassName, "更新", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 800, 600,
                               nullptr, nullptr, wc.hInstance, nullptr);

  // The update run's calls; its command line carries -m, so the window needs the same line without it.
  quiet(0);
  cursor(1);
  const std::string operands = " \"" + archive + "\" \"" + dest + "\\\"";
  const std::string program_line = "e -mcw" + windows + operands;
  const std::string window_line = "e -cw" + windows + operands;
  auto time_command = [&](const std::string& line, HWND window) {
    return [&, line, window]() -> double {
      char out[256] = {};
      const double start = seconds_now();
      const int result = command(window, line.c_str(), out, sizeof out);
      const double t = seconds_now() - start;
      if (result != 0) fprintf(stderr, "301 returned %d: %s\n", result, out);
      return result == 0 ? t : -1;
    };
  };
  const double with_window = best_of(repeat, dest, time_command(window_line, owner));
  const double without_window = best_of(repeat, dest, time_command(program_line, owner));
  printf("dll-window %.3f\n", with_window);
  printf("dll-quiet %.3f\n", without_window);

  const std::string file = archive + ".lzh";
  const struct {
    const char* name;
    Phase phase;
  } phases[] = {{"decode", Phase::Decode},
                {"decode+write", Phase::Write},
                {"decode+write+flush", Phase::Flush},
                {"decode+write+flush+rename", Phase::Rename}};
  for (const auto& p : phases)
    printf("%s %.3f\n", p.name, best_of(repeat, dest, [&] { return run_phases(file, dest, p.phase); }));
  empty_folder(dest);
  RemoveDirectoryA(dest.c_str());
  DestroyWindow(owner);
  return with_window < 0 || without_window < 0 ? 1 : 0;
}
