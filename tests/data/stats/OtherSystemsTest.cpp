// The macOS, FreeBSD, Windows and nvidia-smi readers on fixtures made of the tools' documented
// example lines (top, vm_stat, sysctl, pmset, netstat -ibn, swapinfo, the PowerShell sections).
#include "data/stats/StatsInfo.h"
#include "data/stats/StatsSample.h"
#include "data/stats/StatsSampleParts.h"

#include <gtest/gtest.h>

using namespace stats;

namespace {

constexpr int64_t GiB = 1024ll * 1024 * 1024;

// The example lines of macOS's tools.
const QString kMacTopExample = QStringLiteral("CPU usage: 5.26% user, 10.52% sys, 84.21% idle\n"
                                              "Processes: 512 total, 3 running, 509 sleeping, 2345 threads\n");
const QString kMacPmsetExample = QStringLiteral(
    "-InternalBattery-0 (id=1234567)\t95%; discharging; 4:12 remaining present: true\n");

QString macPass(const QString &vm, const QString &sysctl, const QString &rest = {})
{
    return QStringLiteral("@@now\n1700000100\n@@sysctl\n") + sysctl + QStringLiteral("@@vm\n") + vm + rest;
}

TEST(OtherSystems, MacCpuMemorySwapAndBattery)
{
    const QString vm = QStringLiteral(
        "Mach Virtual Memory Statistics: (page size of 16384 bytes)\nPages free: 1000.\nPages wired down: 196608.\n"
        "Pages occupied by compressor: 131072.\nAnonymous pages: 393216.\nPages purgeable: 65536.\n"
        "File-backed pages: 100.\n");
    const QString sysctl = QStringLiteral(
        "hw.ncpu: 8\nhw.memsize: 17179869184\nvm.loadavg: { 1.50 2.00 2.50 }\n"
        "kern.boottime: { sec = 1700000000, usec = 0 } Mon Nov 14 22:13:20 2023\n"
        "vm.swapusage: total = 2048.00M  used = 1024.50M  free = 1023.50M  (encrypted)\n");
    const StatsSample s = parseStatsSample(
        macPass(vm, sysctl, QStringLiteral("@@top\n") + kMacTopExample + QStringLiteral("@@bat\n") + kMacPmsetExample),
        nullptr);
    EXPECT_EQ(s.system, StatsOs::Mac);
    ASSERT_TRUE(s.cpuPercent);
    EXPECT_NEAR(*s.cpuPercent, 15.79, 1e-9);
    EXPECT_EQ(s.processCount, 512);
    EXPECT_EQ(s.running, 3);
    // 16 GiB of memory: 3 GiB wired, 2 GiB compressed, 6 GiB anonymous of which 1 GiB purgeable.
    EXPECT_EQ(s.ramTotal, 16 * GiB);
    EXPECT_EQ(s.ramUsed, 10 * GiB);
    EXPECT_EQ(s.ramAvailable, 6 * GiB);
    EXPECT_EQ(s.ramFree, 1000 * 16384);
    EXPECT_EQ(s.ramCached, GiB + 100 * 16384);
    EXPECT_EQ(s.swapSize, 2048ll * 1048576);
    EXPECT_EQ(s.swapUsed, 1074266112);
    EXPECT_EQ(s.uptime, 100.0);
    EXPECT_EQ(s.load, (std::vector<double>{1.5, 2.0, 2.5}));
    EXPECT_EQ(s.battery, (Battery{95, QStringLiteral("discharging")}));
    EXPECT_FALSE(s.cpuTicks) << "macOS reports a percentage only";

    const StatsSample over = parseStatsSample(
        macPass(QStringLiteral("Mach Virtual Memory Statistics: (page size of 4096 bytes)\nPages wired down: 10.\n"),
                QStringLiteral("hw.memsize: 4096\n"), QStringLiteral("@@top\nCPU usage: 1% user, 1% sys, 120% idle\n")),
        nullptr);
    EXPECT_EQ(over.ramUsed, 4096) << "never more than the memory there is";
    EXPECT_EQ(over.ramAvailable, 0);
    EXPECT_EQ(over.cpuPercent, 0.0);
    EXPECT_EQ(
        parseStatsSample(
            macPass(QString(), QStringLiteral("vm.swapusage: total = 0.00M  used = 0.00M  free = 0.00M\n")), nullptr)
            .swapSize,
        0);
    EXPECT_EQ(parts::sizeWord(QStringLiteral("512K")), 524288);
    EXPECT_FALSE(parts::sizeWord(QStringLiteral("12X")));
}

TEST(OtherSystems, MacDisksAndInterfaces)
{
    const StatsSample s = parseStatsSample(
        macPass(QString(), QStringLiteral("hw.memsize: 1\n"),
                QStringLiteral("@@df\nFilesystem 1024-blocks Used Available Capacity Mounted on\n"
                               "/dev/disk3s1s1 971350180 9000000 500000000 2% /\n"
                               "/dev/disk3s6 971350180 2000000 500000000 1% /System/Volumes/VM\n"
                               "/dev/disk3s5 971350180 400000000 500000000 45% /System/Volumes/Data\n"
                               "@@netb\nName Mtu Network Address Ipkts Ierrs Ibytes Opkts Oerrs Obytes Coll\n"
                               "lo0 16384 <Link#1> 100 0 5000 100 0 5000 0\n"
                               "en0* 1500 <Link#6> aa:bb:cc:dd:ee:ff 200 0 123456 150 0 654321 0\n"
                               "en0 1500 <Link#6> aa:bb:cc:dd:ee:ff 200 0 1 150 0 1 0\n"
                               "utun3 1380 <Link#20> 10 0 700 10 0 800 0\n"
                               "@@ps\n  401 12.5 20480 R /Applications/App.app/Contents/MacOS/App Helper\n"
                               "  401 12.5 20480 R /Applications/App.app/Contents/MacOS/App Helper\n"
                               "@@pscount\n512 1 3\n")),
        nullptr);
    ASSERT_TRUE(s.filesystems);
    ASSERT_EQ(s.filesystems->size(), 1u) << "the data volume stands for the root";
    EXPECT_EQ(s.filesystems->front().mount, QStringLiteral("/"));
    EXPECT_EQ(s.filesystems->front().device, QStringLiteral("/dev/disk3s5"));
    EXPECT_EQ(s.net.items,
              (std::vector<std::pair<QString, NetCounters>>{{QStringLiteral("en0"), {123456, 654321}},
                                                            {QStringLiteral("utun3"), {700, 800}}}));
    ASSERT_TRUE(s.topProcesses);
    ASSERT_EQ(s.topProcesses->size(), 1u);
    EXPECT_EQ(s.topProcesses->front(), (ProcRead{401, QStringLiteral("App Helper"), 20480 * 1024, {}, 12.5}));
    EXPECT_EQ(s.processCounts, (ProcessCounts{512, 1, 3}));
}

TEST(OtherSystems, FreeBsdTicksMemorySwapAndTemperature)
{
    QString perCore;
    for (int cpu = 0; cpu < 4; ++cpu) perCore += QStringLiteral(" 10 0 10 5 75");
    const QString sysctl =
        QStringLiteral(
            "kern.cp_time: 40 0 40 20 300\nkern.cp_times:%1 1 2\nhw.ncpu: 4\nhw.physmem: 8589934592\nhw.pagesize: 4096\n"
            "vm.stats.vm.v_free_count: 100\nvm.stats.vm.v_inactive_count: 200\nvm.stats.vm.v_active_count: 300\n"
            "vm.stats.vm.v_wire_count: 400\nvm.stats.vm.v_laundry_count: 10\nvm.loadavg: { 0.10 0.20 0.30 }\n"
            "kern.boottime: { sec = 1000, usec = 5 }\ndev.cpu.0.freq: 2400\ndev.cpu.0.temperature: 45.0C\n")
            .arg(perCore);
    const StatsSample s = parseStatsSample(
        QStringLiteral("@@now\n4600\n@@sysctl\n") + sysctl +
            QStringLiteral("@@swap\nDevice 1K-blocks Used Avail Capacity\n/dev/ada0p3 1048576 1024 1047552 0%\n"
                           "/dev/ada1p3 1048576 0 1048576 0%\nTotal 2097152 1024 2096128 0%\n"),
        nullptr);
    EXPECT_EQ(s.system, StatsOs::FreeBsd);
    EXPECT_EQ(s.cpuTicks, (CpuTicks{400, 300, 0, 0}));
    EXPECT_EQ(s.coreTicks.size(), 4u) << "22 values are 4 whole processors";
    EXPECT_EQ(s.ramTotal, 8 * GiB);
    EXPECT_EQ(s.ramUsed, (300 + 400 + 10) * 4096);
    EXPECT_EQ(s.ramFree, 100 * 4096);
    EXPECT_EQ(s.ramCached, 200 * 4096);
    EXPECT_EQ(s.swapSize, 2ll * 1048576 * 1024) << "the Total line does not count";
    EXPECT_EQ(s.swapUsed, 1024 * 1024);
    EXPECT_EQ(s.temperatures, (std::vector<Labelled>{{QStringLiteral("cpu"), 45.0}}));
    EXPECT_EQ(s.cpuMhz, 2400.0);
    EXPECT_EQ(s.uptime, 3600.0);
    const StatsSample bare = parseStatsSample(QStringLiteral("@@sysctl\nhw.physmem: 1\n@@swap\nDevice 1K-blocks\n"),
                                              nullptr);
    EXPECT_EQ(bare.swapSize, 0);
    EXPECT_EQ(bare.swapUsed, 0);
}

TEST(OtherSystems, WindowsSections)
{
    const StatsSample s = parseStatsSample(
        QStringLiteral("@@wup\r\n3600.5\r\n@@wmem\r\n16777216 4194304\r\n@@wswap\r\n2048 512\r\n"
                       "@@wcpu\r\n1 20000000 15000000\r\n0 20000000 10000000\r\n0,1 5 5\r\n"
                       "@@wnet\r\n100 200 Loopback Pseudo-Interface 1\r\n1 2 isatap.{GUID}\r\n300 400 Ethernet 2\r\n"
                       "@@wio\r\n1000 2000\r\n@@wprocs\r\n250\r\n"
                       "@@wps\r\n12.5 104857600 4242 sqlservr\r\n-1 100 7 new one\r\n"
                       "@@wdisk\r\n2000000000000 1000000000000 D:\r\n500000000000 100000000000 C:\r\n"
                       "@@conn\r\n42\r\n@@wbat\r\n87 2\r\n"),
        nullptr);
    EXPECT_EQ(s.system, StatsOs::Windows);
    EXPECT_EQ(s.coreTicks, (std::vector<CpuTicks>{{20000000, 10000000, 0, 0}, {20000000, 15000000, 0, 0}}))
        << "processors in their order; \"0,1\" of processor groups skipped";
    EXPECT_EQ(s.cpuTicks, (CpuTicks{40000000, 25000000, 0, 0}));
    EXPECT_EQ(s.clockSeconds, 2.0) << "from processor 0";
    EXPECT_EQ(s.ramTotal, 16 * GiB);
    EXPECT_EQ(s.ramUsed, 12 * GiB);
    EXPECT_EQ(s.ramAvailable, 4 * GiB);
    EXPECT_EQ(s.swapSize, 2048ll * 1048576);
    EXPECT_EQ(s.swapUsed, 512ll * 1048576);
    EXPECT_EQ(s.net.items, (std::vector<std::pair<QString, NetCounters>>{{QStringLiteral("Ethernet 2"), {300, 400}}}));
    EXPECT_EQ(s.diskRead, 1000);
    EXPECT_EQ(s.diskWritten, 2000);
    EXPECT_EQ(s.processCount, 250);
    EXPECT_EQ(s.tcpConnections, 42);
    EXPECT_EQ(s.uptime, 3600.5);
    ASSERT_TRUE(s.filesystems);
    EXPECT_EQ(s.filesystems->front().mount, QStringLiteral("C:"));
    EXPECT_EQ(s.filesystems->front().used, 400000000000);
    ASSERT_TRUE(s.topProcesses);
    EXPECT_EQ(s.topProcesses->at(0), (ProcRead{4242, QStringLiteral("sqlservr"), 104857600, {}, 12.5}));
    EXPECT_EQ(s.topProcesses->at(1), (ProcRead{7, QStringLiteral("new one"), 100, {}, {}}));
    EXPECT_EQ(s.battery, (Battery{87, QStringLiteral("Not charging")}));
    for (const auto &[line, status] :
         std::vector<std::pair<QString, QString>>{{QStringLiteral("87 11"), QString()},
                                                  {QStringLiteral("87"), QString()},
                                                  {QStringLiteral("87 7"), QStringLiteral("Charging")}})
        EXPECT_EQ(parseStatsSample(QStringLiteral("@@wmem\n1 1\n@@wbat\n") + line, nullptr).battery,
                  (Battery{87, status}));
}

TEST(OtherSystems, TheLooksOfMacFreeBsdAndWindows)
{
    const ServerInfo mac = parseStatsInfo(QStringLiteral(
        "@@uname\nDarwin\n23.4.0\narm64\nstudio\n@@release\nProductName:\t\tmacOS\nProductVersion:\t\t14.4\n"
        "BuildVersion:\t\t23E214\n@@sysctl\nmachdep.cpu.brand_string: Apple M2 Max\nhw.ncpu: 12\n"
        "hw.cpufrequency: 3504000000\nkern.hv_vmm_present: 1\n@@end\n"));
    EXPECT_EQ(mac.system, StatsOs::Mac);
    EXPECT_EQ(mac.release, QStringLiteral("macOS 14.4"));
    EXPECT_EQ(mac.cpuModel, QStringLiteral("Apple M2 Max"));
    EXPECT_EQ(mac.cores, 12);
    EXPECT_EQ(mac.cpuMhz, 3504.0);
    EXPECT_EQ(mac.virtualization, QStringLiteral("vm"));

    const ServerInfo bsd = parseStatsInfo(
        QStringLiteral("@@uname\nFreeBSD\n14.0-RELEASE\namd64\nbsd\n@@release\n14.0-RELEASE-p6\n@@sysctl\n"
                       "hw.model: Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz\nhw.ncpu: 4\nkern.vm_guest: kvm\n@@end\n"));
    EXPECT_EQ(bsd.release, QStringLiteral("FreeBSD 14.0-RELEASE-p6"));
    EXPECT_EQ(bsd.cpuModel, QStringLiteral("Intel Xeon E5-2680 v4 @ 2.40GHz"));
    EXPECT_EQ(bsd.virtualization, QStringLiteral("kvm"));

    struct Case {
        QString maker, model;
        std::optional<QString> vm;
    };
    const Case machines[] = {
        {QStringLiteral("QEMU"), QStringLiteral("Standard PC (Q35 + ICH9, 2009)"), QStringLiteral("kvm")},
        {QStringLiteral("Microsoft Corporation"), QStringLiteral("Virtual Machine"), QStringLiteral("microsoft")},
        {QStringLiteral("Dell Inc."), QStringLiteral("PowerEdge R740"), std::nullopt}};
    for (const Case &k : machines) {
        const ServerInfo win = parseStatsInfo(
            QStringLiteral("@@wsys\r\ncaption=Microsoft Windows Server 2022 Datacenter\r\nversion=10.0.20348\r\n"
                           "host=WIN01\r\narch=AMD64\r\ncpu=Intel(R) Xeon(R) Gold 6230 CPU @ 2.10GHz\r\ncores=8\r\n"
                           "mhz=2095\r\nmaker=%1\r\nmodel=%2\r\nusers=2\r\n@@wip\r\nEthernet|10.0.0.4\r\n"
                           "Loopback Pseudo-Interface 1|127.0.0.1\r\nEthernet|fe80::1%5\r\n"
                           "@@wlisten\r\n0.0.0.0 3389\r\n127.0.0.1 1433\r\n:: 3389\r\n0.0.0.0 80 extra\r\n@@end\r\n")
                .arg(k.maker, k.model));
        EXPECT_EQ(win.system, StatsOs::Windows);
        EXPECT_EQ(win.release, QStringLiteral("Windows Server 2022 Datacenter"));
        EXPECT_EQ(win.cpuModel, QStringLiteral("Intel Xeon Gold 6230 @ 2.10GHz"));
        EXPECT_EQ(win.cores, 8);
        EXPECT_EQ(win.users, 2);
        EXPECT_EQ(win.virtualization, k.vm) << k.maker.toStdString();
        EXPECT_EQ(
            win.addresses.items,
            (std::vector<std::pair<QString, QStringList>>{{QStringLiteral("Ethernet"), {QStringLiteral("10.0.0.4")}}}));
        EXPECT_EQ(win.listening, (std::vector<ListenPort>{{1433, true}, {3389, false}}))
            << "a line of three words is skipped";
    }
}

TEST(OtherSystems, NvidiaSmiCsv)
{
    const StatsSample s = parseStatsSample(
        QStringLiteral(
            "@@stat\n@@gpu\nNVIDIA GeForce RTX 4090, 37, 2048, 24564, 56\nTesla T4, [N/A], 0, 15360, [N/A]\n"),
        nullptr);
    ASSERT_TRUE(s.gpus);
    EXPECT_EQ(*s.gpus,
              (std::vector<GpuRead>{
                  {QStringLiteral("NVIDIA GeForce RTX 4090"), 37.0, 2048ll * 1048576, 24564ll * 1048576, 56.0},
                  {QStringLiteral("Tesla T4"), std::nullopt, 0, 15360ll * 1048576, std::nullopt}}));
}

} // namespace
