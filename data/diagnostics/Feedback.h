#pragma once

#include "data/diagnostics/Product.h"

#include <QJsonObject>
#include <QString>

#include <exception>
#include <optional>

namespace product {

// The first `n` user-perceived characters of `text`: a letter with its marks, or an emoji
// sequence, counts as one.
QString firstCharacters(const QString &text, int n);
// How many of them `text` has.
int characterCount(const QString &text);

// One feedback form being filled in, owned by the dialog, sheet or survey that shows it; nothing
// of it is stored.
struct FeedbackDraft {
    static constexpr int kMessageLimit = 4000;
    static constexpr int kNameLimit = 60;

    std::optional<int> rating;             // 1 to 5
    QString kind = QStringLiteral("idea"); // "idea", "problem", "praise"; "quick" for the survey
    QString message;
    QString email;
    bool publish = false;
    QString publicName;

    // A rating or a message; a public review needs stars, a message and a name.
    bool ready() const;
    // Tapping star `n`: sets it, or clears the rating when it is the one set.
    void tapStar(int n);
    // The texts as kept: the first 4,000 characters of a message, 60 of a name.
    void setMessage(const QString &text) { message = firstCharacters(text, kMessageLimit); }
    void setPublicName(const QString &text) { publicName = firstCharacters(text, kNameLimit); }

    // The form the sync server receives, keys in the order it lists them.
    QJsonObject toJson(const AppInfo &info) const;
    // Its compact text, as the product service sends it.
    QByteArray toJsonText(const AppInfo &info) const;
};

// The kinds the form offers, in order, with their shown names.
struct FeedbackKind {
    const char *id;
    const char *textKey;
};
inline constexpr FeedbackKind kFeedbackKinds[] = {
    {"idea", "kindIdea"}, {"problem", "kindProblem"}, {"praise", "kindPraise"}};

// The texts of the feedback dialog, sheet and survey in the app's language.
// A form's JSON text with its keys in the form's order.
QByteArray formJsonText(const QJsonObject &form);

class FeedbackTexts final {
public:
    explicit FeedbackTexts(const QString &language);
    QString t(const char *key) const;
    // Why a send failed, from its refusal's code; the error's own words are never shown.
    QString errorText(const std::exception &error) const;

private:
    QString _language;
};

} // namespace product
