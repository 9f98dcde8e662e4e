/*
 * Tests UpdateLog: where its file lives (the temporary folder until UseFolder names a system
 * folder), how each line is stamped and kept on one line, how runs beyond the size limit are
 * dropped oldest first, and what happens when a log cannot be replaced or written. Each test gives
 * the log fresh TempFolder folders, drives it through BeginRun, Event and UseFolder, then reads
 * the file back with ReadBytes. The helpers split those bytes into lines and stamp-less texts,
 * build old runs, and list leftover work files.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/handle.h"
#include "test_support.h"
#include "update/update_log.h"

namespace {

// Texts and the stamp check both cut lines at this width, so a stamp of any other length breaks
// every text comparison.
const size_t kStamp = 20;   // "YYYY-MM-DD HH:MM:SS "

std::string Now()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    char s[32];
    // Zero-padded fields make later times compare greater as strings, which lets a test bracket a
    // stamp between two Now() values.
    snprintf(s, sizeof s, "%04u-%02u-%02u %02u:%02u:%02u ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return s;
}

// The lines of a log, each with its CR LF; a last piece without one is a line too.
std::vector<std::string> Lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find("\r\n", start);
        // The two bytes of CR LF stay with their line; for "a\r\nb" the pieces are "a\r\n" and
        // "b".
        end = end == std::string::npos ? bytes.size() : end + 2;
        lines.push_back(bytes.substr(start, end - start));
        start = end;
    }
    return lines;
}

// The event texts of a log: each line without its stamp and line end.
std::vector<std::string> Texts(const std::string& bytes)
{
    std::vector<std::string> texts;
    for (const std::string& line : Lines(bytes))
        texts.push_back(line.size() >= kStamp + 2 ? line.substr(kStamp, line.size() - kStamp - 2) : "<short>" + line);
    return texts;
}

// The text of a run's first line: the run marker, a space, then the name passed to BeginRun.
std::string StartText(const std::string& text) { return std::string(UpdateLog::kRunMarker) + " " + text; }

// A run as an earlier program run wrote it: its start line and events up to about `size` bytes.
std::string OldRun(const std::string& name, size_t size)
{
    std::string run = "2020-01-02 03:04:05 " + StartText(name) + "\r\n";
    // The loop stops at the first line that reaches `size`, so a run is slightly larger than
    // asked: OldRun("run1", 1000) is just over 1000 bytes.
    for (int i = 0; run.size() < size; ++i)
        run += "2020-01-02 03:04:06 " + name + " の作業 " + std::to_string(i) + "\r\n";
    return run;
}

std::vector<std::string> WorkFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    // Trimming works through ~TVR*.TMP files, and the trimming tests expect none of them left
    // behind.
    UniqueFind find(FindFirstFileA((folder + "~TVR*.TMP").c_str(), &fd));
    if (find) {
        do
            names.push_back(fd.cFileName);
        while (FindNextFileA(find.get(), &fd));
    }
    return names;
}

// The system folder without its final backslash: it then ends in ソ, whose trail byte is 0x5C.
std::string WithoutBackslash(const std::string& folder) { return folder.substr(0, folder.size() - 1); }

TEST(UpdateLogTest, GoesToTheTemporaryFolderUntilTheSystemFolderIsKnown)
{
    TempFolder temp, system;
    UpdateLog log(1 << 20, temp.path());
    log.BeginRun("9.0S");
    log.Event("読み込み");
    EXPECT_EQ(temp / "TOVRIN.LOG", log.Path());
    EXPECT_EQ((std::vector<std::string>{StartText("9.0S"), "読み込み"}), Texts(ReadBytes(temp / "TOVRIN.LOG")));

    // Switching copies the run so far into the system log, so its first two texts repeat those of
    // the temporary log.
    log.UseFolder(WithoutBackslash(system.path()));
    log.Event("展開");
    EXPECT_EQ(system / "TOVRIN.LOG", log.Path());
    // The system's log holds the whole run, the temporary one what came before the switch.
    EXPECT_EQ((std::vector<std::string>{StartText("9.0S"), "読み込み", "展開"}),
              Texts(ReadBytes(system / "TOVRIN.LOG")));
    EXPECT_EQ((std::vector<std::string>{StartText("9.0S"), "読み込み"}), Texts(ReadBytes(temp / "TOVRIN.LOG")));

    // The next run appends to both logs in the same way.
    log.BeginRun("9.1S");
    // Here BeginRun comes before the switch, so the temporary log gets only the start line; later
    // events go to the system log alone.
    log.UseFolder(system.path());
    log.Event("終了");
    EXPECT_EQ((std::vector<std::string>{StartText("9.0S"), "読み込み", "展開", StartText("9.1S"), "終了"}),
              Texts(ReadBytes(system / "TOVRIN.LOG")));
    EXPECT_EQ((std::vector<std::string>{StartText("9.0S"), "読み込み", StartText("9.1S")}),
              Texts(ReadBytes(temp / "TOVRIN.LOG")));
}

TEST(UpdateLogTest, SystemFolderThatIsTheTemporaryFolderGetsTheRunOnce)
{
    TempFolder temp;
    UpdateLog log(1 << 20, temp.path());
    log.BeginRun("x");
    // Naming the folder the log is already in must not write the run a second time.
    log.UseFolder(temp.path());
    log.Event("y");
    EXPECT_EQ((std::vector<std::string>{StartText("x"), "y"}), Texts(ReadBytes(temp / "TOVRIN.LOG")));
}

TEST(UpdateLogTest, WithoutAFolderGivenTheLogIsInTheUsersTemporaryFolder)
{
    char buf[MAX_PATH + 1] = {};
    GetTempPathA(sizeof buf, buf);
    // GetTempPathA's result ends in a backslash, so the file name is appended directly.
    EXPECT_EQ(std::string(buf) + "TOVRIN.LOG", UpdateLog().Path());
}

TEST(UpdateLogTest, EveryLineIsStampedWithTheLocalTimeAndEndsInCrLf)
{
    TempFolder temp;
    UpdateLog log(1 << 20, temp.path());
    // The seconds can tick during the run, so stamps are checked against a range rather than for
    // equality.
    const std::string before = Now();
    log.BeginRun("a");
    log.Event("表示能力");
    // An empty event still makes a full line, a stamp and CR LF (22 bytes), so the log holds three
    // lines.
    log.Event("");
    const std::string after = Now();

    const std::string bytes = ReadBytes(temp / "TOVRIN.LOG");
    const std::vector<std::string> lines = Lines(bytes);
    ASSERT_EQ(3u, lines.size()) << bytes;
    for (const std::string& line : lines) {
        ASSERT_GE(line.size(), kStamp + 2);
        const std::string stamp = line.substr(0, kStamp);
        for (size_t i = 0; i < kStamp; ++i) {
            // In the template each '0' stands for any digit; every other character must match
            // exactly.
            const char expected = std::string("0000-00-00 00:00:00 ")[i];
            if (expected == '0')
                EXPECT_TRUE(stamp[i] >= '0' && stamp[i] <= '9') << stamp;
            else
                EXPECT_EQ(expected, stamp[i]) << stamp;
        }
        EXPECT_LE(before, stamp);
        EXPECT_GE(after, stamp);
        EXPECT_EQ("\r\n", line.substr(line.size() - 2));
        // No other line break inside the line.
        EXPECT_EQ(std::string::npos, line.substr(0, line.size() - 2).find_first_of("\r\n")) << line;
    }
}

TEST(UpdateLogTest, AnEventOfSeveralLinesStaysOneLine)
{
    // Per these cases, each bare CR, bare LF or CR LF becomes " / "; a run of breaks gives one
    // separator, a trailing break none, and a leading one still gives one.
    struct Case {
        const char* text;
        const char* written;
    } cases[] = {
        {"一行目\r\n二行目", "一行目 / 二行目"},
        {"a\nb\rc", "a / b / c"},
        {"a\r\n\r\nb", "a / b"},
        {"末尾に改行\r\n", "末尾に改行"},
        {"\r\n先頭", " / 先頭"},
        {"表\r\n能", "表 / 能"},     // trail bytes 0x5C around the break
        {"\x83\r\nx", "\x83 / x"},   // a lead byte without its trail byte
        {"ソフト\\表\nｱｯﾌﾟ", "ソフト\\表 / ｱｯﾌﾟ"},
    };
    // Each case gets a new folder so that its log holds that one line only.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        TempFolder temp;
        UpdateLog log(1 << 20, temp.path());
        log.Event(c.text);
        EXPECT_EQ(std::vector<std::string>{c.written}, Texts(ReadBytes(temp / "TOVRIN.LOG")));
    }
}

TEST(UpdateLogTest, ALogBeyondItsLimitLosesItsOldestRunsWhole)
{
    struct Case {
        const char* name;
        std::string before;   // the old runs before the log is full: dropped
        std::string kept;     // the newer runs: kept byte for byte
        size_t limit;
    };
    const std::string run3 = OldRun("run3", 1000), run4 = OldRun("run4", 1000), run5 = OldRun("run5", 1000);
    // With limit 3000, run4+run5 (about 2000 bytes) fit but adding run3 would not, so run1 to run3
    // go. A stray line before run1 goes with run1. At 800 even run5 exceeds the limit, so every
    // old run goes.
    const Case cases[] = {
        {"room for two runs", OldRun("run1", 1000) + OldRun("run2", 1000) + run3, run4 + run5, 3000},
        {"lines before the first run go with it", "2020-01-01 00:00:00 迷子の行\r\n" + OldRun("run1", 1000),
         run4 + run5, 2800},
        {"under the limit nothing goes", "", OldRun("run1", 1000) + run4 + run5, 1 << 20},
        {"a newest run beyond the limit goes too", OldRun("run1", 1000) + run4 + run5, "", 800},
        {"a long run among short ones", OldRun("run1", 100) + OldRun("run2", 2000), run3 + OldRun("run6", 100), 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        WriteBytes(temp / "TOVRIN.LOG", c.before + c.kept);
        UpdateLog log(c.limit, temp.path());
        log.BeginRun("new");
        log.Event("after");

        const std::string bytes = ReadBytes(temp / "TOVRIN.LOG");
        ASSERT_GE(bytes.size(), c.kept.size());
        EXPECT_EQ(c.kept, bytes.substr(0, c.kept.size()));
        const std::string newRun = bytes.substr(c.kept.size());
        EXPECT_EQ((std::vector<std::string>{StartText("new"), "after"}), Texts(newRun));
        // Only the old content is held to the limit; the new run's own bytes come on top of it.
        EXPECT_LE(bytes.size(), c.limit + newRun.size());
        EXPECT_TRUE(WorkFilesIn(temp.path()).empty());
    }
}

TEST(UpdateLogTest, TheSystemLogIsKeptUnderItsLimitToo)
{
    TempFolder temp, system;
    const std::string run2 = OldRun("run2", 1000);
    WriteBytes(system / "TOVRIN.LOG", OldRun("run1", 1000) + run2);
    UpdateLog log(1500, temp.path());
    log.BeginRun("new");
    log.UseFolder(system.path());
    const std::string bytes = ReadBytes(system / "TOVRIN.LOG");
    // The system log keeps run2 (run1 would pass 1500), then receives the new start line copied
    // with its stamp from the temporary log.
    EXPECT_EQ(run2 + Lines(ReadBytes(temp / "TOVRIN.LOG")).at(0), bytes);
    EXPECT_TRUE(WorkFilesIn(system.path()).empty());
}

TEST(UpdateLogTest, ALogThatCannotBeTrimmedIsAppendedToAsItIs)
{
    TempFolder temp;
    const std::string old = OldRun("run1", 1000) + OldRun("run2", 1000);
    WriteBytes(temp / "TOVRIN.LOG", old);
    {
        // Open for reading by another program, not for deleting: the log cannot be replaced.
        UniqueFile reader(CreateFileA((temp / "TOVRIN.LOG").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(reader);
        // Limit 1000 is below the old log's size, but with the reader open the file cannot be
        // replaced, so the new run is appended after all of it.
        UpdateLog log(1000, temp.path());
        log.BeginRun("new");
    }
    const std::string bytes = ReadBytes(temp / "TOVRIN.LOG");
    EXPECT_EQ(old, bytes.substr(0, old.size()));
    EXPECT_EQ(std::vector<std::string>{StartText("new")}, Texts(bytes.substr(old.size())));
    EXPECT_TRUE(WorkFilesIn(temp.path()).empty());
}

// A system folder whose log cannot be written (no such folder, the log held by another program;
// under Program Files, a folder that refuses new files): the run's lines stay in the temporary
// folder's log, nothing is lost and nothing is said.
TEST(UpdateLogTest, ALogThatCannotBeWrittenStaysInTheTemporaryFolder)
{
    // `block` runs before the log is opened and `release` after the refused event; for the missing
    // folder, `release` creates that folder.
    struct Case {
        const char* name;
        bool folderExists;
        std::function<void(const std::string&log)> block, release;
    };
    UniqueFile holder;
    const Case cases[] = {
        {"missing folder", false, [](const std::string&) {},
         [](const std::string& log) { MakeFolder(log.substr(0, log.size() - strlen("TOVRIN.LOG"))); }},
        {"held open without sharing", true,
         [&holder](const std::string& log) {
             // CREATE_ALWAYS with no sharing creates the log and keeps every other open of it from
             // succeeding.
             holder.reset(
                 CreateFileA(log.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
             ASSERT_TRUE(holder);
         },
         [&holder](const std::string&) { holder.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp, system;
        // A folder with a double-byte name and a final backslash.
        const std::string folder = system / "表示\\";
        if (c.folderExists)
            MakeFolder(folder);
        const std::string path = folder + "TOVRIN.LOG";
        c.block(path);
        UpdateLog log(100, temp.path());
        log.BeginRun("run");
        log.UseFolder(folder);
        log.Event("refused");
        // After the refusal the log keeps pointing at the temporary folder.
        EXPECT_EQ(temp / "TOVRIN.LOG", log.Path());
        c.release(path);
        log.Event("later");
        // Even once the block is gone, later events stay in the temporary log: the refused folder
        // is not tried again during the run.
        EXPECT_EQ("", PathExists(path) ? ReadBytes(path) : std::string());
        EXPECT_EQ((std::vector<std::string>{StartText("run"), "refused", "later"}),
                  Texts(ReadBytes(temp / "TOVRIN.LOG")));
    }
}

}   // namespace
