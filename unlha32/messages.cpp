#include "messages.h"

#include "framework/sjis_text.h"

namespace unlha {

void put_message(char* out, unsigned long size, const std::string& text) {
  if (!out || size == 0) return;
  size_t room = size - 1, n = 0;
  while (n < text.size()) {
    size_t step = CharLength(text, n);
    if (n + step > room) break;
    n += step;
  }
  text.copy(out, n);
  out[n] = '\0';
}

std::string printable(const std::string& name) {
  std::string s;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (CharLength(name, i) == 2) {
      s += name[i];
      s += name[++i];
    } else {
      // A lone lead byte would take the next byte of the message as its second half.
      s += (c < 0x20 || c == 0x7F || lha::is_lone_lead(name, i)) ? '?' : name[i];
    }
  }
  return s;
}

std::string message_for_command(CommandError e, const std::string& detail) {
  const std::string d = printable(detail);
  switch (e) {
    case CommandError::Empty: return "コマンドが指定されていません。";
    case CommandError::UnknownCommand: return "コマンド " + d + " は使用できません（e または x）。";
    case CommandError::UnknownSwitch: return "スイッチ " + d + " は使用できません。";
    case CommandError::MissingWorkFolder: return "スイッチ -w に作業フォルダが指定されていません。";
    case CommandError::MissingArchive: return "書庫ファイルが指定されていません。";
    case CommandError::ExtraArgument: return "余分な指定があります: " + d;
    case CommandError::None: break;
  }
  return "コマンドラインが正しくありません。";
}

std::string message_archive_missing(const std::string& archive) {
  return "書庫ファイル " + printable(archive) + " が見つかりません。";
}

std::string message_archive_unreadable(const std::string& archive) {
  return "書庫ファイル " + printable(archive) + " を読み込めません。";
}

std::string message_archive_error(const std::string& archive, lha::Error e) {
  const std::string a = printable(archive);
  switch (e) {
    case lha::Error::NotArchive: return a + " は LHA 書庫ではありません。";
    case lha::Error::Truncated: return "書庫ファイル " + a + " が途中で切れています。";
    case lha::Error::HeaderChecksum:
    case lha::Error::HeaderCrc: return "書庫ファイル " + a + " のヘッダのチェックサムが一致しません。";
    case lha::Error::Io: return "書庫ファイル " + a + " を読み込めません。";
    default: return "書庫ファイル " + a + " のヘッダが壊れています。";
  }
}

std::string message_member_error(const std::string& archive, const std::string& member, lha::Error e,
                                 const std::string& method) {
  const std::string a = printable(archive), m = printable(member);
  switch (e) {
    case lha::Error::UnsupportedMethod:
      return "書庫ファイル " + a + " の " + m + " は未対応の圧縮形式 " + printable(method) + " です。";
    case lha::Error::DataCrc:
      return "書庫ファイル " + a + " の " + m + " は CRC が一致しません（データが壊れています）。";
    case lha::Error::Truncated: return "書庫ファイル " + a + " の " + m + " の途中で書庫が切れています。";
    case lha::Error::Io: return "書庫ファイル " + a + " の " + m + " を読み込めません。";
    case lha::Error::Write: return m + " を書き込めません（" + a + " の展開中）。";
    default: return "書庫ファイル " + a + " の " + m + " のデータが壊れています。";
  }
}

std::string message_bad_name(const std::string& archive, const std::string& member, lha::NameProblem p) {
  const std::string head = "書庫ファイル " + printable(archive) + " の " + printable(member);
  switch (p) {
    case lha::NameProblem::ParentReference: return head + " は展開先フォルダの外を指すため展開できません。";
    case lha::NameProblem::DeviceName: return head + " はデバイス名のため展開できません。";
    case lha::NameProblem::Empty: return head + " は名前が空のため展開できません。";
    default: return head + " はファイル名に使えない文字を含むため展開できません。";
  }
}

std::string message_destination(const std::string& folder) {
  return "展開先フォルダ " + printable(folder) + " を作成できません。";
}

std::string message_path_too_long(const std::string& path) { return printable(path) + " はパスが長すぎます。"; }

std::string message_folder_in_the_way(const std::string& path) {
  return printable(path) + " と同じ名前のフォルダまたはファイルがあるため展開できません。";
}

std::string message_cannot_create(const std::string& path) { return printable(path) + " を作成できません。"; }

std::string message_cannot_write(const std::string& path) { return printable(path) + " を書き込めません。"; }

std::string message_cannot_replace(const std::string& path) {
  return printable(path) + " を置き換えられません（元のファイルはそのままです）。";
}

}  // namespace unlha
