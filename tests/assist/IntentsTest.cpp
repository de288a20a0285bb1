// The intents: the matching rules and the table's edge cases, requests in the four languages,
// the system keys and their fallbacks, placeholders filled from the request, and every command of
// the table read by the app's own command index on its system without being rejected.
#include "assist/Intents.h"
#include "assist/BundledLibrary.h"
#include "assist/CommandIndex.h"
#include "assist/OsLogo.h"

#include "tests/support/QStringPrint.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace assist;

namespace {

QString firstIntent(const char *request)
{
    const auto found = matchIntents(QString::fromUtf8(request));
    return found.empty() ? QString() : QString::fromUtf8(found.front().intent->name);
}

vault::ServerOs os(const char *family, const char *id = "", const char *pm = "")
{
    vault::ServerOs o;
    o.family = QString::fromUtf8(family);
    o.id = QString::fromUtf8(id);
    o.pm = QString::fromUtf8(pm);
    return o;
}

const Intent &named(const char *name)
{
    for (const Intent &i : intents())
        if (QLatin1String(i.name) == QLatin1String(name)) return i;
    throw std::logic_error(name);
}

} // namespace

TEST(Intents, TheTableHoldsEveryIntentOnce)
{
    ASSERT_EQ(intents().size(), 51u);
    QSet<QString> names;
    for (const Intent &i : intents()) {
        names.insert(QString::fromUtf8(i.name));
        EXPECT_FALSE(i.commandsFor(QStringLiteral("windows")).isEmpty()) << i.name;
        EXPECT_FALSE(i.commandsFor(QStringLiteral("bsd")).isEmpty()) << i.name;
        for (const char *text : i.texts) EXPECT_TRUE(text && *text) << i.name;
        EXPECT_GE(i.weight, 0.0);
        EXPECT_LE(i.weight, 1.0);
    }
    EXPECT_EQ(names.size(), 51);
}

TEST(Intents, RequestsFindTheirIntentInFourLanguages)
{
    const std::pair<const char *, const char *> cases[] = {
        {"ls", "list-files"},
        {"list the files here", "list-files"},
        {"lsof", ""},
        {"show the biggest files", "largest-files"},
        {"mostrami i 10 file più grandi", "largest-files"},
        {"les plus gros fichiers", "largest-files"},
        {"archivos más grandes", "largest-files"},
        {"free disk space", "disk-space"},
        {"spazio libero sul disco", "disk-space"},
        {"which process uses the most cpu", "top-cpu"},
        {"il server è lento", "top-cpu"},
        {"who is using port 8080", "port-user"},
        {"quale processo usa la porta 443", "port-user"},
        {"restart the nginx service", "restart-service"},
        {"riavvia il servizio nginx", "restart-service"},
        {"redémarrer le service apache2", "restart-service"},
        {"reiniciar el servicio ssh", "restart-service"},
        {"where am i", "current-folder"},
        {"dove sono", "current-folder"},
        {"where is the file config.yml", "find-file"},
        {"install package htop", "install-package"},
        {"installer le paquet htop", "install-package"},
        {"how long has the machine been up", "uptime"},
        {"show the system logs", "logs"},
        {"mostra i log del servizio nginx", "service-logs"},
        {"count the lines of a file", "count-lines"},
        {"uncompress the archive", "extract"},
        {"estrai l'archivio", "extract"},
        {"ou est le dossier", "current-folder"},
        {"trouver le mot dans les fichiers", "find-text"},
        {"copy this file to another server", "copy-to-server"},
        {"lista los contenedores", "containers"},
        {"the weather tomorrow", ""},
    };
    for (const auto &[request, intent] : cases) EXPECT_EQ(firstIntent(request), QString::fromUtf8(intent)) << request;
    // Spaces in a term need whole words: "ou" inside "pour" is no "ou".
    EXPECT_NE(firstIntent("pour le dossier courant"), QString());
    EXPECT_EQ(firstIntent("courant pour"), QString());
    const auto scores = matchIntents(QStringLiteral("list files"));
    ASSERT_FALSE(scores.empty());
    EXPECT_DOUBLE_EQ(scores.front().score, 1.0);
}

