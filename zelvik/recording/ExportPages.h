#pragma once

// The self-contained HTML pages of an export. The player page paints the screens that our
// emulator produced while the recording was fed through it (styled rows, a full screen at
// intervals so that a seek applies few frames), so no terminal emulator runs in the browser.
// Everything from the recording, the server and the user (output, titles, notes, labels) travels
// as JSON inside a non-executed script element with "<", ">" and "&" written as \u escapes, and
// the page's script puts it on screen as text only: nothing in it can end the element, add
// markup or run.

#include "zelvik/recording/RecordingFile.h"
#include "zelvik/recording/RecordingStore.h"

#include "core_api/wire/records/RecordingRecords.h"

#include <string>
#include <string_view>
#include <vector>

namespace zelvik::recording {

// A full screen is sent every this many frames.
constexpr size_t kKeyframeEvery = 200;

// JSON text made safe to stand inside a script element.
std::string scriptSafe(std::string_view json);

// The player's data: screens, text lines, commands and notes, as JSON.
std::string playerData(const RecordingMeta &meta, const std::vector<Block> &blocks,
                       const std::vector<wire::RecordingNoteItem> &notes, bool showServer);
// The player page holding either the data itself or, with a password, the data sealed for the
// browser (one of the two is empty).
std::string playerPage(std::string_view data, std::string_view sealed, std::string_view labels,
                       std::string_view language);
// The page that asks for the password and then offers the report zip under `reportName`.
std::string reportPasswordPage(std::string_view sealed, std::string_view labels, std::string_view language,
                               std::string_view reportName);

} // namespace zelvik::recording
