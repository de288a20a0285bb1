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
    // The app's language (textLanguageOf).
    static const KitTexts &of(const QWidget *widget);
};

// The app's language, which the kit's dialogs, lists and inspector speak whatever a window's
// locale; the open vault's controller sets it, and an empty code gives the decision back to the
// windows' locale.
void setAppLanguage(const QString &language);
// The app's language once set, else the language of the widget's locale (the default locale
// without a widget).
QString textLanguageOf(const QWidget *widget);

} // namespace kit
