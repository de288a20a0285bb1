#pragma once

// Folders of this machine as the file operations answer them (no connection id), and what the
// listings of every machine share.

#include "core_api/wire/records/CommonRecords.h"

#include <string>
#include <vector>

namespace zelvik::sftp {

// `folder` and `name` joined by one "/".
std::string childPath(const std::string &folder, const std::string &name);
// Entries by name, bytewise, so that a listing reads the same each time.
void sortByName(std::vector<wire::FileItem> &items);

// The home folder of the user running the app. Throws with a message when there is none.
std::string localHome();
// The entries of a folder of this machine, without "." and ".."; a symbolic link is a folder when
// it points at one. Throws with a message when the folder cannot be listed.
std::vector<wire::FileItem> listLocalFolder(const std::string &path);

} // namespace zelvik::sftp
