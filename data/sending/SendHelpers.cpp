#include "data/sending/SendHelpers.h"

#include "core_api/ShownText.h"
#include "data/account/AccountErrors.h"
#include "data/account/UntrustedName.h"
#include "data/sending/SendPackage.h"
#include "data/sending/SendService.h"
#include "data/sending/SendTexts.h"

#include <QRegularExpression>
#include <QStringList>

namespace sending {

QString senderName(const wire::IncomingSendItem &item)
{
    const QString name = QString::fromStdString(item.senderName);
    const QString email = QString::fromStdString(item.email);
    if (name.trimmed().isEmpty()) return account::untrustedName(email);
    // A name is whatever the sender typed; the address the server vouches for goes with it.
    return account::untrustedName(name) + QStringLiteral(" <") + account::untrustedText(email, 80) + QLatin1Char('>');
}

QString senderLabel(const wire::IncomingSendItem &item)
{
    const QString name = QString::fromStdString(item.senderName);
    return account::untrustedName(name.trimmed().isEmpty() ? QString::fromStdString(item.email) : name);
}

bool looksLikeEmail(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return pattern.match(text.trimmed()).hasMatch();
}

QString sendWhat(const ST &texts, const vault::AppData &data, const vault::TransferSelection &selection)
{
    const SendPackage counted = buildSendPackage(data, selection, false, false);
    return texts.data(counted.hostCount, counted.groupCount);
}

std::optional<QString> sendErrorCode(const std::exception &error) { return core::refusalCode(error); }

bool isFormatError(const std::exception &error) { return dynamic_cast<const SendFormatError *>(&error) != nullptr; }

QString sendErrorText(const QString &language, const core::Failure &failure)
{
    const ST texts = ST::forCode(language);
    static const std::pair<const char *, const char *> codes[] = {{"send_key_changed", "keyChanged"},
                                                                  {"send_daily_limit", "dailyLimit"},
                                                                  {"send_pending_limit", "pendingLimit"},
                                                                  {"send_to_self", "self"},
                                                                  {"invalid_email", "emailBad"}};
    if (const auto code = failure.code())
        for (const auto &[name, key] : codes)
            if (*code == QLatin1String(name)) return texts.t(QString::fromLatin1(key));
    if (failure.text.contains(QStringLiteral("yourself"))) return texts.t(QStringLiteral("self"));
    if (failure.text.contains(QStringLiteral("invalid email"))) return texts.t(QStringLiteral("emailBad"));
    return account::errorText(language, failure);
}

QString sendErrorText(const QString &language, const std::exception &error)
{
    const core::Failure failure = core::Failure::of(error);
    // An operation this build's core cannot perform says so in its own words.
    if (!failure.refusal && failure.text.contains(QStringLiteral("is not available in this build")))
        return core::shownError(error);
    return sendErrorText(language, failure);
}

QString sendOpenErrorText(const QString &language, const std::exception &error, const QString &name)
{
    if (sendErrorCode(error) == QStringLiteral("send_key_changed"))
        return ST::forCode(language).t(QStringLiteral("senderKeyChanged"), {{"name", name}});
    return sendErrorText(language, error);
}

QString incomingStateLine(const ST &st, const VT &vt, const wire::IncomingSendItem &item)
{
    const QString name = senderName(item);
    if (item.status != "pending") return st.status(QString::fromStdString(item.status));
    if (item.heldIn) return vt.t(QStringLiteral("heldIn"), {{"name", name}});
    if (item.ready) return st.t(QStringLiteral("until"), {{"date", st.date(item.expiresAt)}});
    return st.t(QStringLiteral("notReady"), {{"name", name}});
}

QString outgoingStateLine(const ST &st, const VT &vt, const wire::OutgoingSendItem &item)
{
    if (item.held)
        return vt.t(item.keyChange && item.keyChange->changed ? QStringLiteral("rowChanged")
                                                              : QStringLiteral("rowCheck"));
    const auto note = SendNote::parse(item.note ? std::optional<QString>(QString::fromStdString(*item.note))
                                                : std::nullopt);
    const QString status = item.status == "accepted" && note && note->move
        ? st.t(QStringLiteral("moved"))
        : st.status(QString::fromStdString(item.status));
    if (item.status == "pending")
        return status + QStringLiteral(" · ") + st.t(QStringLiteral("until"), {{"date", st.date(item.expiresAt)}});
    return status;
}

QString outgoingWhat(const ST &st, const wire::OutgoingSendItem &item)
{
    const auto note = SendNote::parse(item.note ? std::optional<QString>(QString::fromStdString(*item.note))
                                                : std::nullopt);
    if (note && !note->labels.isEmpty()) return note->labels.join(QStringLiteral(", "));
    return st.servers(int(item.serverCount));
}

} // namespace sending
