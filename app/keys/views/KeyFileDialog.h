#pragma once

class QFileDialog;

namespace keys {

// Sets up a key file picker of either shell: it opens in ~/.ssh (the home folder when there is
// none), where keys are kept, lists hidden files and folders and takes one existing file.
void setUpKeyFileDialog(QFileDialog &dialog);

} // namespace keys
