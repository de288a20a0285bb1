#include "app/stats/view/StatsTexts.h"
#include "app/stats/view/StatsLook.h"

#include <gtest/gtest.h>

#include <limits>

using namespace stats;

namespace {

TEST(StatsTexts, LanguagesKeysAndPlaceholders)
{
    EXPECT_EQ(Sst::ofLocale(QStringLiteral("pt_BR")).t(QStringLiteral("tab")), QStringLiteral("Server"));
    EXPECT_EQ(Sst::ofLocale(QStringLiteral("fr_CA")).t(QStringLiteral("tab")), QStringLiteral("Serveur"));
    EXPECT_EQ(Sst::ofLocale(QString()).language(), QStringLiteral("en"));
    EXPECT_EQ(Sst(QStringLiteral("es-MX")).language(), QStringLiteral("es"));
    EXPECT_EQ(Sst(QStringLiteral("en")).t(QStringLiteral("noSuchKey")), QStringLiteral("noSuchKey"));
    const Sst en(QStringLiteral("en"));
    EXPECT_EQ(en.t(QStringLiteral("cores"), {{QStringLiteral("n"), QStringLiteral("8")}}), QStringLiteral("8 cores"));
    EXPECT_EQ(en.t(QStringLiteral("cores")), QStringLiteral("{n} cores")) << "a placeholder without a value stays";
    for (const QString &key : sstKeys())
        for (const char *language : {"en", "es", "fr", "it"})
            EXPECT_TRUE(sstHas(QLatin1String(language), key)) << language << " lacks " << key.toStdString();
}

TEST(StatsTexts, DurationsAndPercentages)
{
    const Sst en(QStringLiteral("en"));
    const std::pair<qint64, const char *> spans[] = {{0, "0 min"},
                                                     {59 * 60 + 59, "59 min"},
                                                     {3600, "1 h"},
                                                     {3600 + 5 * 60, "1 h 5 min"},
                                                     {2 * 86400 + 30 * 60, "2 d"},
                                                     {2 * 86400 + 3 * 3600 + 59 * 60, "2 d 3 h"}};
    for (const auto &[seconds, text] : spans) EXPECT_EQ(en.duration(seconds), QLatin1String(text)) << seconds;
    EXPECT_EQ(Sst(QStringLiteral("fr")).duration(2 * 86400), QStringLiteral("2 j"));
    EXPECT_EQ(pct(0.425), QStringLiteral("43%"));
    EXPECT_EQ(pct(0.005), QStringLiteral("1%")) << "halves away from zero";
    EXPECT_EQ(pct(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("\u2013"));

    // A process's figure keeps one decimal up to 10 itself, so 9.96 reads "10.0%", not "10%".
    const std::pair<std::optional<double>, const char *> processes[] = {
        {9.5, "9.5%"}, {9.96, "10.0%"}, {10.0, "10%"}, {12.4, "12%"}, {0.0, "0.0%"}, {std::nullopt, "\u2013"}};
    for (const auto &[percent, text] : processes)
        EXPECT_EQ(processCpu(percent), QString::fromUtf8(text)) << percent.value_or(-1);

    StatsLook look;
    look.accent = Qt::blue;
    look.warning = Qt::yellow;
    look.danger = Qt::red;
    EXPECT_EQ(look.loadColour(0.79), look.accent);
    EXPECT_EQ(look.loadColour(0.8), look.warning);
    EXPECT_EQ(look.loadColour(0.9), look.danger);
}

} // namespace
