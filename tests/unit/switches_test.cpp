// The unattended switches as the program reads them from its command line.
#include <gtest/gtest.h>

#include "app/switches.h"

namespace {

TEST(Switches, ReadsEverySwitchWithoutRegardToCaseOrPrefix)
{
    struct Case {
        const char* line;
        RunMode mode;
        bool help;
        const char* folder;
        const char* log;
    } cases[] = {
        {"", RunMode::Wizard, false, "", ""},
        {"/SILENT", RunMode::Silent, false, "", ""},
        {"-silent", RunMode::Silent, false, "", ""},
        {"/VerySilent", RunMode::VerySilent, false, "", ""},
        {"/SILENT /VERYSILENT", RunMode::VerySilent, false, "", ""},
        {"/VERYSILENT /SILENT", RunMode::VerySilent, false, "", ""},
        {"/?", RunMode::Wizard, true, "", ""},
        {"-help", RunMode::Wizard, true, "", ""},
        {"/dir=C:\\SEKISAN", RunMode::Wizard, false, "C:\\SEKISAN", ""},
        // Quotes hold blanks; a final backslash before the closing quote is part of the folder.
        {"/VERYSILENT /DIR=\"C:\\Program Files (x86)\\積算\\\" /LOG=\"C:\\log s\\t.log\"", RunMode::VerySilent, false,
         "C:\\Program Files (x86)\\積算\\", "C:\\log s\\t.log"},
        {"\"/DIR=C:\\a b\"   \t/silent", RunMode::Silent, false, "C:\\a b", ""},
        // ソ and 表 end in 0x5C: a byte that looks like a backslash, before a quote.
        {"/DIR=\"D:\\ソ\\表\"", RunMode::Wizard, false, "D:\\ソ\\表", ""},
        // The value keeps its case; the last of a repeated value wins.
        {"/DIR=c:\\a /Dir=D:\\Bb", RunMode::Wizard, false, "D:\\Bb", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Switches s = ReadSwitches(c.line);
        EXPECT_EQ(std::string(c.line).empty() ? false : true, s.Given);
        EXPECT_EQ("", s.Refused);
        EXPECT_EQ(c.mode, s.Mode);
        EXPECT_EQ(c.help, s.Help);
        EXPECT_EQ(c.folder, s.Folder);
        EXPECT_EQ(c.log, s.LogPath);
    }
}

TEST(Switches, UnknownSwitchesAndMissingValuesAreRefusedByName)
{
    struct Case {
        const char* line;
        const char* refused;
    } cases[] = {
        {"/QUIET", "/QUIET"},
        {"/SILENT /S", "/S"},
        {"/DIR", "/DIR"},
        {"/DIR=", "/DIR="},
        {"/DIR=\"\"", "/DIR="},
        {"/LOG", "/LOG"},
        {"/SILENT=1", "/SILENT=1"},
        {"/SILENTLY", "/SILENTLY"},
        {"/SILENT info.txt", "info.txt"},   // a word that is no switch among switches
        {"/", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Switches s = ReadSwitches(c.line);
        EXPECT_TRUE(s.Given);
        EXPECT_EQ(c.refused, s.Refused);
    }
}

TEST(Switches, ALineWithoutSwitchesIsLeftToTheFramework)
{
    const Switches s = ReadSwitches("  C:\\a\\document.txt ");
    EXPECT_FALSE(s.Given);
    EXPECT_EQ("", s.Refused);
    EXPECT_EQ(RunMode::Wizard, s.Mode);
}

TEST(Switches, ArgumentsFollowTheProgramName)
{
    EXPECT_EQ("/SILENT /DIR=C:\\x", ArgumentsOf("\"A:\\Tovrin.exe\"  /SILENT /DIR=C:\\x"));
    EXPECT_EQ("/VERYSILENT", ArgumentsOf("A:\\Tovrin.exe /VERYSILENT"));
    EXPECT_EQ("/SILENT", ArgumentsOf("\"C:\\更新 ソ\\Tovrin.exe\" /SILENT"));
    EXPECT_EQ("", ArgumentsOf("Tovrin.exe"));
    EXPECT_EQ("", ArgumentsOf("\"D:\\a b\\Tovrin.exe\"   "));
}

}   // namespace
