#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "target/installed_folder.h"

namespace {

TEST(FolderFromUninstallString, Cases)
{
    const std::string longDir = "D:\\" + std::string(70, 'L') + "\\" + std::string(120, 'M') + "\\";
    struct Case {
        std::string text;
        bool result;
        std::string after;
    } cases[] = {
        {"C:\\WIN\\REMOVE.EXE -fD:\\EST\\REMOVE.LOG", 1, "D:\\EST\\"},
        {"C:\\WIN\\REMOVE.EXE -fD:\\EST\\REMOVE.LOG -y", 1, "D:\\EST\\"},
        {"C:\\WIN\\REMOVE.EXE -fD:\\REMOVE.LOG", 1, "D:\\"},
        {"C:\\WIN\\REMOVE.EXE /x", 0, "C:\\WIN\\REMOVE.EXE /x"},
        {"C:\\WIN\\REMOVE.EXE -FD:\\EST\\REMOVE.LOG", 0, "C:\\WIN\\REMOVE.EXE -FD:\\EST\\REMOVE.LOG"},
        {"", 0, ""},
        {"-fD:\\EST\\REMOVE.LOG", 0, "-fD:\\EST\\REMOVE.LOG"},                 // the switch needs its blank
        {"C:\\WIN\\REMOVE.EXE -fD:\\A\\X.LOG -fE:\\B\\Y.LOG", 1, "D:\\A\\"},   // the first switch counts
        {"C:\\WIN\\REMOVE.EXE -f D:\\EST\\REMOVE.LOG", 1, " D:\\EST\\"},       // blank kept, no drive part
        // A quoted path is taken without its quotes.
        {"C:\\WIN\\REMOVE.EXE -f\"D:\\EST\\REMOVE.LOG\"", 1, "D:\\EST\\"},
        {"C:\\WIN\\REMOVE.EXE -f\"D:\\MY EST\\表\\REMOVE.LOG\" -y", 1, "D:\\MY EST\\表\\"},
        {"C:\\WIN\\REMOVE.EXE -fD:\\MY EST\\REMOVE.LOG", 1, "D:\\MY EST\\"},   // a blank alone does not cut
        {"C:\\WIN\\REMOVE.EXE -fD:\\A -B\\REMOVE.LOG", 1, "D:\\"},             // cut at " -"
        {"C:\\WIN\\REMOVE.EXE -fREMOVE.LOG", 1, ""},
        {"C:\\WIN\\REMOVE.EXE -f", 1, ""},
        {"C:\\WIN\\REMOVE.EXE -fD:REMOVE.LOG", 1, "D:"},
        {"C:\\WIN\\REMOVE.EXE -fEST\\SUB\\REMOVE.LOG", 1, "EST\\SUB\\"},
        {"C:\\WIN\\REMOVE.EXE -fD:/EST/REMOVE.LOG", 1, "D:/EST/"},
        // Double-byte names whose trail byte is 0x5C are never split inside.
        {"C:\\WIN\\REMOVE.EXE -fD:\\表", 1, "D:\\"},
        {"C:\\WIN\\REMOVE.EXE -fD:\\ソフト\\表\\能.LOG", 1, "D:\\ソフト\\表\\"},
        {"C:\\建築\\表示能\\REMOVE.EXE -fC:\\建築\\表示能\\REMOVE.LOG -y", 1, "C:\\建築\\表示能\\"},
        {"C:\\WIN\\REMOVE.EXE -fソ", 1, ""},
        // Long texts are taken whole.
        {"C:\\WIN\\REMOVE.EXE -f" + longDir + "REMOVE.LOG", 1, longDir},
        {"C:\\WIN\\REMOVE.EXE -f" + longDir + std::string(300, 'N') + " -y", 1, longDir},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_EQ(c.result, FolderFromUninstallString(text));
        EXPECT_EQ(c.after, text);
    }
}

// Uninstall registrations written for real under HKLM (in the registry view this 32-bit program
// reads unless told otherwise) or HKCU, and removed at the end of the test.
class InstalledFolderTest : public ::testing::Test {
protected:
    // A registration name of this test run; with value == nullptr the key has no "UninstallString".
    // With a security descriptor (SDDL) the key then gets those access rights only.
    std::string Register(const std::string& base, const char* value, REGSAM view = 0, const char* sddl = nullptr,
                         HKEY root = HKEY_LOCAL_MACHINE)
    {
        std::string name = base + "-tovrin-" + std::to_string(GetCurrentProcessId());
        HKEY key;
        EXPECT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExA(root, (kUninstallKey + name).c_str(), 0, nullptr, 0, KEY_WRITE | WRITE_DAC | view,
                                  nullptr, &key, nullptr));
        if (value)
            RegSetValueExA(key, "UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                           DWORD(strlen(value) + 1));
        if (sddl) {
            PSECURITY_DESCRIPTOR sd = nullptr;
            EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sd, nullptr));
            EXPECT_EQ(ERROR_SUCCESS, RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd));
            LocalFree(sd);
        }
        RegCloseKey(key);
        created_.push_back({name, view, root});
        return name;
    }

    ~InstalledFolderTest() override
    {
        for (auto& [name, view, root] : created_) {
            HKEY parent;
            if (RegOpenKeyExA(root, kUninstallKey, 0, KEY_WRITE | view, &parent) == ERROR_SUCCESS) {
                RegDeleteKeyA(parent, name.c_str());
                RegCloseKey(parent);
            }
        }
    }

    // The folder proposed for these names, starting from the plan's folder.
    std::string Lookup(std::vector<std::string> names, bool expected)
    {
        names.resize(15);
        std::string folder = "C:\\PLAN16";
        EXPECT_EQ(expected, FindInstalledFolder(names.data(), names.size(), folder));
        return folder;
    }

