#include "app/enrolment/views/KitSaveDialog.h"

#include "app/kit/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>

namespace enrolment {

namespace {

const QStringList &fallbackFonts()
{
    static const QStringList paths{QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                                   QStringLiteral("/usr/share/fonts/TTF/DejaVuSans.ttf")};
    return paths;
}

} // namespace

KitSaveTarget systemKitSaveTarget(QWidget *parent)
{
    KitSaveTarget target;
    QPointer<QWidget> owner(parent);
    target.pickPath = [owner](QString suggested) -> QCoro::Task<std::optional<QString>> {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QFileDialog dialog(owner, QString(), QDir(folder).filePath(suggested), QStringLiteral("PDF (*.pdf)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        dialog.setFileMode(QFileDialog::AnyFile);
        kit::fitToParentWindow(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) co_return std::nullopt;
        co_return dialog.selectedFiles().front();
    };
    target.fallbackFont = []() -> std::optional<QString> {
        for (const QString &path : fallbackFonts())
            if (QFileInfo(path).isReadable()) return path;
        return std::nullopt;
    };
    target.logo = []() -> std::optional<QByteArray> {
        QFile logo(QStringLiteral(":/assets/logo-1024.png"));
        if (!logo.open(QIODevice::ReadOnly)) return std::nullopt;
        return logo.readAll();
    };
    return target;
}

} // namespace enrolment
