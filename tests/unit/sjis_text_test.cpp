#include "framework/sjis_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Parts = std::vector<std::string>;

std::string Hex(const std::string& s)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s)
        out += std::string(out.empty() ? "" : " ") + digits[c >> 4] + digits[c & 15];
    return out;
}

// Every lead byte with every trail byte that is an ASCII letter or a backslash: one character,
// never upper-cased, never a separator, never matched by a search for its trail byte. A slash is
// no trail byte of code page 932: after a lead byte it is a separator, and the lead byte stands alone.
TEST(SjisText, EveryLeadByteWithLetterBackslashAndSlashTrailBytes)
{
    std::string trails = "\\/";
    for (char c = 'A'; c <= 'Z'; ++c)
        trails += std::string(1, c) + static_cast<char>(c - 'A' + 'a');
    int pairs = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0)
            continue;
        for (char trail : trails) {
            ++pairs;
            const std::string ch = std::string(1, static_cast<char>(lead)) + trail;
            SCOPED_TRACE(Hex(ch));
            const std::string path = "d\\" + ch + "\\e.txt";
            EXPECT_EQ("D\\" + ch + "\\E.TXT", UpperAscii(path));
            if (trail == '/') {
                EXPECT_EQ(1u, CharLength(ch, 0));
                EXPECT_EQ(3u, LastPathSeparator("d\\" + ch));
                EXPECT_EQ("", FileNameOf("d\\" + ch));
                EXPECT_TRUE(EndsWithSeparator(ch));
                EXPECT_EQ((Parts{"d", ch.substr(0, 1), "e.txt"}), PathComponents(path));
                EXPECT_TRUE(EndsInLoneLead("d\\" + ch.substr(0, 1)));
                continue;
            }
            EXPECT_EQ(2u, CharLength(ch, 0));
            EXPECT_EQ(std::string::npos, FindText("1" + ch + "2", std::string(1, trail)));
            EXPECT_EQ(3u, FindText("1" + ch + "2", "2"));
            EXPECT_EQ(1u, LastPathSeparator("d\\" + ch));
            EXPECT_EQ(ch, FileNameOf("d\\" + ch));
            EXPECT_EQ(ch, FileTitleOf("A:" + ch + ".lzh"));
            EXPECT_EQ("d\\", FolderOf("d\\" + ch));
            EXPECT_FALSE(EndsWithSeparator(ch));
            EXPECT_EQ(ch + "\\", AsFolder(ch));
            EXPECT_EQ((Parts{"d", ch, "e.txt"}), PathComponents(path));
            EXPECT_EQ("d\\" + ch + "\\e", SingleSeparators("d\\\\" + ch + "\\\\e"));
            EXPECT_FALSE(EndsInLoneLead("d\\" + ch));
            std::string text = ch + ch;
            EXPECT_EQ(ch + ch, ReplaceAllInPlace(text, std::string(1, trail), "x"));
        }
    }
    EXPECT_EQ(60 * 54, pairs);
}

// ツ (83 63) and イ (83 43) differ only in an ASCII letter's case: two names, not one.
TEST(SjisText, UpperCasingKeepsCharactersApart)
{
    EXPECT_EQ("ツ.TXT", UpperAscii("ツ.txt"));
    EXPECT_NE(UpperAscii("イ.TXT"), UpperAscii("ツ.TXT"));
    EXPECT_EQ("ABC表示XYZ", UpperAscii("abc表示xyz"));
}

TEST(SjisText, ReplaceAllInPlace)
{
    struct Case {
        std::string text, search, replacement, out;
    } cases[] = {
        {"V 8.0S and 8.0S", "8.0S", "9.0S", "V 9.0S and 9.0S"},
        {"8.0S", "8.0S", "x8.0Sx", "x8.0Sx"},   // inserted text is not searched again
        {"8.0S8.0S", "8.0S", "", ""},
        {"none", "8.0S", "9", "none"},
        {"ア", "A", "B", "ア"},   // ア is 83 41: no match on a trail byte
        {std::string(120, 'x') + "8.0S", "8.0S", "10.0SP", std::string(120, 'x') + "10.0SP"},
    };
    for (auto& c : cases) {
        std::string t = c.text;
        EXPECT_EQ(c.out, ReplaceAllInPlace(t, c.search, c.replacement)) << c.text;
    }
}

TEST(SjisText, DriveRootAndFileNames)
{
    EXPECT_EQ("A:\\", DriveRootOf("A:"));
    EXPECT_EQ("A:\\", DriveRootOf("A:\\upd\\"));
    EXPECT_EQ("\\\\srv\\share\\", DriveRootOf("\\\\srv\\share\\upd\\"));
    EXPECT_EQ("", DriveRootOf("upd\\"));
    EXPECT_EQ("START", FileTitleOf("START"));
    EXPECT_EQ("START", FileTitleOf("sub\\START.LZH"));
    EXPECT_EQ("表", FileTitleOf("A:表.TXT"));
    EXPECT_EQ("表.TXT", FileNameOf("A:\\ソ\\表.TXT"));
    EXPECT_EQ("A:", FolderOf("A:表.TXT"));
    EXPECT_EQ("\\\\srv\\share\\x", SingleSeparators("\\\\srv\\\\share\\x"));
}

TEST(SjisText, InvalidSjis)
{
    EXPECT_EQ(std::string::npos, FirstInvalidSjis("表示 abc"));
    EXPECT_EQ(2u, FirstInvalidSjis("ab\x81"));
    EXPECT_EQ(1u, FirstInvalidSjis("a\x81\x20"));
    EXPECT_EQ(0u, FirstInvalidSjis("\xA0"));
}

}   // namespace
