// Times in vault entities are written as UTC ISO-8601 texts with milliseconds, exactly as Qt
// writes them, so that a stored time and a rendered one compare as equal texts.

#include "data/vault/JsonFields.h"

#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using vault::JsonFields;

TEST(JsonTime, UtcTextIsQtsIsoTextWithMilliseconds)
{
    const QTimeZone berlin("Europe/Berlin");
    const std::vector<QDateTime> times = {
        QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC),
        QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(2026, 3, 29), QTime(2, 30, 0, 5), berlin),
        QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 1), Qt::UTC),
        QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(-44, 3, 15), QTime(12, 0), Qt::UTC),
        QDateTime::fromMSecsSinceEpoch(1767323045678, Qt::UTC),
        QDateTime::fromMSecsSinceEpoch(1767323045678).toLocalTime(),
        QDateTime(QDate(2026, 6, 1), QTime(8, 0), Qt::OffsetFromUTC, -(3 * 3600 + 30 * 60)),
    };
    for (const QDateTime &time : times)
        EXPECT_EQ(JsonFields::timeUtcText(time), vault::Json(time.toUTC().toString(Qt::ISODateWithMs).toStdString()))
            << time.toString().toStdString();
    EXPECT_EQ(JsonFields::timeUtcText(QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 7), Qt::UTC)),
              vault::Json("2024-05-01T10:00:00.007Z"));
}

// Times as written are read by hand; whatever the hand reader takes must read exactly as Qt's
// reader reads it, and whatever it leaves must still be read by Qt's.
TEST(JsonTime, ReadsWhatQtReads)
{
    const auto qtReads = [](QString text) -> std::optional<QDateTime> {
        text = text.trimmed();
        if (text.size() > 10 && text.at(10) == QLatin1Char(' ')) text[10] = QLatin1Char('T');
        const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (time.isValid()) return time;
        if (const QDate date = QDate::fromString(text, Qt::ISODate); date.isValid()) return date.startOfDay();
        return std::nullopt;
    };
    for (const QString &text :
         {QStringLiteral("2024-05-01T10:00:00.000Z"), QStringLiteral("2024-05-01T10:00:00.007Z"),
          QStringLiteral("2026-12-31T23:59:59.999Z"), QStringLiteral("2024-05-01T10:00:00Z"),
          QStringLiteral("2024-05-01 10:00:00.120Z"), QStringLiteral("2024-02-29T00:00:00.000Z"),
          QStringLiteral("0001-01-01T00:00:00.000Z"), QStringLiteral("2024-05-01T10:00:00.000+02:00"),
          QStringLiteral("2024-05-01T10:00:00.5Z"), QStringLiteral(" 2024-05-01T10:00:00.000Z "),
          QStringLiteral("2024-05-01T24:00:00.000Z"), QStringLiteral("2024-05-01T10:00:60.000Z"),
          QStringLiteral("2024-05-01T10:61:00.000Z"), QStringLiteral("2024-05-01T1a:00:00.000Z"),
          QStringLiteral("2024-05-01X10:00:00.000Z")}) {
        const auto read = JsonFields::parseTime(text);
        const auto expected = qtReads(text);
        ASSERT_EQ(read.has_value(), expected.has_value()) << text.toStdString();
        if (!read) continue;
        EXPECT_EQ(*read, *expected) << text.toStdString();
        EXPECT_EQ(read->timeSpec(), expected->timeSpec()) << text.toStdString();
    }
    // A date out of range or no time at all: nothing, never a time made up.
    for (const QString &text : {QStringLiteral("2023-02-29T10:00:00.000Z"), QStringLiteral("2024-13-01T10:00:00.000Z"),
                                QStringLiteral("not a time at all!!!Z")})
        EXPECT_FALSE(JsonFields::parseTime(text).has_value()) << text.toStdString();
    EXPECT_EQ(JsonFields::parseTime(QStringLiteral("2024-05-01")), QDate(2024, 5, 1).startOfDay());
}
