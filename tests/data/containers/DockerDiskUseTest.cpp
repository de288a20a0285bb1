// The clean-up script's disk use (Docker's object a line, Podman's array with bare byte counts),
// the dangling networks, and the space the prune output says it freed.

#include "data/containers/DockerDiskUse.h"

#include <gtest/gtest.h>

using namespace containers;

namespace docker_disk_use_test {

TEST(DockerDiskUse, SummariesNetworksAndFreedSpace)
{
    const QString docker = QStringLiteral(
        "{\"Active\":\"1\",\"Reclaimable\":\"0B\",\"Size\":\"10MB\",\"TotalCount\":\"3\",\"Type\":\"Containers\"}\n"
        "{\"Active\":\"2\",\"Reclaimable\":\"1.2GB (50%)\",\"Size\":\"2.4GB\",\"TotalCount\":\"5\",\"Type\":\"Images\"}\n"
        "{\"Active\":\"0\",\"Reclaimable\":\"0B\",\"Size\":\"0B\",\"TotalCount\":\"0\",\"Type\":\"Build Cache\"}\n"
        "{\"Active\":\"0\",\"Reclaimable\":\"100MB (100%)\",\"Size\":\"100MB\",\"TotalCount\":\"2\",\"Type\":\"Local "
        "Volumes\"}\n"
        "{\"Type\":\"Something new\",\"TotalCount\":\"9\"}\n"
        "QV-NETS\nbridge\npodman\nshop_default\nhost\nshop_default\nold-net\nnot a name!\n");
    const auto [networks, uses] = parseCleanupInfo(docker);
    EXPECT_EQ(networks, 2) << "built-in, repeated and malformed names not counted";
    ASSERT_EQ(uses.size(), 4u);
    EXPECT_EQ(uses[0].kind, PruneKind::containers);
    EXPECT_EQ(uses[0].unused(), 2);
    EXPECT_FALSE(uses[0].empty());
    EXPECT_EQ(uses[1].kind, PruneKind::images);
    EXPECT_DOUBLE_EQ(*uses[1].reclaimable, 1.2e9);
    EXPECT_EQ(uses[1].unused(), 3);
    EXPECT_EQ(uses[2].kind, PruneKind::volumes);
    EXPECT_EQ(uses[3].kind, PruneKind::buildCache);
    EXPECT_TRUE(uses[3].empty());

    // Podman: one array, bare byte numbers, its own count key.
    const auto podman = parseDiskUse(
        QStringLiteral("[{\"Type\":\"Images\",\"Total\":3,\"Active\":1,\"RawReclaimable\":12345},"
                       "{\"Type\":\"Containers\",\"Total\":2,\"Active\":4,\"Reclaimable\":0},"
                       "{\"Type\":\"Local Volumes\",\"Total\":\"x\",\"Active\":null}]"));
    ASSERT_EQ(podman.size(), 3u);
    EXPECT_EQ(podman[0].kind, PruneKind::containers);
    EXPECT_EQ(podman[0].unused(), 0) << "more active than total";
    EXPECT_TRUE(podman[0].empty());
    EXPECT_DOUBLE_EQ(*podman[1].reclaimable, 12345);
    EXPECT_EQ(podman[2].total, 0);
    EXPECT_FALSE(podman[2].reclaimable);

    const std::pair<const char *, std::optional<double>> freed[] = {
        {"Deleted Images:\nuntagged: a\nTotal reclaimed space: 1.5GB\nDeleted Volumes:\nv\nTotal reclaimed space: 300MB\n",
         1.8e9},
        {"Total reclaimed space: 0B\n", 0.0},
        {"3f1b2c\n9a8b7c\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[text, bytes] : freed) {
        const auto got = parseFreed(QString::fromUtf8(text));
        ASSERT_EQ(got.has_value(), bytes.has_value()) << text;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *bytes) << text;
        }
    }
    for (int i = 0; i <= docker.size(); ++i) {
        EXPECT_NO_THROW(parseCleanupInfo(docker.left(i)));
        EXPECT_NO_THROW(parseCleanupInfo(docker.mid(i)));
    }
}

} // namespace docker_disk_use_test
