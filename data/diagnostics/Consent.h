#pragma once

#include <QString>

namespace product {

// The texts of the two questions asked once a vault is open (share usage statistics, which also
// answers the crash question; share crash reports) and of the quick survey.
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
    // "4 out of 5".
    QString outOf5(int n) const;
    // The survey's texts by key: surveyAsk, surveyThanks, surveyImprove, surveyReviewHint,
    // surveyImproveHint, send, close.
    QString text(const char *key) const;

private:
    QString _language;
};

} // namespace product
