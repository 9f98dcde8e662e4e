#include <windows.h>

#include <gtest/gtest.h>

// Everything else assumes Japanese Windows: the ANSI code page must be 932 and the literals
// must reach the program in Shift-JIS.
TEST(Environment, AnsiCodePageIsShiftJis)
{
    EXPECT_EQ(932u, GetACP());
    EXPECT_STREQ("\x83\x5c", "ソ");
}
