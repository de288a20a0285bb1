// The update check's answer for each reference: recorded digests against the registry's.

#include "data/containers/DockerUpdates.h"

#include <gtest/gtest.h>

using namespace containers;

namespace docker_updates_test {

TEST(DockerUpdates, StatesPerReference)
{
    const QString a = QStringLiteral("sha256:") + QString(64, QLatin1Char('a'));
    const QString b = QStringLiteral("sha256:") + QString(64, QLatin1Char('b'));
    const QString c = QStringLiteral("sha256:") + QString(64, QLatin1Char('c'));
    const QString text = QStringLiteral("sh: warning QV-REMOTE %3\n"
                                        "QV-IMG nginx:1.25\n[\"nginx@%1\",\"nginx@%2\"]\nQV-REMOTE\n%2\n"
                                        "QV-IMG redis:7\n[\"redis@%1\"]\nQV-REMOTE\n{\"digest\":\"%3\"}\n"
                                        "QV-IMG app:dev\n[]\nQV-REMOTE\n%1\n"
                                        "QV-IMG busybox:1\n[\"busybox@%1\"]\nQV-REMOTE\nQV-NO-TOOL\n"
                                        "QV-IMG old:1\n[\"old@%1\"]\n"
                                        "QV-IMG redis:7\n[\"redis@%1\"]\nQV-REMOTE\n%1\n"
                                        "QV-IMG cut:1")
                             .arg(a, b, c);
    const std::map<QString, ImageUpdate> want{
        {QStringLiteral("nginx:1.25"), ImageUpdate::upToDate}, {QStringLiteral("redis:7"), ImageUpdate::upToDate},
        {QStringLiteral("app:dev"), ImageUpdate::builtHere},   {QStringLiteral("busybox:1"), ImageUpdate::unknown},
        {QStringLiteral("old:1"), ImageUpdate::unknown},
    };
    EXPECT_EQ(parseUpdates(text), want) << "a later piece replaces an earlier one; a cut-off piece is skipped";
    EXPECT_EQ(
        parseUpdates(QStringLiteral("QV-IMG x:1\n[\"x@%1\"]\nQV-REMOTE\n%2\n").arg(a, c)).at(QStringLiteral("x:1")),
        ImageUpdate::available);
    EXPECT_TRUE(parseUpdates(QString()).empty());
    for (int i = 0; i <= text.size(); ++i) EXPECT_NO_THROW(parseUpdates(text.left(i)));
}

} // namespace docker_updates_test
