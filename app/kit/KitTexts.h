#pragma once

#include <QString>

class QWidget;

namespace kit {

// The texts of the kit's dialogs and lists in the app's four languages.
struct KitTexts {
    QString cancel, remove, save, done, close, continueText;
    QString discardTitle, discardMessage, discard;
    QString trustTitle, stoppedTitle, help, savedKey, keyNow, trustAndConnect, acceptNewKey, acceptNewKeyTitle;
    QString changedWarning, acceptSentenceStart, acceptSentenceEnd;
    QString serverAsking, originAsks, jumpHostAsks, serverText;
    QString search, nothingMatches, tryAnotherWord, back, edit, serial;
    QString qrFailed;
    QString rememberIt;

    // "en", "es", "fr" or "it"; any other code gives English.
    static const KitTexts &of(const QString &language);
    // The language of the widget's locale.
    static const KitTexts &of(const QWidget *widget);
};

} // namespace kit
