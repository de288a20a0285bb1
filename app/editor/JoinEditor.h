#pragma once

namespace editor {

// Sets the file screens' editor hooks: the SFTP page's editor tabs.
void joinEditor();

} // namespace editor
