/*
 * Checks how CTovrinView::ReadPlan reads info.txt from the source folder. The forty-two header
 * lines fill fixed members in order, and each later non-blank line becomes an archive entry of
 * disk, kind, name and destination. The PlanTest fixture points the global SourceDir at a
 * temporary folder and rewrites info.txt before every read, so one view can be read several times
 * within a test. Three free helpers are also tested on their own: ParsePlan reports which fault a
 * bad line has, TabsToLineBreaks rewrites tabs in place, and FormSourceDir derives the folder from
 * the program path.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/plan.h"
#include "app/tovrin_view.h"
#include "test_support.h"

namespace {

// Each header line's text names its own position, so an assertion shows which line a member was
// filled from.
std::vector<std::string> HeaderLines()
{
    std::vector<std::string> lines;
    for (int i = 1; i <= 42; ++i)
        lines.push_back("line" + std::to_string(i));
    return lines;
}

// CR LF is the default line end; passing "\n" checks that a bare LF also ends a line.
std::string Join(const std::vector<std::string>& lines, const char* eol = "\r\n")
{
    std::string out;
    for (const auto& l : lines)
        out += l + eol;
    return out;
}

class PlanTest : public ::testing::Test {
protected:
    // SourceDir is set before any read because Read writes info.txt into this folder and ReadPlan
    // must find it there.
    void SetUp() override { SourceDir = dir.path(); }
    PlanStatus Read(const std::string& bytes)
    {
        WriteBytes(dir / "info.txt", bytes);
        return view.ReadPlan();
    }
    TempFolder dir;
    CTovrinView view;
};

TEST_F(PlanTest, HeaderLinesFillTheirMembersInOrder)
{
    auto lines = HeaderLines();
    lines[0] = "建築設備積算";   // a name with double-byte characters
    lines[25] = "A\t B\t\tC";
    lines[26] = "表\tx能";
    ASSERT_EQ(PlanStatus::Read, Read(Join(lines)));
    EXPECT_NE(PlanStatus::Missing, view.PlanReadStatus);
    EXPECT_EQ("建築設備積算", view.UninstallNames[0]);
    EXPECT_EQ("line15", view.UninstallNames[14]);
    EXPECT_EQ("line16", view.TargetFolder);
    EXPECT_EQ("line17", view.VersionFileCode);
    EXPECT_EQ("line18", view.MasterAdjustFlag);
    EXPECT_EQ("line19", view.SettingsFileName);
    EXPECT_EQ("line20", view.SystemCategory);
    EXPECT_EQ("line21", view.NewVersion);
    EXPECT_EQ("line22", view.ViewPicture);
    EXPECT_EQ("line23", view.NoticePicture);
    EXPECT_EQ("line24", view.TargetPicture);
    EXPECT_EQ("line25", view.ConfirmPicture);
    // The notice and guide lines go through TabsToLineBreaks: each tab becomes CR and the byte
    // after it becomes LF, so "\t " and "\t\t" each turn into one CR LF.
    EXPECT_EQ("A\r\nB\r\nC", view.NoticeText);
    EXPECT_EQ("表\r\n能", view.GuideText);   // the byte after the tab is overwritten
    // The header lines after the guide line fill TitleKeywords[0] to [14]; with nothing after the
    // header, the entry table stays empty.
    EXPECT_EQ("line28", view.TitleKeywords[0]);
    EXPECT_EQ("line42", view.TitleKeywords[14]);
    EXPECT_EQ(0u, view.Entries.size());
}

TEST_F(PlanTest, ShortFileLeavesLaterMembersEmpty)
{
    auto lines = HeaderLines();
    lines.resize(10);
    // A header cut short is not an error: the status is still Read, and members whose line never
    // came stay empty.
    ASSERT_EQ(PlanStatus::Read, Read(Join(lines)));
    EXPECT_EQ("line10", view.UninstallNames[9]);
    EXPECT_EQ("", view.UninstallNames[10]);
    EXPECT_EQ("", view.TargetFolder);
    EXPECT_EQ("", view.TitleKeywords[14]);
    EXPECT_EQ(0u, view.Entries.size());
}

TEST_F(PlanTest, TextModeLineEnds)
{
    // LF alone ends a line too, Ctrl-Z ends the file, a last line without line end counts.
    auto lines = HeaderLines();
    lines.push_back("1,1,a,b");
    std::string bytes = Join(lines, "\n") +
        "2,0,c.txt,d\x1a"
        "3,1,e,f\r\n";
    ASSERT_EQ(PlanStatus::Read, Read(bytes));
    ASSERT_EQ(2u, view.Entries.size());
    EXPECT_EQ("C.TXT", view.Entries[1].Name);
    EXPECT_EQ("d", view.Entries[1].Destination);

    // The second read replaces the earlier table rather than adding to it, and a final line with
    // no line end still becomes an entry.
    ASSERT_EQ(PlanStatus::Read, Read(Join(HeaderLines()) + "4,1,last,dest"));
    ASSERT_EQ(1u, view.Entries.size());
    EXPECT_EQ("dest", view.Entries[0].Destination);
}

// Disk is read as a decimal number and may have spaces around it. A kind that is not a number
// reads as 0. Only ASCII letters of the name are upper-cased, not bytes inside double-byte
// characters. The destination is kept as written, trailing spaces included, and fields after the
// fourth are ignored.
TEST_F(PlanTest, ArchiveLineFields)
{
    struct Case {
        const char* line;
        int disk, kind;
        const char* name;
        const char* dest;
    } cases[] = {
        {"2,1,data1,bin", 2, 1, "DATA1", "bin"},
        {"1,1,start,x", 1, 1, "START", "x"},
        {" 3,1,a,b", 3, 1, "A", "b"},
        {"12 ,x,a,b", 12, 0, "A", "b"},
        {"1,2,f.dat,dest,fifth,sixth", 1, 2, "F.DAT", "dest"},
        {"1,1,a,dest  ", 1, 1, "A", "dest  "},
        // double-byte names: trail bytes that are ASCII letters (ア = 83 41, ｱ is single-byte)
        // or a backslash stay as they are
        {"1,1,aアb表ｱz,\\表\\", 1, 1, "AアB表ｱZ", "\\表\\"},
        // fields longer than 31 bytes are kept whole
        {"1,1,abcdefghijklmnopqrstuvwxyz0123456789,destination-folder-name-longer-than-31", 1, 1,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "destination-folder-name-longer-than-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(PlanStatus::Read, Read(Join(HeaderLines()) + c.line + "\r\n"));
        ASSERT_EQ(1u, view.Entries.size());
        EXPECT_EQ(c.disk, view.Entries[0].Disk);
        EXPECT_EQ(c.kind, view.Entries[0].Kind);
        EXPECT_EQ(c.name, view.Entries[0].Name);
        EXPECT_EQ(c.dest, view.Entries[0].Destination);
    }
}

TEST_F(PlanTest, MalformedArchiveLineMakesThePlanInvalid)
{
    struct Case {
        const char* line;
        PlanLineFault fault;
    } cases[] = {
        {"1,1,,x", PlanLineFault::Fields},
        {"1,1,a", PlanLineFault::Fields},
        {"1,1,a,", PlanLineFault::Fields},
        {",1,a,b", PlanLineFault::Fields},
        {"just text", PlanLineFault::Fields},
        // The disk field is a number of 1 or more: it names the floppy the user is asked for.
        {"x,1,master,master", PlanLineFault::DiskNumber},
        {"0,1,a,b", PlanLineFault::DiskNumber},
        {"-1,1,a,b", PlanLineFault::DiskNumber},
        {"+2,1,a,b", PlanLineFault::DiskNumber},
        {"2x,1,a,b", PlanLineFault::DiskNumber},
        {"２,1,a,b", PlanLineFault::DiskNumber},
        {" ,1,a,b", PlanLineFault::DiskNumber},
        {"99999999999,1,a,b", PlanLineFault::DiskNumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // ParsePlan gets the same text as ReadPlan so that the kind of fault can be checked;
        // ReadPlan itself only reports BadLine.
        PlanReading reading = ParsePlan(Join(HeaderLines()) + "1,1,good,x\r\n\r\n" + c.line + "\r\n2,1,more,y\r\n");
        EXPECT_EQ(c.fault, reading.Fault);
        ASSERT_EQ(PlanStatus::BadLine,
                  Read(Join(HeaderLines()) + "1,1,good,x\r\n\r\n" + c.line + "\r\n2,1,more,y\r\n"));
        EXPECT_NE(PlanStatus::Missing, view.PlanReadStatus);
        EXPECT_EQ(45, view.PlanBadLine);
        EXPECT_EQ(0u, view.Entries.size());   // nothing of a half-read plan installs
        // The header stays read even though every entry of the plan is dropped.
        EXPECT_EQ("line16", view.TargetFolder);
    }
}

TEST_F(PlanTest, BlankLinesAfterTheHeaderAreSkipped)
{
    // Lines holding only spaces or tabs are skipped like empty ones, and PlanBadLine stays 0 when
    // no line is bad.
    ASSERT_EQ(PlanStatus::Read, Read(Join(HeaderLines()) + "\r\n1,1,a,b\r\n   \r\n\t\r\n2,1,c,d\r\n\r\n"));
    EXPECT_EQ(0, view.PlanBadLine);
    ASSERT_EQ(2u, view.Entries.size());
    EXPECT_EQ("C", view.Entries[1].Name);
}

TEST_F(PlanTest, TableGrowsPastOneHundredEntries)
{
    std::string bytes = Join(HeaderLines());
    // The disk numbers cycle 1, 2, 3, so entry 249 gets 249 % 3 + 1 = 1.
    for (int i = 0; i < 250; ++i)
        bytes += std::to_string(i % 3 + 1) + ",1,arc" + std::to_string(i) + ",d\r\n";
    ASSERT_EQ(PlanStatus::Read, Read(bytes));
    ASSERT_EQ(250u, view.Entries.size());
    EXPECT_EQ("ARC249", view.Entries[249].Name);
    EXPECT_EQ(1, view.Entries[249].Disk);
}

TEST_F(PlanTest, MissingFileIsReported)
{
    view.TargetFolder = "kept";
    // No info.txt was written into the folder, so the status is Missing, it is stored in
    // PlanReadStatus, and the table stays empty.
    EXPECT_EQ(PlanStatus::Missing, view.ReadPlan());
    EXPECT_EQ(PlanStatus::Missing, view.PlanReadStatus);
    EXPECT_EQ(0u, view.Entries.size());
}

TEST_F(PlanTest, OnlyLines26And27AreTabConverted)
{
    auto lines = HeaderLines();
    lines[0] = "title\twith tab";
    // A tab in any other header line, here the first, stays a tab.
    ASSERT_EQ(PlanStatus::Read, Read(Join(lines)));
    EXPECT_EQ("title\twith tab", view.UninstallNames[0]);
}

// TabsToLineBreaks works in place and overwrites the byte after each tab, so "A\tB" loses its B.
TEST(TabsToLineBreaks, Conversions)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"A\t B", "A\r\nB"},    {"A\t\tB", "A\r\nB"},
        {"A\tB", "A\r\n"},      {"A\t", "A\r\n"},   // a final tab grows the text by one byte
        {"no tabs", "no tabs"}, {"", ""},
    };
    for (auto& c : cases) {
        std::string s = c.in;
        TabsToLineBreaks(s);
        EXPECT_EQ(c.out, s) << c.in;
    }

    // This builds 101 groups of "x\t ". Only the first 100 tabs are converted, and the last group
    // is left exactly as it was.
    std::string many, expected;
    for (int i = 0; i < 101; ++i) {
        many += "x\t ";
        expected += i < 100 ? "x\r\n" : "x\t ";
    }
    TabsToLineBreaks(many);
    EXPECT_EQ(expected, many);
}

// FormSourceDir cuts the program path after its last backslash and keeps that backslash. A program
// at a drive's root gives only the drive and colon. A backslash byte inside a double-byte
// character is not taken as a separator.
TEST(SourceDir, FormedFromTheProgramPath)
{
    struct Case {
        std::string program, dir;
    } cases[] = {
        {"A:\\Tovrin.exe", "A:"},
        {"C:\\upd\\Tovrin.exe", "C:\\upd\\"},
        {"C:\\ソフト\\表\\Tovrin.exe", "C:\\ソフト\\表\\"},   // trail bytes 0x5C
        {"C:\\dir\\表", "C:\\dir\\"},
        {"\\\\server\\share\\Tovrin.exe", "\\\\server\\share\\"},
        {"\\upd\\Tovrin.exe", "\\upd\\"},
        {"C:\\" + std::string(200, 'x') + "\\Tovrin.exe", "C:\\" + std::string(200, 'x') + "\\"},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.dir, FormSourceDir(c.program)) << c.program;
}

}   // namespace
