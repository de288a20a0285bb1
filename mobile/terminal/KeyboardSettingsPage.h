#pragma once

#include "data/DevicePrefs.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace vault {
class AppData;
}

namespace mobile::term {

// The form the keyboard settings take: on phones and tablets the whole page (the key bar, its
// keys and gestures, the hardware keyboard); on the desktop what a hardware keyboard needs (Alt
// as Meta, the function-key chords and the list of the desktop's shortcuts).
enum class KeyboardForm { touch, desktop };

// The settings group "Keyboard". It reads the device choices when it builds, builds again on
// every change of them or of the vault's snippets, and changes them only through
// DevicePrefs::change. The option pages, the key bar editor and the custom keys open on the
// navigator the page lies in.
class KeyboardSettingsPage final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        vault::AppData *data = nullptr;
        // Gives Alt as Meta and the function-key chords to every open terminal.
        std::function<void()> applyKeyboard;
    };

    KeyboardSettingsPage(KeyboardForm form, Services services, QString language, QWidget *parent = nullptr);

    KeyboardForm form() const { return _form; }
    static QString swipeName(appdata::TouchSwipe swipe, const QString &language);
    static QString capsName(appdata::CapsLockAs caps, const QString &language);
    // The number of keys on the bar that have a name.
    static int namedKeyCount(const vault::AppData *data, const QString &language);

    void rebuild();
    void openSwipe();
    void openCaps();
    void openKeyBarWithKeyboard();
    void openKeyBar();
    void openCustomKeys();

private:
    QWidget *build();
    std::vector<QWidget *> touchSections();
    void setOptionChoice(const std::function<void(appdata::DevicePrefs &)> &action);

    KeyboardForm _form;
    QPointer<vault::AppData> _data;
    std::function<void()> _applyKeyboard;
    QString _language;
    QWidget *_body = nullptr;
};

} // namespace mobile::term
