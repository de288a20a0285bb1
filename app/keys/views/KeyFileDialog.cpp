#include "app/keys/views/KeyFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace keys {

void setUpKeyFileDialog(QFileDialog &dialog)
{
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QString keys = QDir::home().filePath(QStringLiteral(".ssh"));
    dialog.setDirectory(QFileInfo(keys).isDir() ? keys : QDir::homePath());
    dialog.setFilter(dialog.filter() | QDir::Hidden);
}

} // namespace keys
