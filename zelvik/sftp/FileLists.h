#pragma once

// Files and folders of this machine as the file operations answer them (no connection id), and
// what the operations of every machine share. Every function throws std::runtime_error with a
// message that starts with the path it is about.

#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/EditRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::sftp {

// `folder` and `name` joined by one "/".
std::string childPath(const std::string &folder, const std::string &name);
// Entries by name, bytewise, so that a listing reads the same each time.
void sortByName(std::vector<wire::FileItem> &items);
// True for a name that is one entry of a folder: not empty, ".", ".." nor holding "/".
bool isPlainName(std::string_view name);
// The last part of a path ("/" for the root).
std::string baseName(const std::string &path);
// File bytes as UTF-8 text: each byte that is no part of a valid sequence becomes U+FFFD; when
// `cut` (the bytes stop before the file does) a character cut at the end is left out.
std::string textFromBytes(std::string_view bytes, bool cut);
// Names and paths are bytes, but the app's strings are UTF-8: every byte that is no part of a
// valid UTF-8 sequence crosses as one character U+10FF80..U+10FFFF (the byte plus 0x10FF00), and
// so does each byte of a character that is itself in that range, so that any path survives the
// way there and back exactly. Messages that quote paths cross the same way.
std::string pathToWire(std::string_view bytes);
// The bytes of a path the app sent (valid UTF-8).
std::string pathFromWire(std::string_view text);
// The answer to creating the empty file `path`: the file as opened, with nothing in it.
wire::EditFile createdFile(const std::string &path, wire::FileItem item);

// The home folder of the user running the app. Throws with a message when there is none.
std::string localHome();
// The entries of a folder of this machine, without "." and ".."; a symbolic link is a folder when
// it points at one. Throws with a message when the folder cannot be listed.
std::vector<wire::FileItem> listLocalFolder(const std::string &path);
void makeLocalFolder(const std::string &path);
// Fails when `to` exists.
void renameLocal(const std::string &from, const std::string &to);
// A file, or a folder with everything inside it; symbolic links are removed, never followed.
void deleteLocal(const std::string &path);
void changeLocalMode(const std::string &path, uint32_t mode);
void changeLocalOwner(const std::string &path, std::optional<uint32_t> uid, std::optional<uint32_t> gid);
std::string readLocalText(const std::string &path, uint64_t maxBytes);
// Fails when something named `path` exists (an existing file is never truncated).
wire::EditFile createLocalFile(const std::string &path);

} // namespace zelvik::sftp
