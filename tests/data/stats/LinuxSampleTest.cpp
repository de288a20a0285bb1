#include "data/stats/StatsSample.h"

#include <gtest/gtest.h>

using namespace stats;

namespace {

constexpr int64_t GiB = 1024ll * 1024 * 1024;

StatsSample sample(const QString &text) { return parseStatsSample(text, nullptr); }

TEST(LinuxSample, TheSystemIsChosenBySections)
{
    struct Case {
        const char *name;
        QString text;
        std::optional<StatsOs> system;
    };
    const Case cases[] = {
        {"stat and wmem go to Windows", QStringLiteral("@@stat\ncpu 1 2 3 4\n@@wmem\n100 50\n"), StatsOs::Windows},
        {"mem alone is Linux", QStringLiteral("@@mem\nMemTotal: 10 kB\n"), StatsOs::Linux},
        {"vm alone is macOS", QStringLiteral("@@vm\nMach Virtual Memory Statistics: (page size of 4096 bytes)\n"),
         StatsOs::Mac},
        {"hw.physmem is FreeBSD", QStringLiteral("@@sysctl\nhw.physmem: 1000\n"), StatsOs::FreeBsd},
        {"neither is nothing", QStringLiteral("@@sysctl\nkern.ostype: x\n"), std::nullopt},
        {"junk is nothing", QStringLiteral("bash: sh: command not found\n"), std::nullopt},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(sample(k.text).system, k.system);
    }
    const StatsSample other = sample(QStringLiteral("@@unsupported\nSunOS\n"));
    EXPECT_EQ(other.unsupportedName, QStringLiteral("Solaris"));
    EXPECT_FALSE(other.system);
}

TEST(LinuxSample, CpuTicksAndMemory)
{
    EXPECT_FALSE(sample(QStringLiteral("@@stat\ncpu 1 2 3\n")).cpuTicks);
    const StatsSample s = sample(QStringLiteral("@@stat\ncpu 10 20 30 400 50 6 7 8 1000 1000\ncpu0 1 1 1 1\ncpu1 x\n"
                                                "procs_running 3\n"));
    ASSERT_TRUE(s.cpuTicks);
    EXPECT_EQ(*s.cpuTicks, (CpuTicks{531, 450, 50, 8})) << "guest time is not counted twice";
    EXPECT_EQ(s.coreTicks, (std::vector<CpuTicks>{{4, 1, 0, 0}}));
    EXPECT_EQ(s.running, 3);

    const StatsSample old = sample(QStringLiteral("@@mem\nMemTotal: 8388608 kB\nMemFree: 1048576 kB\n"
                                                  "Buffers: 524288 kB\nCached: 2097152 kB\nSReclaimable: 524288 kB\n"
                                                  "SwapTotal: 0 kB\nSwapFree: 0 kB\n"));
    EXPECT_EQ(old.ramAvailable, 4 * GiB) << "old kernels: free, buffers, cache and reclaimable";
    EXPECT_EQ(old.ramUsed, 4 * GiB);
    EXPECT_EQ(old.ramCached, 2 * GiB + GiB / 2);
    EXPECT_EQ(old.ramBuffers, GiB / 2);
    EXPECT_EQ(old.swapSize, 0);
    EXPECT_EQ(old.swapUsed, 0);
    const StatsSample noSwap = sample(QStringLiteral("@@mem\nMemTotal: 100 kB\nMemAvailable: 25 kB\n"));
    EXPECT_FALSE(noSwap.swapSize);
    EXPECT_FALSE(noSwap.swapUsed);
    EXPECT_EQ(noSwap.ramUsed, 75 * 1024);
}

TEST(LinuxSample, TemperaturesBatteryAndGpus)
{
    const StatsSample s = sample(QStringLiteral("@@stat\n@@temp\nacpitz 27800\ncoretemp 52000\ncoretemp 61000\n45000\n"
                                                "zero 0\nhot 150000\n@@bat\n85 Discharging\n"
                                                "@@gpu\nNVIDIA A10, [N/A], 1024, 23028, 41\n, 1, 2, 3, 4\n"));
    EXPECT_EQ(s.temperatures,
              (std::vector<Labelled>{{QStringLiteral("acpitz"), 27.8},
                                     {QStringLiteral("coretemp"), 61.0},
                                     {QStringLiteral("sensor"), 45.0}}));
    EXPECT_EQ(s.battery, (Battery{85, QStringLiteral("Discharging")}));
    ASSERT_TRUE(s.gpus);
    ASSERT_EQ(s.gpus->size(), 1u);
    EXPECT_EQ(s.gpus->front(),
              (GpuRead{QStringLiteral("NVIDIA A10"), std::nullopt, 1024ll * 1048576, 23028ll * 1048576, 41.0}));
}

TEST(LinuxSample, FileSystemsAndInodes)
{
    const StatsSample s = sample(QStringLiteral(
        "@@stat\n@@df\nFilesystem 1024-blocks Used Available Capacity Mounted on\n"
        "tmpfs 100 1 99 1% /run/user\n/dev/loop3 50 50 0 100% /snap/core/1\n/dev/sda1 500 1 499 1% /boot/efi\n"
        "/dev/sdb1 2000 1000 1000 50% /var/lib/docker\noverlay 300 100 200 33% /\n"
        "/dev/sdb1 2000 1000 1000 50% /srv\n/dev/sdc1 900 100 800 12% /mnt/disk with space\n"
        "/dev/sdd 0 0 0 0% /empty\n"
        "@@inodes\nFilesystem Inodes IUsed IFree IUse% Mounted on\n/dev/sda1 100 89 11 89% /\n"
        "/dev/sdb1 100 90 10 90% /srv\ntmpfs 100 99 1 99% /tmp\n"));
    ASSERT_TRUE(s.filesystems);
    EXPECT_EQ(*s.filesystems,
              (std::vector<Filesystem>{
                  {QStringLiteral("overlay"), QStringLiteral("/"), 300 * 1024, 100 * 1024, 200 * 1024},
                  {QStringLiteral("/dev/sdb1"), QStringLiteral("/srv"), 2000 * 1024, 1000 * 1024, 1000 * 1024},
                  {QStringLiteral("/dev/sdc1"), QStringLiteral("/mnt/disk with space"), 900 * 1024, 100 * 1024,
                   800 * 1024}}));
    EXPECT_EQ(s.inodes, (std::vector<Labelled>{{QStringLiteral("/srv"), 0.9}}));

    // The same device on / and elsewhere keeps / whichever comes first.
    for (const QString &order : {QStringLiteral("/dev/sda1 10 1 9 1% /\n/dev/sda1 10 1 9 1% /var/lib/docker\n"),
                                 QStringLiteral("/dev/sda1 10 1 9 1% /var/lib/docker\n/dev/sda1 10 1 9 1% /\n")}) {
        const StatsSample twice = sample(QStringLiteral("@@stat\n@@df\n") + order);
        ASSERT_TRUE(twice.filesystems);
        ASSERT_EQ(twice.filesystems->size(), 1u);
        EXPECT_EQ(twice.filesystems->front().mount, QStringLiteral("/"));
    }
}

TEST(LinuxSample, NetworkDisksSocketsAndProcesses)
{
    const StatsSample s = sample(QStringLiteral(
        "@@stat\n@@net\nInter-|   Receive |  Transmit\n face |bytes packets|bytes\n"
        "  eth0: 1000 1 0 0 0 0 0 0 2000 1 0 0 0 0 0 0\n    lo: 5 0 0 0 0 0 0 0 5 0 0 0 0 0 0 0\n"
        "  short: 1 2 3\n"
        "@@io\n 8 0 sda 10 0 100 0 20 0 200 0 0 0 0\n 8 1 sda1 10 0 100 0 20 0 200 0 0 0 0\n"
        " 259 0 nvme0n1 1 0 4 0 1 0 8 0 0 0 0\n"
        "@@sock\nsockets: used 16\nTCP: inuse 5 orphan 0 tw 2 alloc 7 mem 1\nTCP6: inuse 3\nUDP: inuse 9\n"
        "@@ps\n12 100/5 10 S nginx: worker process\n-1 200/7 20 R newcomer\n0 100/5 10 S nginx: worker process\n"
        "x y/z 1 S bad\n"
        "@@pscount\n143 0 2\n"));
    EXPECT_EQ(s.net.items, (std::vector<std::pair<QString, NetCounters>>{{QStringLiteral("eth0"), {1000, 2000}}}));
    EXPECT_EQ(s.diskRead, (100 + 4) * 512) << "partitions add nothing";
    EXPECT_EQ(s.diskWritten, (200 + 8) * 512);
    EXPECT_EQ(s.tcpConnections, 8);
    ASSERT_TRUE(s.topProcesses);
    ASSERT_EQ(s.topProcesses->size(), 2u);
    EXPECT_EQ(s.topProcesses->at(0), (ProcRead{100, QStringLiteral("nginx: worker process"), 10 * 4096, 12.0, {}}));
    EXPECT_EQ(s.topProcesses->at(1), (ProcRead{200, QStringLiteral("newcomer"), 20 * 4096, {}, {}}));
    EXPECT_EQ(s.processCounts, (ProcessCounts{143, 0, 2}));
    EXPECT_FALSE(sample(QStringLiteral("@@stat\n@@pscount\n143 x 2\n")).processCounts);

    ServerInfo pages;
    pages.pageSize = 16384;
    const StatsSample big = parseStatsSample(QStringLiteral("@@stat\n@@ps\n1 9/9 2 S x\n"), &pages);
    EXPECT_EQ(big.topProcesses->front().memory, 2 * 16384);
}

} // namespace
