#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace mobile {
class HapticSwitch;
class LargePage;
} // namespace mobile

namespace l10n {
class ST;
}

namespace shell {

// The keepalive as the settings show it: "30 s", or "Off" for 0 and less.
QString keepaliveText(const l10n::ST &st, int seconds);

// The frame of every settings group's page: a large-title page with the group's sections and
// "Profile" as its back label.
class SettingsGroupPage final : public QWidget {
    Q_OBJECT
public:
    SettingsGroupPage(const QString &title, std::vector<QWidget *> sections, const QString &language,
                      QWidget *parent = nullptr);
    mobile::LargePage *page() const { return _page; }

private:
    mobile::LargePage *_page;
};

// A settings row with a switch at its end: flipping it plays the selection haptic and hands the
// new value to the action; without an action the switch is shown and cannot be flipped.
class SwitchSettingRow final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString subtitle;
        QString info;
        QString key;
    };
    SwitchSettingRow(const QString &title, bool value, std::function<void(bool)> onChanged, Options options,
                     QWidget *parent = nullptr);
    mobile::HapticSwitch *control() const { return _switch; }

private:
    mobile::HapticSwitch *_switch;
};

// The fold-out row of a settings page: its open state is the section id's place in the device
// setting settingsMore, so it outlives the page and the app; folded, it says what is changed.
class SettingsMoreSection final : public QWidget {
    Q_OBJECT
public:
    SettingsMoreSection(const QString &id, const QString &hint, QStringList changed, QWidget *parent = nullptr);
    bool isOpen() const;
    // Adds the id to settingsMore when folded, removes it when open, and saves.
    static void toggle(const QString &id);

private:
    QString _id;
};

} // namespace shell
