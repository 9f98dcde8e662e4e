// Benchmark of the material master conversions against CopyFileA, in the same run, on the same
// files: a generated master set (MasterDir + "1\" and "21\", files "zai???-3.mst") of a given
// size. Each round restores the original masters, then times
//   copy:  CopyFileA of every master onto its copy from the round before (content replaced, as
//          the conversion replaces the master's),
//   new:   CopyFileA of every master to a name that does not exist yet (for reference),
//   repl:  CopyFileA of every master to "temp.mst" beside it, FlushFileBuffers of that and
//          MoveFileExA of it over the master: the conversion's file work without its line work
//          (for reference),
//   sizes: ConvertMaterialSizes over the settings file,
//   types: ConvertMaterialTypes over the settings file,
// then restores the masters again and times both conversions once more with a progress callback
// that does what the program's status window does (sizes+p, types+p; every other round the
// conversions with the callback go first), and prints the times, the ratios conversion / copy and
// the ratios with / without the callback. Between the timed steps every file just
// written is flushed to disk (not timed), so that no step pays for the write-back of another.
// The best round of each step counts (what the step costs when nothing else gets in its way, as in
// bench/lha); the medians are printed beside them.
//
// usage: master_bench WORKFOLDER [MEGABYTES] [ROUNDS]      (WORKFOLDER ends in a backslash)
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../bench_clock.h"

#include "framework/handle.h"
#include "master/master.h"

namespace {

uint32_t seed = 20240601;
uint32_t Next()
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// One master file of about `bytes` bytes: records of the real layout (CR LF lines), a third of
// them selected for the size rule (186 bytes), type letters A, B, C or Z at offset 13, Shift-JIS
// names in the payload.
std::string MakeMaster(size_t bytes, size_t& lines)
{
    static const char* const kNames[] = {"表示能力", "ソフト", "配管", "継手", "ダクト", "鋼管"};
    std::string out;
    out.reserve(bytes + 256);
    while (out.size() < bytes) {
        uint32_t r = Next();
        std::string line;
        size_t length;
        if (r % 3 == 0) {
            line = r % 2 ? "400400000107" : "400400000111";
            length = 186;
        } else {
            char head[16];
            snprintf(head, sizeof head, "4%05u000%03u", r % 100000, (r >> 4) % 1000);
            line = head;
            length = 120 + (r >> 7) % 80;
        }
        line += ' ';
        line += "ABCZ"[(r >> 11) % 4];
        char num[32];
        snprintf(num, sizeof num, "%08u ", Next());
        line += num;
        while (line.size() + 8 < length) {
            line += kNames[Next() % 6];
            line += ' ';
        }
        line.resize(length, ' ');
        out += line;
        out += "\r\n";
        ++lines;
    }
    return out;
}

bool WriteWhole(const std::string& path, const std::string& bytes)
{
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    return file.close() && ok;
}

double Now() { return SecondsNow(); }

double Best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

unsigned long long FolderBytes(const std::string& folder)
{
    unsigned long long total = 0;
    WIN32_FIND_DATAA fd;
    UniqueFind search(FindFirstFileA((folder + "*").c_str(), &fd));
    if (!search)
        return 0;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            total += (static_cast<unsigned long long>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    } while (FindNextFileA(search.get(), &fd));
    return total;
}

// Flushes the files to disk (FlushFileBuffers), so that their write-back is not left to the next
// timed step.
bool Flush(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
        if (!file || !FlushFileBuffers(file.get()))
            return false;
    }
    return true;
}

std::vector<std::string> Prefixed(const std::string& folder, const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    for (const std::string& n : names)
        out.push_back(folder + n);
    return out;
}

bool CopyAll(const std::vector<std::string>& from, const std::vector<std::string>& to)
{
    for (size_t i = 0; i < from.size(); ++i) {
        if (!CopyFileA(from[i].c_str(), to[i].c_str(), FALSE)) {
            fprintf(stderr, "CopyFileA %s -> %s failed: %lu\n", from[i].c_str(), to[i].c_str(), GetLastError());
            return false;
        }
    }
    return true;
}

