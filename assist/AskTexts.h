#pragma once

#include "assist/Suggestion.h"

#include <QString>

namespace assist {

// The texts of the Ask screens and the model row in the app's four languages.
class AskTexts final {
public:
    explicit AskTexts(QString language);

    const QString &language() const { return _language; }
    QString t(const char *key) const;
    QString t(const char *key, const QString &name, const QString &value) const;

    // Where an answer's rows came from, in one sentence.
    QString source(const AssistResult &result) const;
    // "1 command … was left out." / "n commands … were left out."
    QString dropped(int count) const;
    // The source, the dropped sentence when any and the closing sentence, joined by spaces.
    QString footer(const AssistResult &result, bool withDropped = true) const;

private:
    QString _language;
};

} // namespace assist
