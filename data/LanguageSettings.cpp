#include "data/LanguageSettings.h"

#include "data/AppFolders.h"
#include "data/PrivateFiles.h"
#include "l10n/Language.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

#include <exception>

namespace l10n {

LanguageSettings &LanguageSettings::instance()
{
    static LanguageSettings *settings = new LanguageSettings(
        QDir(appdata::AppFolders::applicationSupport()).filePath(QStringLiteral("language")));
    return *settings;
}

QString LanguageSettings::inForce()
{
    if (const auto &code = instance().code()) return *code;
    return resolveLanguage(QLocale::system().uiLanguages());
}

LanguageSettings::LanguageSettings(QString file, QObject *parent) : QObject(parent), _file(std::move(file)) { }

void LanguageSettings::load()
{
    _code.reset();
    QFile in(_file);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly)) {
            qWarning().noquote() << "Language not read:" << in.errorString();
        } else {
            // A language code is a few bytes; a larger file is not ours.
            const QString code = QString::fromUtf8(in.read(64)).trimmed();
            if (isLanguage(code)) _code = code;
        }
    }
    emit changed();
}

bool LanguageSettings::choose(const std::optional<QString> &code)
{
    if (code && !isLanguage(*code)) return false;
    _code = code;
    emit changed();
    try {
        if (code) {
            appdata::PrivateFiles::writeBytesSync(_file, code->toUtf8());
        } else if (QFile::exists(_file) && !QFile::remove(_file)) {
            qWarning().noquote() << "Language not saved: the file" << _file << "could not be removed";
        }
    } catch (const std::exception &e) {
        qWarning().noquote() << "Language not saved:" << e.what();
    }
    return true;
}

} // namespace l10n
