#pragma once

#include <QMetaObject>
#include <QString>

#include <functional>

namespace app {
class TerminalLook;
}

namespace mobile {

// The terminal's appearance on the phone (font family, size and theme), kept in
// "terminal-appearance.json" and applied to the controller at load. Files without "v": 2 come
// from older builds whose defaults ("Source Code Pro", "Quorvane Dark") are not user choices and
// are not applied. Nothing is written until load() has ended; after that every change of the
// controller's look that alters the encoded text writes it again (owner-only, atomically).
class PhonePrefs final {
public:
    explicit PhonePrefs(app::TerminalLook &look, QString file = {});
    ~PhonePrefs();
    PhonePrefs(const PhonePrefs &) = delete;
    PhonePrefs &operator=(const PhonePrefs &) = delete;

    // "<support folder>/terminal-appearance.json"
    static QString defaultFile();
    // Where read and write failures go (the debug print by default).
    static void setLog(std::function<void(const QString &)> log);

    void load();
    bool loaded() const { return _loaded; }
    const QString &file() const { return _file; }
    // The theme named in the file that no theme of the controller carries yet.
    const QString &wantedTheme() const { return _wanted; }
    QString encode() const;

private:
    void apply();
    void changed();

    app::TerminalLook &_look;
    QString _file;
    QString _last;
    QString _wanted;
    bool _loaded = false;
    QMetaObject::Connection _listening;
};

} // namespace mobile
