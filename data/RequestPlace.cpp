#include "data/RequestPlace.h"

#include "l10n/TextTable.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace appdata {

namespace {

QHash<QString, QString> &remembered()
{
    static QHash<QString, QString> names;
    return names;
}

RequestPlace::CountryName &lookup()
{
    static RequestPlace::CountryName country;
    return country;
}

QString keyOf(const QString &code, const QString &language) { return language + QLatin1Char('|') + code; }

constexpr l10n::TextRow whenRows[] = {
    {"minutesAgo", "{n} min ago", "hace {n} min", "il y a {n} min", "{n} min fa"},
    {"now", "now", "ahora", "à l'instant", "adesso"},
};

const l10n::TextTable &whenTexts()
{
    static const l10n::TextTable table(whenRows);
    return table;
}

} // namespace

void RequestPlace::setCountryName(CountryName country) { lookup() = std::move(country); }

QString RequestPlace::requestPlace(const std::optional<QString> &city, const std::optional<QString> &countryCode,
                                   const std::optional<QString> &countryName)
{
    const QString country =
        (countryName && !countryName->isEmpty() ? *countryName : countryCode.value_or(QString())).trimmed();
    QStringList parts;
    if (const QString c = city.value_or(QString()).trimmed(); !c.isEmpty()) parts << c;
    if (!country.isEmpty()) parts << country;
    return parts.join(QStringLiteral(", "));
}

QString RequestPlace::requestWhen(const QString &language, qint64 millis, const QDateTime &now)
{
    const qint64 minutes = (now.toMSecsSinceEpoch() - millis) / 60000;
    if (minutes > 0) return whenTexts().text(language, QStringLiteral("minutesAgo"), {{"n", QString::number(minutes)}});
    return whenTexts().text(language, QStringLiteral("now"));
}

QString RequestPlace::requestPlaceLine(const QString &language, const std::optional<QString> &city,
                                       const std::optional<QString> &countryCode,
                                       const std::optional<QString> &countryName, qint64 millis, const QDateTime &now)
{
    const QString place = requestPlace(city, countryCode, countryName);
    const QString when = requestWhen(language, millis, now);
    return place.isEmpty() ? when : place + QString::fromUtf8(" · ") + when;
}

std::optional<QString> RequestPlace::knownCountryName(const QString &code, const QString &language)
{
    const auto it = remembered().constFind(keyOf(code, language));
    return it == remembered().constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<std::optional<QString>> RequestPlace::rememberedCountryName(QString code, QString language)
{
    if (auto known = knownCountryName(code, language)) co_return known;
    if (!lookup()) co_return std::nullopt;
    const auto answer = co_await lookup()(code, language);
    if (answer && !answer->trimmed().isEmpty()) remembered().insert(keyOf(code, language), answer->trimmed());
    co_return knownCountryName(code, language);
}

QString RequestPlace::typedDigits(const QString &text)
{
    static const QRegularExpression space(QStringLiteral("\\s"));
    return QString(text).remove(space);
}

bool RequestPlace::isWholeCode(const QString &text)
{
    static const QRegularExpression code(QStringLiteral("^[0-9]{6}$"));
    return code.match(typedDigits(text)).hasMatch();
}

} // namespace appdata
