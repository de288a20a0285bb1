#pragma once

// Hosts from CSV text (RFC 4180): a header row naming the columns, comma- or semicolon-separated
// (spreadsheets in much of Europe write semicolons), quoted fields with doubled quotes and line
// breaks, CRLF or LF line ends, and a leading byte-order mark.

#include "core_api/wire/records/ToolsRecords.h"

#include <cstddef>
#include <string_view>

namespace zelvik::imports {

// Text larger than this is refused whole: no spreadsheet of hosts comes near it.
constexpr std::size_t kMostCsvBytes = 4u << 20;

// The rows as hosts; a row that cannot be a host is skipped with a note naming its line. Throws
// ImportError when the text as a whole cannot be read: too large, no "Hostname/IP" column, or a
// quoted field that is never closed.
wire::ImportResult importCsv(std::string_view text);

} // namespace zelvik::imports
