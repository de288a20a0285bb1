#include "mobile/files/sheets/FilePick.h"

#include "app/kit/Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>

namespace mobile::files {

FilePick::Panel &FilePick::panel()
{
    static Panel panel = [](QWidget *context, bool several) -> QCoro::Task<QStringList> {
        // The Linux open dialog has no kinds to choose from: every file is offered. It starts in
        // the home folder, not wherever the app was started from, and fits the phone's window.
        QFileDialog dialog(context, QString(), QDir::homePath());
        dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        kit::fitToParentWindow(dialog);
        if (dialog.exec() != QDialog::Accepted) co_return QStringList();
        co_return dialog.selectedFiles();
    };
    return panel;
}

QCoro::Task<std::optional<QString>> FilePick::path(QWidget *context)
{
    const QStringList chosen = co_await panel()(context, false);
    if (chosen.isEmpty()) co_return std::nullopt;
    co_return chosen.front();
}

QCoro::Task<QStringList> FilePick::paths(QWidget *context) { co_return co_await panel()(context, true); }

QCoro::Task<std::optional<::files::PickedFile>> FilePick::file(QWidget *context, qint64 limit)
{
    const auto chosen = co_await path(context);
    if (!chosen) co_return std::nullopt;
    co_return ::files::readPickedFile(*chosen, limit);
}

QCoro::Task<std::optional<QString>> FilePick::text(QWidget *context)
{
    const auto picked = co_await file(context);
    if (!picked) co_return std::nullopt;
    {
        auto kept = picked->text;
        co_return kept;
    }
}

} // namespace mobile::files
