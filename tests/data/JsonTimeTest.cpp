// Times in vault entities are written as UTC ISO-8601 texts with milliseconds, exactly as Qt
// writes them, so that a stored time and a rendered one compare as equal texts.

#include "data/vault/JsonFields.h"

#include <QTimeZone>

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
        EXPECT_EQ(JsonFields::timeUtc(time), time.toUTC().toString(Qt::ISODateWithMs)) << time.toString().toStdString();
    EXPECT_EQ(JsonFields::timeUtc(QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 7), Qt::UTC)),
              QStringLiteral("2024-05-01T10:00:00.007Z"));
}
