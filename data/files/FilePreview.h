#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace files::file_preview {

// The extension of a file name: the lower-cased text after its last ".", when that "." is not the
// first character; else empty (".profile" and "README" have none).
QString nameExtension(const QString &name);

// Whether the system can show a file of that name: the previewer's own kinds or plain text.
bool canPreviewName(const QString &name);
// Whether the phone folder page previews the file when it is tapped: the previewer's own kinds.
bool previewsOnTap(const QString &name);

// Shows a local file in the system's previewer; true when it was shown. The built-in value shows
// nothing and answers false, so callers fall back to sharing or opening the file another way.
using Previewer = std::function<QCoro::Task<bool>(QString path)>;
Previewer &previewLocalFile();

} // namespace files::file_preview
