/*
 * parse_command resets the Command, splits the line into words with split_words, maps the first
 * word to the verb, then reads each later word as switches or as an operand and stores the first
 * two operands as archive and destination. Each error returns at once, with detail naming the
 * offending word or switch.
 */
#include "command.h"

#include "framework/sjis_text.h"

namespace unlha {

std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    // Both bytes of a double-byte character are copied together, so a second byte equal to a quote
    // or a space neither toggles quoting nor ends the word.
    if (CharLength(line, i) == 2) {
      word += line[i];
      word += line[++i];
      in_word = true;
    } else if (c == '"') {
      quoted = !quoted;
      // Setting in_word means that "" on its own still yields an empty word.
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += static_cast<char>(c);
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

namespace {

// The command word: 'e' or 'x', in either case; 0 for anything else.
char verb_of(const std::string& word) {
  if (word == "e" || word == "E") return 'e';
  if (word == "x" || word == "X") return 'x';
  return 0;
}

// One word of switches after its '-': each letter a switch, -w taking the rest of the word.
CommandError read_switches(const std::string& w, Command& cmd, std::string& detail) {
  for (size_t k = 1; k < w.size(); ++k) {
    char s = w[k];
    if (s == 'm' || s == 'M' || s == 'c' || s == 'C' || s == 'n' || s == 'N') {
      // An optional digit: "-m1" is the same as "-m", "-m0" switches it off.
      bool on = true;
      // Only one digit is read, and the letters after it are further switches: "-m0c" turns quiet
      // off and overwrite on.
      if (k + 1 < w.size() && w[k + 1] >= '0' && w[k + 1] <= '9') on = w[++k] != '0';
      if (s == 'm' || s == 'M')
        cmd.quiet = on;
      else if (s == 'n' || s == 'N')
        cmd.no_progress = on;
      else
        cmd.overwrite = on;
    } else if (s == 'w' || s == 'W') {
      // The rest of the word is the folder, so "-wtmp" gives "tmp" and the loop ends without
      // reading those letters as switches.
      cmd.work_folder = w.substr(k + 1);
      if (cmd.work_folder.empty()) {
        detail = w;
        return CommandError::MissingWorkFolder;
      }
      break;
    } else {
      detail = std::string("-") + s;
      return CommandError::UnknownSwitch;
    }
  }
  return CommandError::None;
}

}  // namespace

CommandError parse_command(const std::string& line, Command& cmd, std::string& detail) {
  cmd = Command();
  detail.clear();
  std::vector<std::string> words = split_words(line);
  if (words.empty()) return CommandError::Empty;
  cmd.verb = verb_of(words[0]);
  if (cmd.verb == 0) {
    detail = words[0];
    return CommandError::UnknownCommand;
  }
  std::vector<std::string> operands;
  bool switches_done = false;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    // After "--" every word is an operand, and a lone "-" is always one because it has no switch
    // letter.
    if (!switches_done && w == "--") {
      switches_done = true;
    } else if (switches_done || w.size() < 2 || w[0] != '-') {
      operands.push_back(w);
    } else if (CommandError e = read_switches(w, cmd, detail); e != CommandError::None) {
      return e;
    }
  }
  if (operands.empty()) return CommandError::MissingArchive;
  if (operands.size() > 2) {
    detail = operands[2];
    return CommandError::ExtraArgument;
  }
  cmd.archive = operands[0];
  if (operands.size() == 2) cmd.destination = operands[1];
  return CommandError::None;
}

}  // namespace unlha
