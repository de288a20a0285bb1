#pragma once

#include <QString>

namespace terminal {

// The texts of the paste and run confirmations in the app's four languages.
struct GuardTexts {
    QString runQuestion;
    QString runButton;
    QString pasteQuestion;
    QString pasteButton;
    QString hiddenCharacters;
    QString locationPrefix;
    // Title of the notice when a paste or a line was not sent because a check or write failed.
    QString notSent;

    // "en", "es", "fr" or "it"; any other code gives English.
    static const GuardTexts &of(const QString &language);
};

} // namespace terminal
