#pragma once

// PuTTY's saved sessions from a registry export (.reg) as regedit writes it: "Windows Registry
// Editor Version 5.00" in UTF-16LE with a byte-order mark, or "REGEDIT4" in the 8-bit code page.
// Session names are URL-encoded in their key names; numbers are dwords.

#include "core_api/wire/records/ToolsRecords.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvik::imports {

// Larger than any real export of sessions; a bound so that a wrong file cannot fill memory.
constexpr std::size_t kMostRegBytes = 16u << 20;

// The bytes of a .reg file as UTF-8: UTF-16 by its byte-order mark, UTF-8, or else Windows-1252.
std::string registryText(std::string_view bytes);

// The sessions of the export; one that cannot be a host is skipped with a note. Throws
// ImportError when the file is not a registry export or holds no PuTTY session.
wire::PuttyImport importPuttyReg(std::string_view bytes);

} // namespace zelvik::imports