TEST(Intents, SystemsAndTheirFallbacks)
{
    EXPECT_EQ(intentSystem(std::nullopt), QStringLiteral("debian"));
    const std::pair<vault::ServerOs, const char *> systems[] = {
        {os("macos"), "macos"},
        {os("windows"), "windows"},
        {os("freebsd"), "bsd"},
        {os("linux", "alpine"), "alpine"},
        {os("linux", "x", "apk"), "alpine"},
        {os("linux", "rocky"), "rhel"},
        {os("linux", "x", "yum"), "rhel"},
        {os("linux", "manjaro"), "arch"},
        {os("linux", "opensuse-leap"), "suse"},
        {os("linux", "sles"), "suse"},
        {os("linux", "debian", "apt"), "debian"},
        {os("linux", "ubuntu"), "debian"},
    };
    for (const auto &[system, key] : systems) EXPECT_EQ(intentSystem(system), QLatin1String(key)) << key;

    EXPECT_EQ(named("install-package").commandsFor(QStringLiteral("debian")),
              QStringList{QStringLiteral("sudo apt install <package>")});
    EXPECT_EQ(named("install-package").commandsFor(QStringLiteral("bsd")),
              QStringList{QStringLiteral("sudo pkg install <package>")});
    EXPECT_EQ(named("logs").commandsFor(QStringLiteral("alpine")),
              QStringList{QStringLiteral("tail -n 100 /var/log/messages")});
    EXPECT_EQ(named("restart-service").commandsFor(QStringLiteral("alpine")),
              QStringList{QStringLiteral("sudo rc-service <service> restart")});
    EXPECT_EQ(named("restart-service").commandsFor(QStringLiteral("rhel")),
              QStringList{QStringLiteral("sudo systemctl restart <service>")});
}

TEST(Intents, PlaceholdersComeFromTheRequest)
{
    const struct {
        const char *command;
        const char *request;
        const char *filled;
    } cases[] = {
        {"sudo systemctl restart <service>", "restart service nginx", "sudo systemctl restart nginx"},
        {"sudo systemctl restart <service>", "riavvia il servizio apache2.", "sudo systemctl restart apache2"},
        {"sudo systemctl restart <service>", "restart nginx service", "sudo systemctl restart <service>"},
        {"sudo apt install <package>", "install the package htop", "sudo apt install htop"},
        {"sudo apt install <package>", "install", "sudo apt install <package>"},
        {"sudo lsof -i :<port>", "who uses port 8080?", "sudo lsof -i :8080"},
        {"sudo lsof -i :<port>", "who uses port http", "sudo lsof -i :<port>"},
        {"sudo lsof -i :<port>", "who uses port 1234567", "sudo lsof -i :<port>"},
        {"sudo apt install <package>", "install a b c htop", "sudo apt install b"},
        {"sudo apt install <package>", "install the the the htop", "sudo apt install <package>"},
        {"sudo apt install <package>", "install \"$(reboot)\"", "sudo apt install <package>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fillPlaceholders(QString::fromUtf8(c.command), QString::fromUtf8(c.request)),
                  QString::fromUtf8(c.filled))
            << c.request;
}

// Every template of the table reads on its system as a line the app's command index accepts.
TEST(Intents, EveryCommandPassesTheAppsCommandIndex)
{
    auto future = loadCommandIndex(bundledAssets());
    future.waitForFinished();
    const auto commands = future.result();
    ASSERT_TRUE(commands);
    const std::pair<const char *, const char *> keys[] = {
        {"debian", "linux"}, {"rhel", "linux"}, {"alpine", "linux"}, {"arch", "linux"},
        {"suse", "linux"},   {"macos", "osx"},  {"bsd", "bsd"},      {"windows", "windows"}};
    int lines = 0;
    for (const Intent &intent : intents())
        for (const auto &[key, system] : keys)
            for (const QString &command : intent.commandsFor(QLatin1String(key))) {
                const LineCheck got = commands->check(command, QLatin1String(system));
                EXPECT_NE(got.verification, Verification::rejected)
                    << intent.name << " on " << key << ": " << command.toStdString() << " — "
                    << got.reason.value_or(QString()).toStdString();
                ++lines;
            }
    EXPECT_GT(lines, 300);
}

// The mark of a system: by its identifier, then its family; Windows and Fedora have none.
TEST(OsLogo, SystemsAndTheirMarks)
{
    const struct {
        vault::ServerOs os;
        const char *slug; // "": none
    } cases[] = {
        {os("linux", "ubuntu"), "ubuntu"},    {os("linux", "opensuse-tumbleweed"), "opensuse"},
        {os("linux", "fedora"), ""},          {os("linux", "someotherlinux"), "linux"},
        {os("linux", "rhel"), "redhat"},      {os("linux", "raspbian"), "raspberrypi"},
        {os("windows", "ubuntu"), ""},        {os("macos", "whatever"), "apple"},
        {os("freebsd", "nosuch"), "freebsd"}, {os("openbsd"), "openbsd"},
        {os("netbsd", "x"), "netbsd"},        {os("unix", "x"), ""},
        {os("unix", "debian"), "debian"},     {os("linux", ""), "linux"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(osLogoSlug(c.os).value_or(QString()), QString::fromUtf8(c.slug))
            << c.os.family.toStdString() << "/" << c.os.id.toStdString();
        EXPECT_EQ(bool(osLogo(c.os)), *c.slug != '\0');
    }
    EXPECT_FALSE(osLogoSlug(std::nullopt));
    EXPECT_EQ(osLogo(os("linux", "debian")), QString(QChar(0xECD9)));
    EXPECT_EQ(osLogoTable().size(), 27u);
}
