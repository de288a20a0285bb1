#pragma once

#include <QString>

class QWidget;

namespace kit {

// The texts of the auto-save views in the app's four languages.
struct AutoSaveTexts {
    QString saved;
    QString done;
    QString undoLastChange;

    // "en", "es", "fr" or "it"; any other code gives English.
    static const AutoSaveTexts &of(const QString &language);
    // The language of the widget's locale.
    static const AutoSaveTexts &of(const QWidget *widget);
};

} // namespace kit
