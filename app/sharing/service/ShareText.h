#pragma once

#include "core_api/Refusal.h"

#include <QString>

#include <initializer_list>
#include <optional>
#include <utility>

namespace sharing {

// The texts of terminal sharing in the user's language (en, es, fr, it; English for any other),
// with the methods that pick a text by a count, a name or a reason.
class ShareText final {
public:
    using Pairs = std::initializer_list<std::pair<QString, QString>>;

    explicit ShareText(QString language);
    const QString &language() const { return _language; }

    // A text with its placeholders filled; a key no language has comes back as the key.
    QString t(const QString &key, Pairs values = {}) const;

    QString sharedWith(int n) const;
    QString sharedTip(int n) const;
    QString closeWatchedTitle(int n) const;
    QString knockTitle(const QString &name) const { return t(QStringLiteral("knockTitle"), {{"name", name}}); }
    QString asksControl(const QString &name) const { return t(QStringLiteral("asksControl"), {{"name", name}}); }
    QString guestWantsToRun(const QString &name) const
    {
        return t(QStringLiteral("guestWantsToRun"), {{"name", name}});
    }
    QString typingName(const QString &name) const { return t(QStringLiteral("typingName"), {{"name", name}}); }
    QString asked(const QString &name) const { return t(QStringLiteral("asked"), {{"name", name}}); }
    QString pending(const QString &name) const { return t(QStringLiteral("pending"), {{"name", name}}); }
    QString watching(const QString &names) const { return t(QStringLiteral("watching"), {{"names", names}}); }
    QString rejected(const QString &command) const { return t(QStringLiteral("rejected"), {{"command", command}}); }
    QString guestCheckCode(const QString &code) const { return t(QStringLiteral("guestCheckCode"), {{"code", code}}); }
    QString checkCode(const QString &code, const QString &name) const
    {
        return t(QStringLiteral("checkCode"), {{"code", code}, {"name", name}});
    }
    QString controlDeclined(const QString &name) const;
    QString controlTaken(const QString &name) const;
    QString letInBy(const QString &name) const;
    QString waitingFor(const QString &name) const;
    QString guestTitle(const QString &name) const;
    // The text of "ended_" and the reason, or "ended_other" for a reason without one.
    QString ended(const QString &reason) const;
    // The message of a failed start or join, by the code in the failure's text.
    QString refusal(const std::optional<core::Failure> &error) const;
    // The message of a change of control on the guest's side ("granted", "taken", "declined").
    QString controlNotice(const QString &kind, const QString &name) const;

private:
    QString orHost(const QString &name) const;

    QString _language;
};

} // namespace sharing
