#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace shell {

// The app's version and build as the shipped file assets/version.txt gives them: the first line
// "version: <numbers and dots>+<build>"; none when no line reads so.
struct AppVersion {
    QString version;
    int build = 0;
    // "1.0.2 (50)"
    QString label() const;
    static std::optional<AppVersion> parse(const QString &text);
    // The version compiled into the app; none when the file does not read.
    static std::optional<AppVersion> shipped();
};

// The About page: the version row, then the updates: a check by hand and, once the host has
// told it, whether updates install by themselves.
class AboutSettingsPage final : public QWidget {
    Q_OBJECT
public:
    explicit AboutSettingsPage(const QString &language, QWidget *parent = nullptr);

private:
    void rebuild();

    QString _language;
    QWidget *_body = nullptr;
    bool _checking = false;
};

} // namespace shell