// The conversion's file work without its line work: each master copied to "temp.mst" beside it,
// which is flushed to disk and then replaces the master.
bool CopyAndReplace(const std::vector<std::string>& masters)
{
    for (const std::string& master : masters) {
        const std::string work = master.substr(0, master.rfind('\\') + 1) + "temp.mst";
        if (!CopyFileA(master.c_str(), work.c_str(), FALSE) || !Flush({work}) ||
            !MoveFileExA(work.c_str(), master.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            fprintf(stderr, "copy and replace of %s failed: %lu\n", master.c_str(), GetLastError());
            return false;
        }
    }
    return true;
}

// A hidden status window as the program shows during the conversions: a line of text and a bar
// over the master files. Update() formats the text, moves the bar and lets the window process its
// messages, at most every 100 ms (the first and the last call always).
class StatusWindow {
public:
    StatusWindow()
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        frame_ =
            CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_CAPTION, 0, 0, 420, 90, nullptr, nullptr, nullptr, nullptr);
        text_ =
            CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 400, 20, frame_, nullptr, nullptr, nullptr);
        bar_ = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 10, 40, 400, 18, frame_, nullptr, nullptr,
                               nullptr);
    }
    ~StatusWindow() { DestroyWindow(frame_); }
    StatusWindow(const StatusWindow&) = delete;
    StatusWindow& operator=(const StatusWindow&) = delete;
    bool ok() const { return frame_ && text_ && bar_; }
    int calls() const { return calls_; }
    int updates() const { return updates_; }
    double seconds() const { return seconds_; }   // spent in Update, all calls together

    void Update(int done, int total)
    {
        const double start = Now();
        ++calls_;
        Show(done, total);
        seconds_ += Now() - start;
    }

private:
    void Show(int done, int total)
    {
        const DWORD now = GetTickCount();
        if (done != 0 && done != total && now - last_ < 100)
            return;
        last_ = now;
        ++updates_;
        char text[96];
        snprintf(text, sizeof text, "材料マスタを変換しています（%d / %d）", done, total);
        SetWindowTextA(text_, text);
        SendMessageA(bar_, PBM_SETRANGE32, 0, total);
        SendMessageA(bar_, PBM_SETPOS, done, 0);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    HWND frame_ = nullptr, text_ = nullptr, bar_ = nullptr;
    DWORD last_ = 0;
    int calls_ = 0, updates_ = 0;
    double seconds_ = 0;
};

