#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace appdata {

// The line that tells where and when a device asked to join the account, the country names it
// shows (remembered per language for the process), and the check of a typed six-digit code.
class RequestPlace final {
public:
    // Asks the host for a country's name in a language; the root installs the channel-backed
    // lookup. Without one, no name is known and the line shows the country code.
    using CountryName = std::function<QCoro::Task<std::optional<QString>>(QString code, QString language)>;
    static void setCountryName(CountryName lookup);

    static QString requestPlace(const std::optional<QString> &city, const std::optional<QString> &countryCode,
                                const std::optional<QString> &countryName);
    static QString requestWhen(const QString &language, qint64 millis, const QDateTime &now);
    static QString requestPlaceLine(const QString &language, const std::optional<QString> &city,
                                    const std::optional<QString> &countryCode,
                                    const std::optional<QString> &countryName, qint64 millis, const QDateTime &now);
    static std::optional<QString> knownCountryName(const QString &code, const QString &language);
    static QCoro::Task<std::optional<QString>> rememberedCountryName(QString code, QString language);
    static QString typedDigits(const QString &text);
    static bool isWholeCode(const QString &text);
};

} // namespace appdata
