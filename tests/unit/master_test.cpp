#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "framework/handle.h"
#include "master/master.h"
#include "master/master_text.h"
#include "test_support.h"

namespace {

// A record line of `length` bytes: record code, sub-code, a blank, the type letter at offset 13,
// then bytes that tell their own offset ('a' + offset % 26), so a dropped byte shows.
std::string Record(const std::string& code, const std::string& sub, char type, size_t length)
{
    std::string line = code + sub + " " + std::string(1, type);
    for (size_t i = line.size(); i < length; ++i)
        line.push_back(static_cast<char>('a' + i % 26));
    line.resize(length);
    return line;
}

std::string WithoutByte(const std::string& s, size_t offset) { return s.substr(0, offset) + s.substr(offset + 1); }

// The runtime's text mode, byte by byte, as a reference: LF ends a line and takes one CR before it
// along, Ctrl-Z ends the input, a last line without a line end is a line, every line is written
// with CR LF.
std::string ReferenceConvert(const std::string& in, std::string (*rule)(const std::string&))
{
    std::string out, line;
    bool pending = false;
    for (char c : in) {
        if (c == '\x1a')
            break;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            out += rule(line);
            line.clear();
            pending = false;
        } else {
            line.push_back(c);
            pending = true;
        }
    }
    if (pending)
        out += rule(line);
    return out;
}

// Runs a shell command on the Unix side of Wine in `folder` (Wine starts native programs through
// CreateProcess, with the folder's Unix path as the working directory). Wine gives no exit code
// for a native program, so the command leaves a marker file when it succeeded; true when the
// marker appeared within 20 s.
bool RunUnix(const std::string& folder, const std::string& command)
{
    const std::string marker = "unix-done.mark";
    std::string line = "Z:\\bin\\sh -c \"" + command + " && : > " + marker + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (int i = 0; i < 2000 && !PathExists(folder + marker); ++i)
        Sleep(10);
    return DeleteFileA((folder + marker).c_str()) != FALSE;
}

bool UnderWine() { return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr; }

// Holds a file open the way another program would, until the handle goes.
UniqueFile Hold(const std::string& path, DWORD access, DWORD share)
{
    return UniqueFile(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr));
}

class MasterTest : public ::testing::Test {
protected:
    TempFolder root;

    // One master in a fresh folder, converted by the folder procedure; the bytes it holds after.
    std::string ConvertOne(const std::string& content, bool (*convertFolder)(const std::string&), int expected = 1)
    {
        std::string folder = root / "ONE\\";
        RemoveTree(folder);
        MakeFolder(folder);
        WriteBytes(folder + "zai001-3.mst", content);
        EXPECT_EQ(expected, convertFolder(folder));
        EXPECT_FALSE(PathExists(folder + "temp.mst"));
        return ReadBytes(folder + "zai001-3.mst");
    }

    // The settings file of a system whose MasterDir is masterDir.
    std::string Settings(const std::string& masterDir)
    {
        std::string path = root / "corvik1.ini";
        WriteBytes(path, "[SYSTEM]\r\nTITLE=x\r\n[DIR]\r\nMASTER=" + masterDir + "\r\n");
        return path;
    }
};

// ---- the line rules ----

// A rule on one line: the bytes written for it, line end (CR LF) included.
std::string Written(std::string line, LineRule rule)
{
    line.resize(rule(&line[0], line.size()));
    return line + "\r\n";
}
std::string SizeRule(const std::string& line) { return Written(line, ApplySizeRule); }
std::string TypeRule(const std::string& line) { return Written(line, ApplyTypeRule); }

