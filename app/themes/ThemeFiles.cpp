#include "app/themes/ThemeFiles.h"

#include "app/kit/Dialogs.h"
#include "app/kit/Toast.h"
#include "app/themes/ThemeTexts.h"
#include "app/themes/service/MyThemes.h"
#include "terminal/CustomTheme.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QSaveFile>
#include <QStringDecoder>

namespace themes {

using terminal::ThemeImportError;
using terminal::ThemeImportException;

namespace {

// Texts with a name, made outside the coroutines (GCC mishandles initializer lists inside them).
QString withName(const MT &mt, const char *key, const QString &name)
{
    return mt.t(QString::fromLatin1(key), {{QStringLiteral("name"), name}});
}

} // namespace

QString importErrorText(const MT &mt, const ThemeImportException &error)
{
    switch (error.kind()) {
    case ThemeImportError::notJson:
        return mt.t(QStringLiteral("errNotJson"));
    case ThemeImportError::notTheme:
        return mt.t(QStringLiteral("errNotTheme"));
    case ThemeImportError::newer:
        return mt.t(QStringLiteral("errNewer"));
    case ThemeImportError::missing:
        return mt.t(QStringLiteral("errMissing"), {{QStringLiteral("field"), error.detail()}});
    case ThemeImportError::tooLarge:
        return mt.t(QStringLiteral("errTooLarge"));
    }
    return mt.t(QStringLiteral("errNotJson"));
}

std::optional<QString> writeThemeFile(const QString &path, const terminal::TerminalTheme &theme)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    const QByteArray bytes = terminal::custom_theme::exportTheme(theme).toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit()) return file.errorString();
    return std::nullopt;
}

std::variant<QString, ThemeImportException> readThemeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return ThemeImportException(ThemeImportError::notJson, file.errorString());
    if (file.size() > themeFileLimit) return ThemeImportException(ThemeImportError::tooLarge);
    const QByteArray bytes = file.read(themeFileLimit + 1);
    if (bytes.size() > themeFileLimit) return ThemeImportException(ThemeImportError::tooLarge);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError()) return ThemeImportException(ThemeImportError::notJson);
    return text;
}

std::variant<MyTheme, ThemeImportException> importThemeText(MyThemes &themes, const QString &text)
{
    try {
        return themes.add(terminal::custom_theme::importTheme(text));
    } catch (const ThemeImportException &error) {
        return error;
    }
}

QCoro::Task<void> exportThemeFlow(QWidget *context, terminal::TerminalTheme theme)
{
    QPointer<QWidget> screen(context);
    const MT mt = MT::of(context);
    const QString path = QFileDialog::getSaveFileName(context, mt.t(QString::fromLatin1("saveFile")),
                                                      terminal::custom_theme::themeFileName(theme),
                                                      QString::fromLatin1("JSON (*.json)"));
    if (path.isEmpty() || !screen) co_return;
    if (auto error = writeThemeFile(path, theme)) {
        qWarning("Theme not exported: %s", qUtf8Printable(*error));
        const auto notExportedText = mt.t(QString::fromLatin1("notExported"));
        co_await kit::dialogs::tell(screen, notExportedText, *error);
    }
}

QCoro::Task<void> importThemeFlow(QWidget *context, MyThemes &themes, From from)
{
    QPointer<QWidget> screen(context);
    const MT mt = MT::of(context);
    const QString refused = mt.t(QString::fromLatin1("notImported"));
    QString text;
    if (from == From::file) {
        const QString path = QFileDialog::getOpenFileName(context, mt.t(QString::fromLatin1("importTheme")), {},
                                                          QString::fromLatin1("JSON (*.json);;* (*)"));
        if (path.isEmpty() || !screen) co_return;
        auto read = readThemeFile(path);
        if (auto *error = std::get_if<ThemeImportException>(&read)) {
            const QString message = importErrorText(mt, *error);
            co_await kit::dialogs::tell(screen, refused, message);
            co_return;
        }
        text = std::get<QString>(read);
    } else {
        text = QApplication::clipboard()->text();
        if (text.trimmed().isEmpty()) {
            const auto errEmptyText = mt.t(QString::fromLatin1("errEmpty"));
            co_await kit::dialogs::tell(screen, refused, errEmptyText);
            co_return;
        }
    }
    if (!screen) co_return;
    auto result = importThemeText(themes, text);
    if (auto *error = std::get_if<ThemeImportException>(&result)) {
        const QString message = importErrorText(mt, *error);
        co_await kit::dialogs::tell(screen, refused, message);
        co_return;
    }
    kit::showToast(screen, withName(mt, "imported", std::get<MyTheme>(result).theme.name));
}

QCoro::Task<bool> confirmDelete(QWidget *context, QString name)
{
    const MT mt = MT::of(context);
    const QString title = withName(mt, "deleteTitle", name);
    const auto message = mt.t(QString::fromLatin1("deleteText"));
    const auto deleteLabel = mt.t(QString::fromLatin1("delete"));
    co_return co_await kit::dialogs::askYesNo(context, title, message, deleteLabel, kit::dialogs::Danger::yes);
}

} // namespace themes
