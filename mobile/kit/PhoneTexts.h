#pragma once

#include <QString>

class QWidget;

namespace mobile {

// The texts of the phone kit in the app's four languages.
struct PhoneTexts {
    QString cancel;
    QString continueLabel;
    QString done;
    QString close;
    QString showMore;
    QString showLess;
    QString oneSettingChanged;
    QString settingsChanged; // follows the count
    QString expandGroup;
    QString collapseGroup;
    QString showMenu;
    QString defaultMoreHint;
    QString remove;

    // "en", "es", "fr" or "it"; any other code gives English.
    static const PhoneTexts &of(const QString &language);
    // The language of the widget's locale.
    static const PhoneTexts &of(const QWidget *widget);
    // "1 setting changed", "3 settings changed".
    QString changedCount(int count) const;
};

} // namespace mobile
