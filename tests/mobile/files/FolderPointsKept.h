#pragma once

// The folder page's points, empty for a test and given back after it, so the joins a test runs do
// not outlive it.

#include "mobile/files/browse/FolderPage.h"
#include "tests/support/KeptPoint.h"

namespace files_test {

struct FolderPointsKept {
    testing_support::KeptPoint<mobile::files::FolderSheets> sheets{mobile::files::folderSheets()};
    testing_support::KeptPoint<mobile::files::LocalPreviews> previews{mobile::files::localPreviews()};
    testing_support::KeptPoint<mobile::files::FolderDrops> drops{mobile::files::folderDrops()};
};

} // namespace files_test
