#pragma once

#include <QString>

namespace product {

// The texts of the two questions asked once a vault is open: share usage statistics (which also
// answers the crash question) and share crash reports.
class ConsentTexts final {
public:
    explicit ConsentTexts(const QString &language);
    QString usageTitle() const;
    QString usageText() const;
    QString crashTitle() const;
    QString crashText() const;
    QString whatIsSent() const;
    // What each question sends, on its lines.
    QString usageSent() const;
    QString crashSent() const;
    QString noThanks() const;
    QString share() const;

private:
    QString t(const char *key) const;
    QString _language;
};

} // namespace product
