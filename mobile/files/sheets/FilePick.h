#pragma once

#include "data/files/PickedFile.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace mobile::files {

// Asks the user for local files through the system's open dialog (any kind of file) and reads a
// picked text file within a limit.
class FilePick final {
public:
    FilePick() = delete;

    // The open dialog: one file or several; the chosen paths, empty when cancelled. Tests replace it.
    using Panel = std::function<QCoro::Task<QStringList>(QWidget *context, bool several)>;
    static Panel &panel();

    static QCoro::Task<std::optional<QString>> path(QWidget *context);
    static QCoro::Task<QStringList> paths(QWidget *context);
    // One picked file's name and text; none when cancelled. Fails with ::files::PickedFileError.
    static QCoro::Task<std::optional<::files::PickedFile>> file(QWidget *context, qint64 limit = ::files::kPickLimit);
    static QCoro::Task<std::optional<QString>> text(QWidget *context);
};

} // namespace mobile::files
