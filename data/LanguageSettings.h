#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace l10n {

// The language the user chose, or none to follow the system, kept in the "language" file of the
// application-support folder (plain text holding the code; absent when following the system).
class LanguageSettings final : public QObject {
    Q_OBJECT
public:
    // The app's one instance, over the application-support folder of AppFolders.
    static LanguageSettings &instance();
    // Settings over the language file at this path (tests).
    explicit LanguageSettings(QString file, QObject *parent = nullptr);

    const QString &file() const { return _file; }
    const std::optional<QString> &code() const { return _code; }
    // The language the app shows: the one chosen, else the first of the system's the app has.
    static QString inForce();

    // Reads the file: a code other than the app's four, or a read failure, leaves no choice (the
    // failure printed as a diagnostic); the file itself is never changed. Notifies.
    void load();
    // Keeps the choice and notifies at once, then writes the file atomically, or removes it when
    // following the system. A failure is printed and the choice stays in memory. A code that is
    // none of the app's languages is refused and changes nothing (false).
    bool choose(const std::optional<QString> &code);

signals:
    void changed();

private:
    QString _file;
    std::optional<QString> _code;
};

} // namespace l10n
