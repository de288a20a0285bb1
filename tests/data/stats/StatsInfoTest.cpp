#include "data/stats/StatsInfo.h"

#include <gtest/gtest.h>

using namespace stats;

namespace {

QString linuxLook(const QString &rest) { return QStringLiteral("@@uname\nLinux\n6.1.0\nx86_64\nbox\n") + rest; }

TEST(StatsInfo, ALinuxLookWithNothingElseHasTheDefaults)
{
    const ServerInfo info = parseStatsInfo(QStringLiteral("@@uname\nLinux\n"));
    EXPECT_EQ(info.system, StatsOs::Linux);
    EXPECT_EQ(info.pageSize, 4096);
    EXPECT_EQ(info.clockTicks, 100);
    EXPECT_TRUE(info.addresses.empty());
    EXPECT_TRUE(info.listening.empty());
    EXPECT_FALSE(info.failedUnits);
    EXPECT_FALSE(info.rebootRequired);
    EXPECT_FALSE(info.kernelRelease);

    const ServerInfo full = parseStatsInfo(
        linuxLook(QStringLiteral("@@users\n3\n@@page\n16384\n250\n@@reboot\n@@end\n")));
    EXPECT_EQ(full.kernelRelease, QStringLiteral("6.1.0"));
    EXPECT_EQ(full.machine, QStringLiteral("x86_64"));
    EXPECT_EQ(full.hostName, QStringLiteral("box"));
    EXPECT_EQ(full.users, 3);
    EXPECT_EQ(full.pageSize, 16384);
    EXPECT_EQ(full.clockTicks, 250);
    EXPECT_TRUE(full.rebootRequired);
}

TEST(StatsInfo, ReleaseCpuAndVirtualisation)
{
    struct Case {
        const char *name;
        QString sections;
        std::optional<QString> release, cpu, virt;
        std::optional<int64_t> cores;
    };
    const Case cases[] = {
        {"pretty name without its quotes",
         QStringLiteral("@@release\nPRETTY_NAME=\"Ubuntu 22.04.4 LTS\"\nNAME=\"Ubuntu\"\n"),
         QStringLiteral("Ubuntu 22.04.4 LTS"),
         {},
         {},
         {}},
        {"name and version without a pretty name",
         QStringLiteral("@@release\nNAME=\"Alpine Linux\"\nVERSION_ID=3.19.1\n"),
         QStringLiteral("Alpine Linux 3.19.1"),
         {},
         {},
         {}},
        {"CPU marks tidied, count read",
         QStringLiteral("@@cpu\nmodel name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n12\n"),
         {},
         QStringLiteral("Intel Core i7-8700 @ 3.20GHz"),
         {},
         12},
        {"a count of 0 is no count", QStringLiteral("@@cpu\n0\n"), {}, {}, {}, {}},
        {"a container marker after none",
         QStringLiteral("@@virt\nnone\ndocker\n"),
         {},
         {},
         QStringLiteral("docker"),
         {}},
        {"none alone is bare metal", QStringLiteral("@@virt\nnone\n"), {}, {}, {}, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const ServerInfo info = parseStatsInfo(linuxLook(k.sections));
        EXPECT_EQ(info.release, k.release);
        EXPECT_EQ(info.cpuModel, k.cpu);
        EXPECT_EQ(info.virtualization, k.virt);
        EXPECT_EQ(info.cores, k.cores);
    }
}

TEST(StatsInfo, UpdatesAndFailedUnits)
{
    struct Case {
        const char *name;
        QString notice;
        std::optional<int64_t> updates, security;
    };
    const Case cases[] = {
        {"today's wording",
         QStringLiteral("5 updates can be applied immediately.\n2 of these updates are standard security updates."), 5,
         2},
        {"the older wording", QStringLiteral("12 packages can be updated.\n3 updates are security updates."), 12, 3},
        {"no such sentences", QStringLiteral("Nothing to see."), {}, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const ServerInfo info = parseStatsInfo(linuxLook(QStringLiteral("@@updates\n") + k.notice + QLatin1Char('\n')));
        EXPECT_EQ(info.updates, k.updates);
        EXPECT_EQ(info.securityUpdates, k.security);
    }
    const ServerInfo failed = parseStatsInfo(linuxLook(
        QStringLiteral("@@failed\n\u25cf nginx.service loaded failed failed\ncron.service loaded failed x\n")));
    EXPECT_EQ(failed.failedUnits, (QStringList{QStringLiteral("nginx.service"), QStringLiteral("cron.service")}));
    EXPECT_EQ(parseStatsInfo(linuxLook(QStringLiteral("@@failed\n"))).failedUnits, QStringList());
}

TEST(StatsInfo, ListeningPortsAreLocalOnlyWhenEveryAddressIsLoopback)
{
    const ServerInfo info = parseStatsInfo(
        linuxLook(QStringLiteral("@@listen\nState Recv-Q Send-Q Local Address:Port Peer Address:Port\n"
                                 "LISTEN 0 128 0.0.0.0:22 0.0.0.0:*\nLISTEN 0 128 [::]:22 [::]:*\n"
                                 "LISTEN 0 5 127.0.0.1:631 0.0.0.0:*\nLISTEN 0 5 [::1]:631 [::]:*\n"
                                 "LISTEN 0 4096 127.0.0.53%lo:53 0.0.0.0:*\n"
                                 "LISTEN 0 5 127.0.0.1:8080 0.0.0.0:*\nLISTEN 0 5 0.0.0.0:8080 0.0.0.0:*\n"
                                 "LISTEN 0 5 0.0.0.0:9090 0.0.0.0:*\nLISTEN 0 5 127.0.0.1:9090 0.0.0.0:*\n")));
    EXPECT_EQ(info.listening,
              (std::vector<ListenPort>{{22, false}, {53, true}, {631, true}, {8080, false}, {9090, false}}));

    // BSD netstat joins address and port with a dot.
    const ServerInfo bsd = parseStatsInfo(QStringLiteral(
        "@@uname\nFreeBSD\n14.0\namd64\nbsd\n@@listen\ntcp4 0 0 *.22 *.* LISTEN\ntcp4 0 0 127.0.0.1.631 *.* LISTEN\n"));
    EXPECT_EQ(bsd.listening, (std::vector<ListenPort>{{22, false}, {631, true}}));
}

TEST(StatsInfo, AddressesLeaveOutLoopbackAndLinkLocal)
{
    const ServerInfo ip = parseStatsInfo(linuxLook(
        QStringLiteral("@@ip\n1: lo    inet 127.0.0.1/8 scope host lo\n1: lo    inet6 ::1/128 scope host\n"
                       "4: eth0@if12    inet 192.0.2.2/24 brd 192.0.2.255 scope global eth0\n"
                       "4: eth0@if12    inet6 fe80::1/64 scope link\n4: eth0@if12    inet6 fd00::2/64 scope global\n"
                       "5: wg0    inet 127.0.0.9/8 scope host\n")));
    EXPECT_EQ(ip.addresses.items,
              (std::vector<std::pair<QString, QStringList>>{
                  {QStringLiteral("eth0"), {QStringLiteral("192.0.2.2"), QStringLiteral("fd00::2")}}}));

    const ServerInfo ifconfig = parseStatsInfo(QStringLiteral(
        "@@uname\nDarwin\n23.4.0\narm64\nmac\n@@ifconfig\nlo0: flags=8049<UP,LOOPBACK>\n\tinet 127.0.0.1 netmask 0xff000000\n"
        "en0: flags=8863<UP,BROADCAST>\n\tinet6 fe80::1%en0 prefixlen 64\n\tinet 192.168.1.20 netmask 0xffffff00\n"
        "eth1      Link encap:Ethernet\n          inet addr:10.0.0.5  Bcast:10.0.0.255\n"
        "          inet6 addr: 2001:db8::1/64 Scope:Global\n"));
    EXPECT_EQ(ifconfig.addresses.items,
              (std::vector<std::pair<QString, QStringList>>{
                  {QStringLiteral("en0"), {QStringLiteral("192.168.1.20")}},
                  {QStringLiteral("eth1"), {QStringLiteral("10.0.0.5"), QStringLiteral("2001:db8::1")}}}));
}

TEST(StatsInfo, UnsupportedAndNotStatsOutput)
{
    struct Case {
        const char *name;
        QString text;
        std::optional<QString> unsupported;
    };
    const Case cases[] = {
        {"SunOS is Solaris", QStringLiteral("@@uname\nSunOS\n@@unsupported\nSunOS\n"), QStringLiteral("Solaris")},
        {"a POSIX layer on Windows", QStringLiteral("@@unsupported\nMINGW64_NT-10.0-19045\n"),
         QStringLiteral("Windows")},
        {"any other name as it is", QStringLiteral("@@unsupported\nAIX\n"), QStringLiteral("AIX")},
        {"the uname line when the section is empty", QStringLiteral("@@uname\nHP-UX\n@@unsupported\n"),
         QStringLiteral("HP-UX")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const ServerInfo info = parseStatsInfo(k.text);
        EXPECT_EQ(info.unsupportedName, k.unsupported);
        EXPECT_FALSE(info.system);
        EXPECT_EQ(info.pageSize, 4096);
    }
    const ServerInfo banner = parseStatsInfo(QStringLiteral("This account is restricted.\n"));
    EXPECT_FALSE(banner.system);
    EXPECT_FALSE(banner.unsupportedName);
}

} // namespace