// Runs step, stores its wall time in seconds; its result.
template <class Step>
bool Timed(Step step, double& seconds)
{
    const double start = Now();
    const bool ok = step();
    seconds = Now() - start;
    return ok;
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: master_bench WORKFOLDER [MEGABYTES] [ROUNDS]\n");
        return 2;
    }
    std::string work = argv[1];
    if (work.back() != '\\')
        work += '\\';
    const double megabytes = argc > 2 ? atof(argv[2]) : 120;
    const int rounds = argc > 3 ? atoi(argv[3]) : 7;
    const size_t fileBytes = 800 * 1024;   // masters of about 800 KB each
    const int files = static_cast<int>(megabytes * 1024 * 1024 / fileBytes) + 1;

    const std::string masterDir = work + "MASTER\\";
    const char* const subfolders[] = {"1\\", "21\\"};
    const char* const sets[] = {"MASTER\\", "PRISTINE\\", "COPY\\", "NEW\\"};
    CreateDirectoryA(work.c_str(), nullptr);
    for (const char* set : sets) {
        CreateDirectoryA((work + set).c_str(), nullptr);
        for (const char* sub : subfolders)
            CreateDirectoryA((work + set + sub).c_str(), nullptr);
    }
    const std::string settings = work + "corvik1.ini";
    if (!WritePrivateProfileStringA("DIR", "MASTER", masterDir.c_str(), settings.c_str())) {
        fprintf(stderr, "cannot write %s\n", settings.c_str());
        return 1;
    }

    // The master set: half the files in "1\", half in "21\".
    std::vector<std::string> names;   // relative to a set's folder: "1\zai000-3.mst", ...
    size_t lines = 0;
    unsigned long long total = 0;
    for (int i = 0; i < files; ++i) {
        char name[32];
        snprintf(name, sizeof name, "%szai%03d-3.mst", subfolders[i % 2], i / 2);
        std::string content = MakeMaster(fileBytes, lines);
        total += content.size();
        if (!WriteWhole(work + "PRISTINE\\" + name, content)) {
            fprintf(stderr, "cannot write %sPRISTINE\\%s\n", work.c_str(), name);
            return 1;
        }
        names.push_back(name);
    }
    const std::vector<std::string> pristine = Prefixed(work + "PRISTINE\\", names);
    const std::vector<std::string> masters = Prefixed(masterDir, names);
    const std::vector<std::string> copies = Prefixed(work + "COPY\\", names);
    const std::vector<std::string> fresh = Prefixed(work + "NEW\\", names);
    printf("master set: %d files, %.1f MB, %lu lines, in %s1\\ and 21\\\n", files, total / 1048576.0,
           static_cast<unsigned long>(lines), masterDir.c_str());
    if (!CopyAll(pristine, copies) || !Flush(pristine) || !Flush(copies))
        return 1;

    StatusWindow status;
    if (!status.ok()) {
        fprintf(stderr, "cannot make the status window\n");
        return 1;
    }
    const MasterProgress progress = [&](int done, int total) { status.Update(done, total); };

    std::vector<double> copy, fresher, replace, sizes, types, sizesP, typesP;
    printf("%5s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n", "round", "copy s", "new s", "repl s", "sizes s", "types s",
           "sizes+p", "types+p", "sizes/c", "types/c");
    for (int round = 1; round <= rounds; ++round) {
        // Not timed: the original masters back, no file of the new copies left, all on disk.
        auto restore = [&] { return CopyAll(pristine, masters) && Flush(masters); };
        if (!restore())
            return 1;
        for (const std::string& f : fresh)
            DeleteFileA(f.c_str());

        double tCopy = 0, tNew = 0, tRepl = 0, tSizes = 0, tTypes = 0, tSizesP = 0, tTypesP = 0;
        int sizesResult = 0, typesResult = 0;
        // Both conversions, one after the other on the original masters, as the update runs them.
        auto conversions = [&](const MasterProgress& report, double& tS, double& tT) {
            return restore() &&
                Timed([&] { return (sizesResult = ConvertMaterialSizes(settings, report)) == 1; }, tS) &&
                Flush(masters) &&
                Timed([&] { return (typesResult = ConvertMaterialTypes(settings, report)) == 1; }, tT) &&
                Flush(masters);
        };
        const bool progressFirst = round % 2 == 0;
        const bool ok = Timed([&] { return CopyAll(masters, copies); }, tCopy) && Flush(copies) &&
            Timed([&] { return CopyAll(masters, fresh); }, tNew) && Flush(fresh) &&
            Timed([&] { return CopyAndReplace(masters); }, tRepl) && Flush(masters) &&
            (progressFirst ? conversions(progress, tSizesP, tTypesP) && conversions(nullptr, tSizes, tTypes)
                           : conversions(nullptr, tSizes, tTypes) && conversions(progress, tSizesP, tTypesP));
        if (!ok) {
            fprintf(stderr, "round %d failed (conversions: sizes %d, types %d)\n", round, sizesResult, typesResult);
            return 1;
        }
        copy.push_back(tCopy);
        fresher.push_back(tNew);
        replace.push_back(tRepl);
        sizes.push_back(tSizes);
        types.push_back(tTypes);
        sizesP.push_back(tSizesP);
        typesP.push_back(tTypesP);
        printf("%5d %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %7.2fx %7.2fx\n", round, tCopy, tNew, tRepl, tSizes,
               tTypes, tSizesP, tTypesP, tSizes / tCopy, tTypes / tCopy);
    }
    unsigned long long after = FolderBytes(masterDir + "1\\") + FolderBytes(masterDir + "21\\");
    printf("converted set: %.1f MB (%.0f bytes fewer: one per selected record)\n", after / 1048576.0,
           static_cast<double>(total - after));
    const double mb = total / 1048576.0;
    const double c = Best(copy), n = Best(fresher), r = Best(replace), s = Best(sizes), t = Best(types);
    printf("best:   copy %.3f s (%.0f MB/s), new %.3f s, repl %.3f s, sizes %.3f s (%.0f MB/s), "
           "types %.3f s (%.0f MB/s)\n",
           c, mb / c, n, r, s, mb / s, t, mb / t);
    printf("median: copy %.3f s, new %.3f s, repl %.3f s, sizes %.3f s, types %.3f s\n", Median(copy), Median(fresher),
           Median(replace), Median(sizes), Median(types));
    printf("ratio to copy (onto the copies):      sizes %.2fx, types %.2fx   (medians %.2fx, %.2fx)\n", s / c, t / c,
           Median(sizes) / Median(copy), Median(types) / Median(copy));
    printf("ratio to copy to new names:           sizes %.2fx, types %.2fx   (medians %.2fx, %.2fx)\n", s / n, t / n,
           Median(sizes) / Median(fresher), Median(types) / Median(fresher));
    printf("ratio to copy to temp.mst + replace:  sizes %.2fx, types %.2fx   (medians %.2fx, %.2fx)\n", s / r, t / r,
           Median(sizes) / Median(replace), Median(types) / Median(replace));
    printf("goal: each conversion within 1.50x of the copy (best rounds): %s\n",
           s / c <= 1.5 && t / c <= 1.5 ? "met" : "NOT met");
    const double sp = Best(sizesP), tp = Best(typesP);
    printf("with progress / without:              sizes %.3fx, types %.3fx   (medians %.3fx, %.3fx)\n", sp / s, tp / t,
           Median(sizesP) / Median(sizes), Median(typesP) / Median(types));
    double withProgress = 0;
    for (size_t i = 0; i < sizesP.size(); ++i)
        withProgress += sizesP[i] + typesP[i];
    printf("in the callback: %d calls, %d window updates, %.1f ms in all (%.3f%% of the conversions "
           "with progress)\n",
           status.calls(), status.updates(), status.seconds() * 1000, 100 * status.seconds() / withProgress);
    printf("goal: progress costs each conversion at most 5%% (best rounds): %s\n",
           sp / s <= 1.05 && tp / t <= 1.05 ? "met" : "NOT met");
    return 0;
}
