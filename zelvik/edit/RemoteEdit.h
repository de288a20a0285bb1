#pragma once

// Editing a file of a server whole over SFTP: reading it with a stamp of the version read, and
// writing it back. A save first checks the stamp (size, modification time and a hash of the
// content), so a change made on the server meanwhile is reported, never overwritten unasked.
// The safe way writes a hidden file beside the original, gives it the original's permissions
// (and its owner where the login may), and renames it over the original
// (posix-rename@openssh.com), so a dropped connection never leaves a half-written file; when the
// owner would change, the caller decides. Writing in place truncates and rewrites the file.
// Symbolic links are followed: the file they point at is edited, the link stays.
// A hidden file that a dropped connection kept from being removed is remembered for the run, by
// `server` (its host key) and file, and removed by the next open or save of the file on any
// connection to that server. After a safe save, hidden files of exactly that file's pattern
// (".name.qv-" 12 lowercase hex ".tmp", plain files, never links) not written for ten minutes
// by the server's clock are removed too: a listing of the folder, at most once per file every
// ten minutes and of at most 10,000 entries. An empty `server` remembers and sweeps nothing.
// Runs on the connection's thread; failures throw SftpError naming the path.

#include "zelvik/sftp/SftpClient.h"

#include "core_api/wire/records/EditRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvik::edit {

wire::EditOpen openForEdit(sftp::SftpClient &client, const std::string &server, const std::string &path,
                           uint64_t limit);

wire::EditSave saveEdited(sftp::SftpClient &client, const std::string &server, const std::string &path,
                          const std::vector<uint8_t> &content, const std::optional<wire::EditStamp> &expected,
                          wire::SaveWay way, uint64_t limit);

// The stamp of content as read or written with the entry's size and time.
wire::EditStamp stampOf(const wire::FileItem &item, const std::vector<uint8_t> &content);

} // namespace zelvik::edit
