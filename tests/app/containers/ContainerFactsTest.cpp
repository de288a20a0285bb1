// The texts of a container's facts and meters: restart policies, CPU and memory, an environment
// entry hidden and shown, and the creation time.

#include "app/containers/view/ContainerFacts.h"

#include <gtest/gtest.h>

using namespace containers;

namespace container_facts_test {

TEST(ContainerFacts, Texts)
{
    const Ct en(QStringLiteral("en"));
    const std::pair<const char *, const char *> policies[] = {
        {"no", "Never"},
        {"", "Never"},
        {"always", "Always"},
        {"unless-stopped", "Unless stopped"},
        {"on-failure", "On failure"},
        {"on-failure:5", "On failure (5)"},
        {"sometimes-later", "sometimes-later"},
    };
    for (const auto &[policy, text] : policies)
        EXPECT_EQ(restartPolicyLabel(en, QLatin1String(policy)), QLatin1String(text)) << policy;

    const std::pair<double, const char *> cpus[] = {
        {0.53, "0.5%"}, {9.5, "9.5%"}, {9.96, "10.0%"}, {10, "10%"}, {123.4, "123%"}};
    for (const auto &[cpu, text] : cpus) EXPECT_EQ(cpuLabel(ContainerStats{cpu, {}, {}}), QLatin1String(text));
    EXPECT_EQ(memoryLabel(ContainerStats{}), QStringLiteral("-"));
    EXPECT_EQ(memoryLabel(ContainerStats{0, 1572864.0, 8160437862.4}), QStringLiteral("1.6 MB / 8.2 GB"));
    EXPECT_EQ(memoryLabel(ContainerStats{0, 1572864.0, 0.0}), QStringLiteral("1.6 MB"));

    struct Env {
        const char *entry, *hidden, *shown;
        bool masked;
    };
    const Env envs[] = {{"TOKEN", "TOKEN=", "TOKEN=", false},
                        {"A=", "A=", "A=", false},
                        {"A=b=c", "A=••••••", "A=b=c", true},
                        {"LONG="
                         "0123456789012345678901234567890123456789",
                         "LONG=••••••", "LONG=0123456789012345678901234567890123456789", true}};
    for (const Env &e : envs) {
        const EnvLine hidden = envLine(QString::fromUtf8(e.entry), false);
        EXPECT_EQ(hidden.name + hidden.rest, QString::fromUtf8(e.hidden)) << e.entry;
        EXPECT_EQ(hidden.masked, e.masked) << e.entry;
        const EnvLine shown = envLine(QString::fromUtf8(e.entry), true);
        EXPECT_EQ(shown.name + shown.rest, QString::fromUtf8(e.shown)) << e.entry;
        EXPECT_FALSE(shown.masked);
    }
    const QDateTime created(QDate(2024, 3, 5), QTime(14, 7));
    EXPECT_EQ(createdLabel(QStringLiteral("en"), created), QStringLiteral("Mar 5, 2024 14:07"));
    EXPECT_EQ(createdLabel(QStringLiteral("fr"), created), QStringLiteral("5 mars 2024 14:07"));
}

} // namespace container_facts_test
