#pragma once

#include "core_api/Refusal.h"
#include "data/enrolment/KitInfo.h"
#include "data/enrolment/KitTexts.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>

namespace enrolment {

// A recovery that set the new password but got no new kit back, refused as the core refuses.
class RecoveryKitNotMade final : public core::Refusal {
public:
    RecoveryKitNotMade()
        : core::Refusal(0, "recovery_kit_not_made", "The new password is set, but the new recovery kit was not made.")
    { }
};

// A failure of the PDF library or of the file it is written to.
class RecoveryKitPdfError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where saving the kit reaches the platform: the save dialog (none when cancelled), the path of
// a TrueType font with wide coverage for texts beyond Latin-1, and the logo's PNG bytes. The app
// installs the real one (a QFileDialog, DejaVu Sans, the app's logo); tests their own.
struct KitSaveTarget {
    std::function<QCoro::Task<std::optional<QString>>(QString suggestedName)> pickPath;
    std::function<std::optional<QString>()> fallbackFont;
    std::function<std::optional<QByteArray>()> logo;
};

// The recovery kit as one A4 page of PDF (libharu): heading and date, the e-mail, both codes in
// boxes, a box for writing the vault password by hand, two notes and a warning. The standard
// fonts are not embedded; the fallback font is embedded, and used, only when a text of the page
// is beyond Latin-1 (an e-mail of another script).
class RecoveryKitPdf final {
public:
    // True when a text the page prints has a character above U+00FF.
    static bool needsFallbackFont(const KitInfo &kit, const KitTexts &texts);
    // "<document title>.pdf".
    static QString fileName(const KitTexts &texts);
    // "Made on <date>" in the language's own long form.
    static QString dateLine(const KitTexts &texts, const QDate &date);
    // The PDF's bytes. Throws RecoveryKitPdfError when the library fails.
    static QByteArray build(const KitInfo &kit, const KitTexts &texts, const std::optional<QString> &fallbackFont,
                            const std::optional<QByteArray> &logo, const QDate &date = QDate::currentDate());
    // Builds the PDF, asks where to save it and writes it there atomically and owner-only. False
    // when the person cancelled the dialog (nothing is written); throws when building or writing
    // fails.
    static QCoro::Task<bool> save(KitInfo kit, const KitTexts &texts, KitSaveTarget target);
};

} // namespace enrolment
