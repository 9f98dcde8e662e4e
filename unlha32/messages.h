// Messages of the library: Japanese, code page 932 (this folder is compiled with
// -fexec-charset=CP932), each naming the archive or member and what went wrong.
#pragma once
#include <string>

#include "command.h"
#include "lha/error.h"
#include "lha/names.h"

namespace unlha {

// Copies `text` into `out` (room for `size` bytes, terminator included), cut at a character
// boundary so that no double-byte character is split. Nothing is written when size is 0.
void put_message(char* out, unsigned long size, const std::string& text);

// A name from an archive, fit for a message: control characters and lead bytes without their
// second half shown as '?'.
std::string printable(const std::string& name);

std::string message_for_command(CommandError e, const std::string& detail);
std::string message_archive_missing(const std::string& archive);
std::string message_archive_unreadable(const std::string& archive);
// An error of the archive as a whole (headers); `member` may be empty.
std::string message_archive_error(const std::string& archive, lha::Error e);
// An error while decoding one member.
std::string message_member_error(const std::string& archive, const std::string& member, lha::Error e,
                                 const std::string& method);
std::string message_bad_name(const std::string& archive, const std::string& member, lha::NameProblem p);
std::string message_destination(const std::string& folder);
std::string message_path_too_long(const std::string& path);
std::string message_folder_in_the_way(const std::string& path);
std::string message_cannot_create(const std::string& path);
std::string message_cannot_write(const std::string& path);
std::string message_cannot_replace(const std::string& path);

}  // namespace unlha