private:
    struct Created {
        std::string name;
        REGSAM view;
        HKEY root;
    };
    std::vector<Created> created_;
};

TEST_F(InstalledFolderTest, ProposalFromTheRegistration)
{
    struct Case {
        const char* value;
        int result;
        std::string folder;
    } cases[] = {
        {"C:\\WIN\\REMOVE.EXE -fD:\\EST\\REMOVE.LOG", 1, "D:\\EST"},
        {"C:\\WIN\\REMOVE.EXE -fD:\\EST\\REMOVE.LOG -y", 1, "D:\\EST"},
        {"C:\\WIN\\REMOVE.EXE -fD:\\REMOVE.LOG", 1, "D:"},
        {"C:\\WIN\\REMOVE.EXE /x", 0, "C:\\PLAN16"},
        {"C:\\WIN\\REMOVE.EXE -fREMOVE.LOG", 1, ""},
        {"C:\\WIN\\REMOVE.EXE -fD:/EST/REMOVE.LOG", 1, "D:/EST/"},   // only a backslash is removed
        {"C:\\建築\\表示能\\REMOVE.EXE -fC:\\建築\\表示能\\REMOVE.LOG", 1, "C:\\建築\\表示能"},
        {"C:\\WIN\\REMOVE.EXE -fD:\\表\\REMOVE.LOG", 1, "D:\\表"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.folder, Lookup({Register("Est", c.value)}, c.result));
    }
}

TEST_F(InstalledFolderTest, LongValueIsReadWhole)
{
    std::string dir = "D:\\" + std::string(200, 'A') + "\\表示能\\" + std::string(150, 'B');
    std::string value = "C:\\WIN\\REMOVE.EXE -f" + dir + "\\REMOVE.LOG -y";
    ASSERT_GT(value.size(), 300u);
    EXPECT_EQ(dir, Lookup({Register("Long", value.c_str())}, 1));
}

