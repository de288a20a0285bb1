#include "data/stats/ServerStats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace stats;
using namespace std::chrono_literals;

namespace {

StatsSample linuxAt(double uptime, CpuTicks ticks, Ordered<NetCounters> net = {})
{
    StatsSample s;
    s.system = StatsOs::Linux;
    s.uptime = uptime;
    s.cpuTicks = ticks;
    s.net = std::move(net);
    return s;
}

Ordered<NetCounters> net(std::initializer_list<std::pair<const char *, NetCounters>> entries)
{
    Ordered<NetCounters> out;
    for (const auto &[name, counters] : entries) out.set(QLatin1String(name), counters);
    return out;
}

TEST(ServerStats, IntervalsComeFromTheHostsClock)
{
    ServerStats onLinux;
    onLinux.add(linuxAt(100, {0, 0, 0, 0}, net({{"eth0", {0, 0}}})), 0s, nullptr);
    onLinux.add(linuxAt(102, {1000, 250, 50, 10}, net({{"eth0", {2000, 4000}}})), 2400ms, nullptr);
    EXPECT_EQ(onLinux.rates.find(QStringLiteral("eth0"))->received, 1000) << "divided by the uptimes' 2 s";
    EXPECT_DOUBLE_EQ(*onLinux.cpuBusy, 0.75);
    EXPECT_DOUBLE_EQ(*onLinux.iowaitShare, 0.05);
    EXPECT_DOUBLE_EQ(*onLinux.stealShare, 0.01);

    ServerStats windows;
    StatsSample a, b;
    a.system = b.system = StatsOs::Windows;
    a.clockSeconds = 10;
    b.clockSeconds = 12;
    a.net = net({{"Ethernet", {0, 0}}});
    b.net = net({{"Ethernet", {400, 800}}});
    windows.add(a, 0s, nullptr);
    windows.add(b, 7s, nullptr);
    EXPECT_EQ(*windows.rxRate, 200);
    EXPECT_EQ(*windows.txRate, 400);

    ServerStats bsd;
    StatsSample c = linuxAt(1, {0, 0, 0, 0}), d = linuxAt(2, {1000, 250, 50, 0});
    c.system = d.system = StatsOs::FreeBsd;
    bsd.add(c, 1s, nullptr);
    bsd.add(d, 1s, nullptr);
    EXPECT_DOUBLE_EQ(*bsd.cpuBusy, 0.75);
    EXPECT_FALSE(bsd.iowaitShare);
    EXPECT_FALSE(bsd.stealShare);
}

TEST(ServerStats, HistoryKeepsThirtyAndStartsWithTheSecondTickSample)
{
    ServerStats s;
    s.add(linuxAt(1, {0, 0, 0, 0}), 1s, nullptr);
    EXPECT_TRUE(s.cpuHistory.empty()) << "one tick reading has no share yet";
    for (int i = 1; i <= 31; ++i) s.add(linuxAt(1 + i, {1000.0 * i, i == 1 ? 100.0 : 500.0 * i, 0, 0}), 1s, nullptr);
    ASSERT_EQ(s.cpuHistory.size(), 30u);
    EXPECT_DOUBLE_EQ(s.cpuHistory.front(), 0.1) << "the 31st value pushed out the first (0.9)";
    EXPECT_DOUBLE_EQ(s.cpuHistory.back(), 0.5);

    ServerStats mac;
    StatsSample m;
    m.system = StatsOs::Mac;
    m.cpuPercent = 40;
    mac.add(m, 1s, nullptr);
    EXPECT_EQ(mac.cpuHistory, std::vector<double>{0.4}) << "a measured percentage counts from the first sample";
}

TEST(ServerStats, RatesNeverGoNegativeAndVirtualInterfacesDoNotCount)
{
    ServerStats s;
    s.add(linuxAt(1, {}, net({{"eth0", {5000000, 0}}, {"docker0", {0, 0}}, {"veth12ab", {0, 0}}})), 1s, nullptr);
    s.add(
        linuxAt(2, {}, net({{"eth0", {1000, 1000}}, {"docker0", {500, 0}}, {"veth12ab", {500, 0}}, {"new0", {9, 9}}})),
        1s, nullptr);
    EXPECT_EQ(s.rates.find(QStringLiteral("eth0"))->received, 0) << "a counter reset is a rate of 0";
    EXPECT_FALSE(s.rates.contains(QStringLiteral("new0"))) << "first seen: no rate yet";
    EXPECT_EQ(*s.rxRate, 0);
    s.add(linuxAt(3, {}, net({{"eth0", {2000, 1000}}, {"docker0", {1000, 0}}, {"veth12ab", {1000, 0}}})), 1s, nullptr);
    EXPECT_EQ(*s.rxRate, 1000) << "docker0 and veth12ab stay in rates but do not count";
    EXPECT_EQ(s.rates.find(QStringLiteral("docker0"))->received, 500);
}

TEST(ServerStats, CoresProcessesAndSlowFigures)
{
    ServerStats s;
    StatsSample four = linuxAt(1, {});
    four.coreTicks = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    StatsSample fourLater = linuxAt(2, {});
    fourLater.coreTicks = {{100, 50}, {100, 0}, {100, 100}, {0, 0}};
    s.add(four, 1s, nullptr);
    s.add(fourLater, 1s, nullptr);
    EXPECT_EQ(s.coreBusy, (std::vector<double>{0.5, 1.0, 0.0, 0.0}));
    StatsSample eight = linuxAt(3, {});
    eight.coreTicks.resize(8);
    s.add(eight, 1s, nullptr);
    EXPECT_EQ(s.coreBusy.size(), 4u) << "another count of processors keeps the last figures";

    ServerInfo info;
    info.clockTicks = 100;
    info.cpuMhz = 2400;
    StatsSample a = linuxAt(10, {}), b = linuxAt(12, {});
    b.topProcesses = std::vector<ProcRead>{{7, QStringLiteral("job"), 10, 50.0, {}},
                                           {8, QStringLiteral("new"), 5, {}, {}}};
    b.running = 3;
    b.processCounts = ProcessCounts{143, 1, 5};
    Filesystem root{QStringLiteral("/dev/sda1"), QStringLiteral("/"), 10, 5, 5};
    a.filesystems = std::vector<Filesystem>{root};
    ServerStats p;
    p.add(a, 1s, &info);
    p.add(b, 3s, &info);
    ASSERT_TRUE(p.processRows);
    EXPECT_EQ(p.processRows->at(0).cpu, 25.0) << "50 ticks at 100 a second over 2 s";
    EXPECT_FALSE(p.processRows->at(1).cpu);
    EXPECT_EQ(p.running, 3) << "Linux's own procs_running wins";
    EXPECT_EQ(p.processCount, 143);
    EXPECT_EQ(p.zombies, 1);
    EXPECT_EQ(p.filesystems, std::vector<Filesystem>{root}) << "kept until the next slow pass";
    EXPECT_EQ(p.cpuMhz, 2400) << "the look's clock when passes give none";
    p.add(linuxAt(14, {}), 2s, &info);
    EXPECT_FALSE(p.processRows) << "a pass without process sections has none";
    EXPECT_EQ(p.processCount, 143);

    StatsSample bsd;
    bsd.system = StatsOs::FreeBsd;
    bsd.topProcesses = std::vector<ProcRead>{};
    bsd.processCounts = ProcessCounts{10, 0, 5};
    ServerStats f;
    f.add(bsd, 1s, nullptr);
    EXPECT_EQ(f.running, 5);
}

TEST(ServerStats, TopOrdersByCpuThenMemory)
{
    ServerStats s;
    s.processRows = std::vector<ProcRow>{{1, QStringLiteral("a"), 1, 12.0},
                                         {2, QStringLiteral("b"), 9, std::nullopt},
                                         {3, QStringLiteral("c"), 5, 12.0},
                                         {4, QStringLiteral("d"), 7, 3.0}};
    std::vector<int64_t> order;
    for (const ProcRow &row : s.top(false)) order.push_back(row.pid);
    EXPECT_EQ(order, (std::vector<int64_t>{3, 1, 4, 2}));
    order.clear();
    for (const ProcRow &row : s.top(true)) order.push_back(row.pid);
    EXPECT_EQ(order, (std::vector<int64_t>{2, 4, 3, 1}));
}

TEST(ServerStats, Formatting)
{
    const std::pair<double, const char *> bytes[] = {{0, "0 B"},
                                                     {1023, "1023 B"},
                                                     {1024, "1.0 KB"},
                                                     {1536, "1.5 KB"},
                                                     {102400, "100 KB"},
                                                     {1048576, "1.0 MB"},
                                                     {2048.0 * std::pow(1024.0, 5), "2048 PB"},
                                                     {std::numeric_limits<double>::infinity(), "\u2013"}};
    for (const auto &[value, text] : bytes) EXPECT_EQ(formatBytes(value), QString::fromUtf8(text)) << value;
    EXPECT_EQ(formatRate(1536), QStringLiteral("1.5 KB/s"));
    for (const char *name : {"docker0", "br-1a2b3c", "utun3", "ap1", "wg0"})
        EXPECT_TRUE(virtualInterface(QLatin1String(name))) << name;
    for (const char *name : {"eth0", "en0", "wlan0", "Ethernet"})
        EXPECT_FALSE(virtualInterface(QLatin1String(name))) << name;
}

} // namespace
