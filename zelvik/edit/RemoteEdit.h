#pragma once

// Editing a file of a server whole over SFTP: reading it with a stamp of the version read, and
// writing it back. A save first checks the stamp (size, modification time and a hash of the
// content), so a change made on the server meanwhile is reported, never overwritten unasked.
// The safe way writes a hidden file beside the original, gives it the original's permissions
// (and its owner where the login may), and renames it over the original
// (posix-rename@openssh.com), so a dropped connection never leaves a half-written file; when the
// owner would change, the caller decides. Writing in place truncates and rewrites the file.
// Symbolic links are followed: the file they point at is edited, the link stays.
// Runs on the connection's thread; failures throw SftpError naming the path.

#include "zelvik/sftp/SftpClient.h"

#include "core_api/wire/records/EditRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvik::edit {

wire::EditOpen openForEdit(sftp::SftpClient &client, const std::string &path, uint64_t limit);

wire::EditSave saveEdited(sftp::SftpClient &client, const std::string &path, const std::vector<uint8_t> &content,
                          const std::optional<wire::EditStamp> &expected, wire::SaveWay way, uint64_t limit);

// The stamp of content as read or written with the entry's size and time.
wire::EditStamp stampOf(const wire::FileItem &item, const std::vector<uint8_t> &content);

} // namespace zelvik::edit
