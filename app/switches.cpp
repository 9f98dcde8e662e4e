#include "app/switches.h"

#include <vector>

#include "framework/sjis_text.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Words of a command line: blanks separate them outside quotes; a quote opens or closes a quoted
// part anywhere in a word and is dropped. The second byte of a double-byte character is never a
// quote or a blank in Shift-JIS, but it is skipped as part of its character all the same.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        if (i >= text.size())
            break;
        std::string word;
        bool quoted = false;
        while (i < text.size() && (quoted || !IsBlank(text[i]))) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == '"') {
                quoted = !quoted;
                ++i;
            } else if (CharLength(text, i) == 2) {
                word.append(text, i, 2);
                i += 2;
            } else {
                word += text[i++];
            }
        }
        words.push_back(word);
    }
    return words;
}

bool IsSwitch(const std::string& word) { return !word.empty() && (word[0] == '/' || word[0] == '-'); }

}   // namespace

Switches ReadSwitches(const std::string& arguments)
{
    Switches switches;
    const std::vector<std::string> words = Words(arguments);
    for (const std::string& word : words)
        switches.Given = switches.Given || IsSwitch(word);
    if (!switches.Given)
        return switches;
    for (const std::string& word : words) {
        if (!IsSwitch(word)) {
            switches.Refused = word;
            return switches;
        }
        // The name is ASCII; only it is upper-cased, the value keeps its bytes.
        const size_t equals = word.find('=');
        const std::string name = UpperAscii(word.substr(1, equals == std::string::npos ? equals : equals - 1));
        const bool hasValue = equals != std::string::npos;
        const std::string value = hasValue ? word.substr(equals + 1) : std::string();
        if (name == "SILENT" && !hasValue) {
            if (switches.Mode == RunMode::Wizard)
                switches.Mode = RunMode::Silent;
        } else if (name == "VERYSILENT" && !hasValue) {
            switches.Mode = RunMode::VerySilent;
        } else if ((name == "?" || name == "HELP") && !hasValue) {
            switches.Help = true;
        } else if (name == "DIR" && !value.empty()) {
            switches.Folder = value;
        } else if (name == "LOG" && !value.empty()) {
            switches.LogPath = value;
        } else {
            switches.Refused = word;
            return switches;
        }
    }
    return switches;
}

std::string ArgumentsOf(const std::string& commandLine)
{
    size_t i = 0;
    bool quoted = false;
    while (i < commandLine.size() && (quoted || !IsBlank(commandLine[i]))) {
        if (commandLine[i] == '"')
            quoted = !quoted;
        i += CharLength(commandLine, i);
    }
    while (i < commandLine.size() && IsBlank(commandLine[i]))
        ++i;
    return commandLine.substr(i);
}

Switches ProgramSwitches;

const char kSwitchHelp[] = "Tovrin.exe [/SILENT | /VERYSILENT] [/DIR=\"フォルダ\"] [/LOG=\"ファイル\"]\n"
                           "\n"
                           "/SILENT\n"
                           "　ページとメッセージを出さずに更新します（背景と進行状況は表示します）。\n"
                           "/VERYSILENT\n"
                           "　何も表示せずに更新します。\n"
                           "/DIR=\"フォルダ\"\n"
                           "　システムのフォルダ（省略時は登録情報から探します）。\n"
                           "/LOG=\"ファイル\"\n"
                           "　更新ログの書き込み先（省略時はシステムのフォルダの TOVRIN.LOG）。\n"
                           "/? または /HELP\n"
                           "　この説明を表示します。\n"
                           "\n"
                           "終了コード\n"
                           "0　更新が完了しました。\n"
                           "1　何も変更していません（取消、フォルダ不適合、書き込み前の確認で中止）。\n"
                           "2　info.txt またはスイッチが正しくありません。\n"
                           "3　一部だけ更新されています。もう一度実行してください。";