TEST_F(InstalledFolderTest, WhichNameIsTaken)
{
    std::string good = Register("Good", "C:\\WIN\\REMOVE.EXE -fD:\\GOOD\\REMOVE.LOG");
    std::string other = Register("Other", "C:\\WIN\\REMOVE.EXE -fE:\\OTHER\\REMOVE.LOG");
    std::string noValue = Register("NoValue", nullptr);
    std::string noSwitch = Register("NoSwitch", "C:\\WIN\\REMOVE.EXE /x");
    std::string japanese = Register("建築設備積算", "C:\\WIN\\REMOVE.EXE -fC:\\ソフト\\REMOVE.LOG");
    // Everybody may read and delete this key, nobody may change it: as HKLM is for a user
    // without administrator rights.
    std::string readOnly = Register("ReadOnly", "C:\\WIN\\REMOVE.EXE -fG:\\RO\\REMOVE.LOG", 0, "D:P(A;;KRSD;;;WD)");
    std::string missing = "Missing-tovrin-" + std::to_string(GetCurrentProcessId());

    EXPECT_EQ("D:\\GOOD", Lookup({good, other}, 1));
    EXPECT_EQ("E:\\OTHER", Lookup({missing, other, good}, 1));
    EXPECT_EQ("C:\\ソフト", Lookup({missing, japanese}, 1));
    EXPECT_EQ("G:\\RO", Lookup({readOnly, good}, 1));
    // The 15th name is still tried.
    std::vector<std::string> fifteen(14, missing);
    fifteen.push_back(good);
    EXPECT_EQ("D:\\GOOD", Lookup(fifteen, 1));
    // The first empty name ends the list.
    EXPECT_EQ("C:\\PLAN16", Lookup({"", good}, 0));
    EXPECT_EQ("C:\\PLAN16", Lookup({missing, "", good}, 0));
    EXPECT_EQ("C:\\PLAN16", Lookup({}, 0));
    // The first key that opens ends the search, whatever it holds.
    EXPECT_EQ("C:\\PLAN16", Lookup({noValue, good}, 0));
    EXPECT_EQ("C:\\PLAN16", Lookup({noSwitch, good}, 0));
}

// A registration in the 64-bit registry view only (a 64-bit setup wrote it) or only the user's own
// is found too. Each name is looked for in the 32-bit view, the 64-bit view and the user's
// registrations, in that order, before the next name.
TEST_F(InstalledFolderTest, BothRegistryViewsAndTheUsersOwnRegistrations)
{
    std::string only64 = Register("Only64", "C:\\WIN\\REMOVE.EXE -fF:\\X64\\REMOVE.LOG", KEY_WOW64_64KEY);
    std::string onlyUser =
        Register("OnlyUser", "C:\\WIN\\REMOVE.EXE -fH:\\USER\\REMOVE.LOG", 0, nullptr, HKEY_CURRENT_USER);
    std::string everywhere = Register("Everywhere", "C:\\WIN\\REMOVE.EXE -fD:\\V32\\REMOVE.LOG", KEY_WOW64_32KEY);
    Register("Everywhere", "C:\\WIN\\REMOVE.EXE -fD:\\V64\\REMOVE.LOG", KEY_WOW64_64KEY);
    Register("Everywhere", "C:\\WIN\\REMOVE.EXE -fD:\\USER\\REMOVE.LOG", 0, nullptr, HKEY_CURRENT_USER);
    std::string machineAndUser =
        Register("MachineAndUser", "C:\\WIN\\REMOVE.EXE -fE:\\V64\\REMOVE.LOG", KEY_WOW64_64KEY);
    Register("MachineAndUser", "C:\\WIN\\REMOVE.EXE -fE:\\USER\\REMOVE.LOG", 0, nullptr, HKEY_CURRENT_USER);
    std::string good = Register("Good", "C:\\WIN\\REMOVE.EXE -fD:\\GOOD\\REMOVE.LOG");
    std::string missing = "Missing-tovrin-" + std::to_string(GetCurrentProcessId());

    EXPECT_EQ("F:\\X64", Lookup({only64}, 1));
    EXPECT_EQ("H:\\USER", Lookup({onlyUser}, 1));
    EXPECT_EQ("D:\\V32", Lookup({everywhere}, 1));
    EXPECT_EQ("E:\\V64", Lookup({machineAndUser}, 1));
    EXPECT_EQ("F:\\X64", Lookup({missing, only64, good}, 1));
    EXPECT_EQ("H:\\USER", Lookup({onlyUser, good}, 1));
}

}   // namespace