TEST(MasterRules, SizeRule)
{
    const std::string r186 = Record("400400", "000107", 'A', 186);
    const std::string r111 = Record("400400", "000111", 'A', 186);
    struct Case {
        std::string line, written;
    } cases[] = {
        {r186, WithoutByte(r186, 66) + "\r\n"},                    // 186 -> 185
        {WithoutByte(r186, 66), WithoutByte(r186, 66) + "\r\n"},   // 185 stays
        {r111, WithoutByte(r111, 66) + "\r\n"},
        {Record("400400", "000107", 'A', 185), Record("400400", "000107", 'A', 185) + "\r\n"},
        {Record("400400", "000111", 'A', 185), Record("400400", "000111", 'A', 185) + "\r\n"},
        {Record("400400", "000107", 'A', 184), WithoutByte(Record("400400", "000107", 'A', 184), 66) + "\r\n"},
        {Record("400400", "000107", 'A', 187), WithoutByte(Record("400400", "000107", 'A', 187), 66) + "\r\n"},
        {Record("400400", "000111", 'A', 300), WithoutByte(Record("400400", "000111", 'A', 300), 66) + "\r\n"},
        // Short selected lines: 67 bytes lose the last one, 66 and fewer stay.
        {Record("400400", "000107", 'A', 67), Record("400400", "000107", 'A', 66) + "\r\n"},
        {Record("400400", "000107", 'A', 66), Record("400400", "000107", 'A', 66) + "\r\n"},
        {Record("400400", "000107", 'A', 20), Record("400400", "000107", 'A', 20) + "\r\n"},
        {"400400000107", "400400000107\r\n"},
        {"40040000010", "40040000010\r\n"},
        {"400400", "400400\r\n"},
        {"", "\r\n"},
        // Not selected: other sub-codes, other record codes, near misses.
        {Record("400400", "000108", 'A', 186), Record("400400", "000108", 'A', 186) + "\r\n"},
        {Record("400400", "000110", 'A', 186), Record("400400", "000110", 'A', 186) + "\r\n"},
        {Record("400401", "000107", 'A', 186), Record("400401", "000107", 'A', 186) + "\r\n"},
        {Record("300400", "000111", 'A', 186), Record("300400", "000111", 'A', 186) + "\r\n"},
        {Record(" 40040", "0000107", 'A', 186), Record(" 40040", "0000107", 'A', 186) + "\r\n"},
        // A NUL is a byte of the line like any other.
        {Record("400400", "000107", 'A', 186).replace(100, 1, 1, '\0'),
         WithoutByte(Record("400400", "000107", 'A', 186).replace(100, 1, 1, '\0'), 66) + "\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 16) + " length " + std::to_string(c.line.size()));
        EXPECT_EQ(c.written, SizeRule(c.line));
    }
}

TEST(MasterRules, SizeRuleCountsBytes)
{
    // Offset 66 is a byte offset: with double-byte text before it, the byte dropped is still the
    // 67th byte, whatever character it belongs to.
    std::string line = "400400000107 A" + std::string(26, '-');   // 40 bytes
    for (int i = 0; i < 13; ++i)
        line += "表";                                  // 26 bytes: offsets 40..65
    line += "ソ";                                      // offsets 66, 67
    line += std::string(185 - line.size() + 1, 'x');   // 186 bytes
    ASSERT_EQ(186u, line.size());
    EXPECT_EQ(WithoutByte(line, 66) + "\r\n", SizeRule(line));
    EXPECT_EQ('\x83', line[66]);
}

TEST(MasterRules, TypeRule)
{
    struct Case {
        std::string line, written;
    } cases[] = {
        {"0123456789012A rest", "0123456789012Z rest\r\n"},
        {"0123456789012B rest", "0123456789012Z rest\r\n"},
        {"0123456789012B", "0123456789012Z\r\n"},   // 14 bytes ending in B
        {"0123456789012A", "0123456789012Z\r\n"},
        {"0123456789012", "0123456789012\r\n"},   // 13 bytes: no type letter
        {"A", "A\r\n"},
        {"", "\r\n"},
        {"0123456789012a rest", "0123456789012a rest\r\n"},   // exact, upper case only
        {"0123456789012b rest", "0123456789012b rest\r\n"},
        {"0123456789012C rest", "0123456789012C rest\r\n"},
        {"0123456789012Z rest", "0123456789012Z rest\r\n"},
        {"01234567890121 rest", "01234567890121 rest\r\n"},
        {"0123456789012  rest", "0123456789012  rest\r\n"},
        {"AAAAAAAAAAAAAAAAAAAA", "AAAAAAAAAAAAAZAAAAAA\r\n"},   // only offset 13
        {"0123456789012表", "0123456789012表\r\n"},             // a lead byte at offset 13
        // A byte offset, as the record layout says: a trail byte 'A' at offset 13 (ア is 83 41) is
        // the type letter too.
        {"012345678901ア", "012345678901\x83Z\r\n"},
        {Record("400400", "000107", 'A', 185), Record("400400", "000107", 'Z', 185) + "\r\n"},
        {Record("999999", "999999", 'B', 186), Record("999999", "999999", 'Z', 186) + "\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.written, TypeRule(c.line));
    }
}

// ---- the line copy ----

TEST(MasterLineCopy, BothVersionsAgree)
{
    // Random bytes with LF and Ctrl-Z here and there, every start alignment, lengths 0 to 100.
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    const bool sse2 = SseLineCopyAvailable();
    for (int n = 0; n < 20000; ++n) {
        char in[160];
        for (char& c : in) {
            uint32_t r = next() % 64;
            c = r == 0 ? '\n' : r == 1 ? '\x1a' : r == 2 ? '\r' : static_cast<char>(next());
        }
        size_t start = next() % 16, length = next() % 101;
        const char* p = in + start;
        const char* end = p + length;
        const char* want = std::find_if(p, end, [](char c) { return c == '\n' || c == '\x1a'; });
        for (auto copy : {CopyLinePortable, CopyLineSse2}) {
            if (copy == CopyLineSse2 && !sse2)
                continue;
            char out[160 + 16];
            std::fill(std::begin(out), std::end(out), '#');
            const char* stop = copy(p, end, out + 3);
            ASSERT_EQ(want, stop) << n;
            ASSERT_EQ(std::string(p, stop), std::string(out + 3, out + 3 + (stop - p))) << n;
            // Nothing before the output; behind what was copied, at most 16 bytes and nothing
            // beyond the room of end - p bytes.
            ASSERT_EQ(std::string(3, '#'), std::string(out, out + 3));
            char* tail = out + 3 + std::min<ptrdiff_t>(end - p, (stop - p) + 16);
            ASSERT_EQ(std::string(tail, std::end(out)), std::string(std::end(out) - tail, '#')) << n;
        }
    }
}

// ---- text mode ----

TEST_F(MasterTest, TextModeLineEnds)
{
    const std::string sel = Record("400400", "000107", 'A', 186);
    const std::string conv = WithoutByte(sel, 66);
    struct Case {
        std::string in, out;
    } cases[] = {
        {sel + "\r\n" + sel + "\r\n", conv + "\r\n" + conv + "\r\n"},
        {sel + "\n" + sel + "\n", conv + "\r\n" + conv + "\r\n"},                      // LF only
        {sel + "\r\n" + sel, conv + "\r\n" + conv + "\r\n"},                           // no final line end
        {sel + "\r\n" + sel + "\x1a" + sel + "\r\n", conv + "\r\n" + conv + "\r\n"},   // Ctrl-Z
        {sel + "\r\n\x1a", conv + "\r\n"},
        {"\x1a" + sel + "\r\n", ""},
        {"", ""},
        {"\r\n\r\n\n", "\r\n\r\n\r\n"},   // empty lines
        {"a\rb\r\n", "a\rb\r\n"},         // a lone CR stays
        {"a\r\r\n", "a\r\r\n"},
        {"a\r\nb\r", "a\r\nb\r\r\n"},   // CR at the end
        {"a\r\x1a", "a\r\r\n"},
        {"\r", "\r\r\n"},
        {std::string("a\0b\r\n", 5), std::string("a\0b\r\n", 5)},   // NUL is a byte
        {"x\n\ny", "x\r\n\r\ny\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in.substr(0, 40)));
        EXPECT_EQ(c.out, ConvertOne(c.in, ConvertSizeFolder));
        EXPECT_EQ(ReferenceConvert(c.in, SizeRule), c.out);
    }
}

TEST_F(MasterTest, LongLinesAndBlockBoundaries)
{
    // Line ends and Ctrl-Z around the edges of the blocks the input is read in, and lines longer
    // than a block (the buffer grows).
    const size_t block = MasterTextRewriter::kBlock;
    std::vector<std::string> inputs;
    for (size_t edge : {block, 2 * block, 4 * block}) {
        for (size_t shift : {0, 1, 2}) {
            std::string head(edge - shift, 'h');
            inputs.push_back(head + "\r\n" + Record("400400", "000107", 'A', 186) + "\r\n");
            inputs.push_back(head + "\n" + Record("400400", "000111", 'B', 186));
            inputs.push_back(head + "\x1a" + "after\r\n");
            inputs.push_back(head + "\r\x1a");
            inputs.push_back(head + "\r\r\n" + "tail");
        }
    }
    // Many short lines across several blocks, then one line of 5 blocks.
    std::string lines;
    while (lines.size() < 3 * block)
        lines += Record("400400", "000107", 'A', 186) + "\n" + Record("1", "2", 'B', 40) + "\r\n";
    inputs.push_back(lines);
    inputs.push_back(Record("400400", "000107", 'A', 5 * block + 5) + "\r\nnext\r\n");
    inputs.push_back(Record("400400", "000111", 'B', 5 * block + 5));
    for (const std::string& in : inputs) {
        SCOPED_TRACE(in.size());
        EXPECT_EQ(ReferenceConvert(in, SizeRule), ConvertOne(in, ConvertSizeFolder));
        EXPECT_EQ(ReferenceConvert(in, TypeRule), ConvertOne(in, ConvertTypeFolder));
    }
}

TEST_F(MasterTest, RandomTextAgainstTheReference)
{
    // Bytes drawn from the ones that matter, in lines of all lengths.
    const std::string parts[] = {
        "\r", "\n", "\r\n", "\x1a", "A", "B", "400400", "000107", "000111", "表", "ソ", std::string(1, '\0'), "x"};
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int n = 0; n < 60; ++n) {
        std::string in;
        size_t pieces = next() % (n < 50 ? 400 : 40000);
        for (size_t i = 0; i < pieces; ++i) {
            uint32_t r = next();
            if (r % 7 == 0)
                in += Record("400400", r % 2 ? "000107" : "000111", "AB"[r % 3 == 0], 150 + r % 60);
            else
                in += parts[r % (sizeof parts / sizeof parts[0])];
            if (r % 19 == 0)
                in += std::string(r % 300, 'w');
        }
        SCOPED_TRACE("case " + std::to_string(n));
        EXPECT_EQ(ReferenceConvert(in, SizeRule), ConvertOne(in, ConvertSizeFolder));
        EXPECT_EQ(ReferenceConvert(in, TypeRule), ConvertOne(in, ConvertTypeFolder));
    }
}

TEST_F(MasterTest, BothLineCopiesRewriteAlike)
{
    // The rewrite itself, with either line copy, on random text against the reference.
    const std::string parts[] = {
        "\r", "\n", "\r\n", "\x1a", "A", "B", "400400000111", std::string(200, 'p'), "表", std::string(1, '\0')};
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    const std::string inPath = root / "in.txt", outPath = root / "out.txt";
    for (bool sse2 : {false, true}) {
        MasterTextRewriter rewriter(sse2);   // one rewriter for all files, as a folder uses it
        for (int n = 0; n < 30; ++n) {
            std::string in;
            for (size_t i = next() % 3000; i > 0; --i) {
                in += parts[next() % (sizeof parts / sizeof parts[0])];
                if (in.back() == '\x1a' && next() % 4 != 0)
                    in.pop_back();   // keep most inputs long
            }
            WriteBytes(inPath, in);
            UniqueFile hin(CreateFileA(inPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            UniqueFile hout(CreateFileA(outPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
            ASSERT_TRUE(hin);
            ASSERT_TRUE(hout);
            bool result = rewriter.Rewrite(hin.get(), hout.get(), n % 2 ? ApplySizeRule : ApplyTypeRule);
            hin.reset();
            hout.reset();
            SCOPED_TRACE(std::string(sse2 ? "SSE2 " : "portable ") + std::to_string(n));
            EXPECT_EQ(1, result);
            EXPECT_EQ(ReferenceConvert(in, n % 2 ? SizeRule : TypeRule), ReadBytes(outPath));
        }
    }
}

// ---- folders ----

TEST_F(MasterTest, BothFoldersSizesThenTypesAndIdempotence)
{
    std::string dir = root / "MASTER\\";
    MakeFolder(dir);
    MakeFolder(dir + "1");
    MakeFolder(dir + "21");
    const std::string a = Record("400400", "000107", 'A', 186);
    const std::string b = Record("400400", "000111", 'B', 186);
    const std::string c = Record("400400", "000107", 'C', 185);
    const std::string d = Record("123456", "000107", 'A', 186);
    const std::string content = a + "\r\n" + b + "\n" + c + "\r\n" + d;
    WriteBytes(dir + "1\\zai001-3.mst", content);
    WriteBytes(dir + "21\\zai777-3.mst", content);
    std::string settings = Settings(dir);

    // Sizes first: offset 66 goes; then types: offset 13 becomes Z (offset 13 lies before 66).
    const std::string expected = WithoutByte(Record("400400", "000107", 'Z', 186), 66) + "\r\n" +
        WithoutByte(Record("400400", "000111", 'Z', 186), 66) + "\r\n" + c + "\r\n" +
        Record("123456", "000107", 'Z', 186) + "\r\n";
    EXPECT_EQ(1, ConvertMaterialSizes(settings));
    EXPECT_EQ(1, ConvertMaterialTypes(settings));
    for (const char* master : {"1\\zai001-3.mst", "21\\zai777-3.mst"}) {
        SCOPED_TRACE(master);
        EXPECT_EQ(expected, ReadBytes(dir + master));
        EXPECT_FALSE(PathExists(dir + "1\\temp.mst"));
        EXPECT_FALSE(PathExists(dir + "21\\temp.mst"));
    }
    // A second run changes nothing: 185-byte records stay, Z is not A or B.
    EXPECT_EQ(1, ConvertMaterialSizes(settings));
    EXPECT_EQ(1, ConvertMaterialTypes(settings));
    EXPECT_EQ(expected, ReadBytes(dir + "1\\zai001-3.mst"));
    EXPECT_EQ(expected, ReadBytes(dir + "21\\zai777-3.mst"));
}

TEST_F(MasterTest, WhichFilesAreMasters)
{
    std::string folder = root / "F\\";
    MakeFolder(folder);
    const std::string line = "0123456789012A\r\n";
    const char* masters[] = {"zai001-3.mst", "ZAI002-3.MST", "Zai0x3-3.Mst", "zai表表表-3.mst"};
    const char* others[] = {"zai01-3.mst",   "zai0001-3.mst", "zai001-3.mstx", "zai001-3.ms",
                            "xzai001-3.mst", "zai001-4.mst",  "zai001-3.txt"};
    for (const char* n : masters)
        WriteBytes(folder + n, line);
    for (const char* n : others)
        WriteBytes(folder + n, line);
    MakeFolder(folder + "zaiDIR-3.mst");   // a folder never counts
    WriteBytes(folder + "zaiDIR-3.mst\\zai003-3.mst", line);

    std::vector<std::string> names;
    EXPECT_EQ(1, FindMasterFiles(folder + kMasterFilePattern, names));
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> want(std::begin(masters), std::end(masters));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, sorted);

    EXPECT_EQ(1, ConvertTypeFolder(folder));
    for (const char* n : masters)
        EXPECT_EQ("0123456789012Z\r\n", ReadBytes(folder + n)) << n;
    for (const char* n : others)
        EXPECT_EQ(line, ReadBytes(folder + n)) << n;
    EXPECT_EQ(line, ReadBytes(folder + "zaiDIR-3.mst\\zai003-3.mst"));
}

TEST_F(MasterTest, AbsentOrEmptyFoldersCountAsConverted)
{
    MakeFolder(root / "EMPTY");
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(1, FindMasterFiles(root / "NOSUCH\\" + kMasterFilePattern, names));
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(1, ConvertSizeFolder(root / "NOSUCH\\"));
    EXPECT_EQ(1, ConvertTypeFolder(root / "EMPTY\\"));
    EXPECT_EQ(1, ConvertSizeFolder(root / "NOSUCH\\deeper\\"));
    // A MasterDir that runs through a file: no such folder either.
    WriteBytes(root / "FILE", "x");
    EXPECT_EQ(1, ConvertSizeFolder(root / "FILE\\1\\"));
    EXPECT_EQ(1, ConvertMaterialSizes(Settings(root / "NOSUCH\\")));
    EXPECT_EQ(1, ConvertMaterialTypes(Settings(root / "EMPTY\\")));
}

TEST_F(MasterTest, SecondMasterCannotBeOpened)
{
    std::string dir = root / "M\\";
    MakeFolder(dir);
    MakeFolder(dir + "1");
    MakeFolder(dir + "21");
    const std::string line = Record("400400", "000111", 'A', 186) + "\r\n";
    for (const char* n : {"zai001-3.mst", "zai002-3.mst", "zai003-3.mst"})
        WriteBytes(dir + "1\\" + n, line);
    WriteBytes(dir + "21\\zai004-3.mst", line);

    // "First" and "second" in the order of the directory search.
    std::vector<std::string> names;
    ASSERT_EQ(1, FindMasterFiles(dir + "1\\" + kMasterFilePattern, names));
    ASSERT_EQ(3u, names.size());
    {
        UniqueFile held = Hold(dir + "1\\" + names[1], GENERIC_READ, 0);   // another program holds it
        ASSERT_TRUE(held);
        EXPECT_EQ(0, ConvertMaterialSizes(Settings(dir)));
    }
    EXPECT_EQ(WithoutByte(line, 66), ReadBytes(dir + "1\\" + names[0]));   // converted before
    EXPECT_EQ(line, ReadBytes(dir + "1\\" + names[1]));                    // could not be opened
    EXPECT_EQ(line, ReadBytes(dir + "1\\" + names[2]));                    // the loop ended
    EXPECT_EQ(line, ReadBytes(dir + "21\\zai004-3.mst"));                  // "21\" not visited
    EXPECT_FALSE(PathExists(dir + "1\\temp.mst"));

    // Nothing held: the rest follows, and the converted one is not shortened again.
    EXPECT_EQ(1, ConvertMaterialSizes(Settings(dir)));
    for (const std::string& n : names)
        EXPECT_EQ(WithoutByte(line, 66), ReadBytes(dir + "1\\" + n)) << n;
    EXPECT_EQ(WithoutByte(line, 66), ReadBytes(dir + "21\\zai004-3.mst"));
}

TEST_F(MasterTest, ProgressCountsTheMastersOfBothFolders)
{
    struct Case {
        const char* name;
        bool types;          // which conversion runs
        int first, second;   // masters in "1\" and "21\"
        bool hold;           // another program holds the second master of "1\"
        int converted;       // masters converted; the last progress call says so
    } cases[] = {
        {"three and two", false, 3, 2, false, 5},
        {"three and two, types", true, 3, 2, false, 5},
        {"none", false, 0, 0, false, 0},
        {"only in 21", true, 0, 2, false, 2},
        {"the second of 1 held: the conversion stops there", false, 3, 2, true, 1},
    };
    const std::string line = Record("400400", "000111", 'A', 186) + "\r\n";
    const std::string after[] = {WithoutByte(line, 66), Record("400400", "000111", 'Z', 186) + "\r\n"};
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = root / ("P" + std::to_string(++row) + "\\");
        const std::string folders[] = {dir + "1\\", dir + "21\\"};
        MakeFolder(dir);
        std::vector<std::string> masters;
        for (int f = 0; f < 2; ++f) {
            MakeFolder(folders[f]);
            for (int i = 0; i < (f == 0 ? c.first : c.second); ++i) {
                masters.push_back(folders[f] + "zai00" + std::to_string(i) + "-3.mst");
                WriteBytes(masters.back(), line);
            }
        }
        UniqueFile held;
        if (c.hold) {
            std::vector<std::string> names;   // "second" in the order of the directory search
            ASSERT_EQ(1, FindMasterFiles(folders[0] + kMasterFilePattern, names));
            held = Hold(folders[0] + names[1], GENERIC_READ, 0);
            ASSERT_TRUE(held);
        }

        std::vector<std::pair<int, int>> calls;
        const MasterProgress progress = [&](int done, int total) { calls.emplace_back(done, total); };
        const std::string settings = Settings(dir);
        const bool result =
            c.types ? ConvertMaterialTypes(settings, progress) : ConvertMaterialSizes(settings, progress);
        held.reset();

        EXPECT_EQ(c.hold ? 0 : 1, result);
        const int total = c.first + c.second;
        std::vector<std::pair<int, int>> want;
        for (int done = 0; done <= c.converted; ++done)
            want.emplace_back(done, total);
        EXPECT_EQ(want, calls);
        int converted = 0;
        for (const std::string& m : masters)
            converted += ReadBytes(m) == after[c.types];
        EXPECT_EQ(c.converted, converted);
    }
}

TEST_F(MasterTest, MoreThanAThousandMasters)
{
    std::string folder = root / "MANY\\";
    MakeFolder(folder);
    auto name = [](int i) {
        char n[16];
        snprintf(n, sizeof n, "zai%03d-3.mst", i % 1000);
        std::string s = n;
        if (i >= 1000)
            s[3] = static_cast<char>('a' + (i - 1000) / 100);   // zaia00-3.mst ... zaib99-3.mst
        return s;
    };
    const int count = 1200;
    for (int i = 0; i < count; ++i)
        WriteBytes(folder + name(i), "0123456789012B " + std::to_string(i) + "\r\n");
    std::vector<std::string> names;
    EXPECT_EQ(1, FindMasterFiles(folder + kMasterFilePattern, names));
    EXPECT_EQ(size_t(count), names.size());

    EXPECT_EQ(1, ConvertTypeFolder(folder));
    int converted = 0;
    for (int i = 0; i < count; ++i)
        converted += ReadBytes(folder + name(i)) == "0123456789012Z " + std::to_string(i) + "\r\n";
    EXPECT_EQ(count, converted);
}

TEST_F(MasterTest, NamesAndPatternsOfAnyLength)
{
    // The search keeps names whole, however long, and patterns beyond 63 characters work.
    std::string folder = root / (std::string(60, 'd') + "表示\\");
    MakeFolder(folder);
    std::string longName = std::string(100, 'n') + "ソ.mst";
    WriteBytes(folder + longName, "x");
    std::vector<std::string> names;
    EXPECT_EQ(1, FindMasterFiles(folder + "*.mst", names));
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ(longName, names[0]);
}

TEST_F(MasterTest, LongMasterDir)
{
    // A MasterDir far beyond 48 characters, with 0x5C trail bytes in it.
    std::string dir = root.path();
    for (int i = 0; i < 6; ++i) {
        dir += "表示能力ソフト" + std::to_string(i) + "\\";
        MakeFolder(dir);
    }
    ASSERT_GT(dir.size(), 120u);
    MakeFolder(dir + "1");
    MakeFolder(dir + "21");
    const std::string line = Record("400400", "000107", 'B', 186) + "\r\n";
    WriteBytes(dir + "1\\zai101-3.mst", line);
    WriteBytes(dir + "21\\zai121-3.mst", line);
    std::string settings = Settings(dir);
    EXPECT_EQ(1, ConvertMaterialSizes(settings));
    EXPECT_EQ(1, ConvertMaterialTypes(settings));
    const std::string want = WithoutByte(Record("400400", "000107", 'Z', 186), 66) + "\r\n";
    EXPECT_EQ(want, ReadBytes(dir + "1\\zai101-3.mst"));
    EXPECT_EQ(want, ReadBytes(dir + "21\\zai121-3.mst"));
}

TEST_F(MasterTest, MasterDirBeyondThePathLimitIsAFailure)
{
    // The platform's ANSI file functions take at most MAX_PATH characters. A folder that cannot
    // even be searched is reported, not counted as converted.
    std::string dir = root.path() + std::string(300, 'L') + "\\";
    std::vector<std::string> names;
    EXPECT_EQ(0, FindMasterFiles(dir + "1\\" + kMasterFilePattern, names));
    EXPECT_EQ(0, ConvertMaterialSizes(Settings(dir)));
    EXPECT_EQ(0, ConvertMaterialTypes(Settings(dir)));
}

TEST_F(MasterTest, MissingSettingsMeansFoldersOfTheCurrentFolder)
{
    std::string cwd = root / "CWD\\";
    MakeFolder(cwd);
    MakeFolder(cwd + "1");
    MakeFolder(cwd + "21");
    WriteBytes(cwd + "1\\zai001-3.mst", "0123456789012A\n");
    WriteBytes(cwd + "21\\zai001-3.mst", "0123456789012B");
    char saved[MAX_PATH + 1] = {};
    GetCurrentDirectoryA(sizeof saved, saved);
    ASSERT_TRUE(SetCurrentDirectoryA(cwd.c_str()));
    bool result = ConvertMaterialTypes(root / "nosuch.ini");
    SetCurrentDirectoryA(saved);
    EXPECT_EQ(1, result);
    EXPECT_EQ("0123456789012Z\r\n", ReadBytes(cwd + "1\\zai001-3.mst"));
    EXPECT_EQ("0123456789012Z\r\n", ReadBytes(cwd + "21\\zai001-3.mst"));
}

// ---- nothing lost ----

TEST_F(MasterTest, WorkFileThatNeverReachesTheDiskLeavesTheMasterAsItWas)
{
    if (!UnderWine())
        GTEST_SKIP() << "the devices are reached through Wine's Unix side";
    // The work file is a device: created fine, then
    struct Case {
        const char* device;
        const char* what;
    } cases[] = {
        {"/dev/full", "every write fails (ERROR_DISK_FULL)"},
        // Wine: the flush fails (ERROR_INVALID_PARAMETER), and so would the rename.
        {"/dev/null", "every write seems to succeed, but the data never reaches a disk"},
    };
    std::string content;
    for (int i = 0; i < 2000; ++i)   // more than any buffer: the write itself must be made
        content += Record("400400", "000107", 'A', 186) + "\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + ": " + c.what);
        std::string folder = root / (std::string("DEVICE") + (c.device + 5) + "\\");
        MakeFolder(folder);
        WriteBytes(folder + "zai001-3.mst", content);
        WriteBytes(folder + "zai002-3.mst", content);
        ASSERT_TRUE(RunUnix(folder, std::string("ln -s ") + c.device + " temp.mst"));

        EXPECT_EQ(0, ConvertSizeFolder(folder));
        EXPECT_EQ(content, ReadBytes(folder + "zai001-3.mst"));   // byte-identical
        EXPECT_EQ(content, ReadBytes(folder + "zai002-3.mst"));
        // Our code asked to remove the work file; Wine refuses to delete a link to a device
        // (ERROR_INVALID_PARAMETER), so the test removes it from the Unix side.
        EXPECT_TRUE(RunUnix(folder, "rm -f temp.mst"));
    }
}

TEST_F(MasterTest, WorkFileThatCannotBeCreated)
{
    std::string folder = root / "NOWORK\\";
    MakeFolder(folder);
    const std::string content = Record("400400", "000107", 'A', 186) + "\r\n";
    WriteBytes(folder + "zai001-3.mst", content);
    MakeFolder(folder + "temp.mst");   // a folder where the work file should go
    EXPECT_EQ(0, ConvertSizeFolder(folder));
    EXPECT_EQ(content, ReadBytes(folder + "zai001-3.mst"));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((folder + "temp.mst").c_str()));
    EXPECT_TRUE(GetFileAttributesA((folder + "temp.mst").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(MasterTest, ReplaceThatFailsLeavesTheMasterAndRemovesTheWorkFile)
{
    std::string folder = root / "HELD\\";
    MakeFolder(folder);
    const std::string content = "0123456789012A\r\n0123456789012B\r\n";
    WriteBytes(folder + "zai001-3.mst", content);
    {
        // Another program reads the master and lets others write: the conversion can open it,
        // but the master cannot be replaced while it is open.
        UniqueFile reader = Hold(folder + "zai001-3.mst", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(reader);
        EXPECT_EQ(0, ConvertTypeFolder(folder));
    }
    EXPECT_EQ(content, ReadBytes(folder + "zai001-3.mst"));
    EXPECT_FALSE(PathExists(folder + "temp.mst"));
    EXPECT_EQ(1, ConvertTypeFolder(folder));
    EXPECT_EQ("0123456789012Z\r\n0123456789012Z\r\n", ReadBytes(folder + "zai001-3.mst"));
}

TEST_F(MasterTest, StaleWorkFileIsReplaced)
{
    std::string folder = root / "STALE\\";
    MakeFolder(folder);
    WriteBytes(folder + "temp.mst", std::string(5000, 'S'));
    WriteBytes(folder + "zai001-3.mst", "0123456789012A");
    EXPECT_EQ(1, ConvertTypeFolder(folder));
    EXPECT_EQ("0123456789012Z\r\n", ReadBytes(folder + "zai001-3.mst"));
    EXPECT_FALSE(PathExists(folder + "temp.mst"));
}

}   // namespace
