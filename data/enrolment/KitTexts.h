#pragma once

#include <QString>

namespace enrolment {

// The texts of the recovery kit, on screen and in its PDF, in the app's four languages.
struct KitTexts {
    QString language;
    // The kit view.
    QString saveTitle, saveText, cardTitle, email, server, secretKey, recoveryCode, keepAway, saveFailed, saveKit,
        continueLabel, copyInstead, copyKit, copied;
    // The PDF: its file and document title, the heading differs from it in every language.
    QString documentTitle, heading, madeOn, vaultPassword, yourVault, passwordHint, noteSecretKey, noteRecovery,
        warning;

    // "en", "es", "fr" or "it"; any other code gives English.
    static const KitTexts &of(const QString &language);
};

} // namespace enrolment
