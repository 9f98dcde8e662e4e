// The portable settings file reader, and the check of a stamped copy against its original.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/ini_file.h"

namespace {

const char* const kOriginal = "; comment\r\n"
                              "[SYSTEM]\r\n"
                              "TITLE=建築設備積算 8.0S\r\n"
                              "VERSION=1.00\r\n"
                              "  spaced key  =  spaced value  \r\n"
                              "quoted=\"quo ted\"\r\n"
                              "[DIR]\r\n"
                              "MASTER=C:\\表\\\r\n"
                              "[system]\r\n"
                              "TITLE=second section\r\n";

TEST(IniFile, ReadsAsTheProfileFunctionsDo)
{
    const IniFile ini(kOriginal);
    EXPECT_EQ("建築設備積算 8.0S", ini.Get("system", "title", "-"));   // the first of two sections
    EXPECT_EQ("spaced value", ini.Get("SYSTEM", "Spaced Key", "-"));
    EXPECT_EQ("quo ted", ini.Get("SYSTEM", "quoted", "-"));
    EXPECT_EQ("C:\\表\\", ini.Get("DIR", "MASTER", "-"));
    EXPECT_EQ("-", ini.Get("DIR", "TITLE", "-"));
    EXPECT_FALSE(ini.Has("NONE", "TITLE"));
    EXPECT_EQ(6u, ini.Entries().size());
}

// A stamped copy holds the original with the stamped keys changed, and nothing else changed.
TEST(IniFile, StampedCopyIsComparedWithItsOriginal)
{
    const std::vector<IniEntry> stamps{{"SYSTEM", "GENGOU", "令和"}, {"system", "Version", "9.1S"}};
    const std::string stamped = "; comment\r\n"
                                "[SYSTEM]\r\n"
                                "TITLE=建築設備積算 8.0S\r\n"
                                "VERSION=9.1S\r\n"
                                "spaced key=spaced value\r\n"
                                "quoted=quo ted\r\n"
                                "GENGOU=令和\r\n"
                                "[DIR]\r\n"
                                "MASTER=C:\\表\\\r\n"
                                "[system]\r\n"
                                "TITLE=second section\r\n";
    struct Case {
        const char* what;
        std::string written;
        bool holds;
    } cases[] = {
        // Wine rewrites the whole file: blanks around keys and values, and quotes, go.
        {"stamped, the rest rewritten", stamped, true},
        {"line ends LF only",
         [&] {
             std::string lf;
             for (char c : stamped)
                 if (c != '\r')
                     lf += c;
             return lf;
         }(),
         true},
        {"cut in its last section", stamped.substr(0, stamped.size() - 12), false},
        {"cut before its last sections", stamped.substr(0, stamped.find("[DIR]")), false},
        {"a stamp missing", std::string(kOriginal), false},
        {"a stamp with another value",
         [&] {
             std::string s = stamped;
             s.replace(s.find("9.1S"), 4, "9.1");
             return s;
         }(),
         false},
        {"another key changed",
         [&] {
             std::string s = stamped;
             s.replace(s.find("second"), 6, "other!");
             return s;
         }(),
         false},
        {"a key added", stamped + "EXTRA=1\r\n", false},
        {"the second section's key lost", stamped.substr(0, stamped.rfind("TITLE")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.holds, HoldsStamps(IniFile(kOriginal), IniFile(c.written), stamps));
    }
}

}   // namespace
