#include "assist/DangerWords.h"
#include "assist/TldrWords.h"
#include "assist/Unwrap.h"

#include <gtest/gtest.h>

using namespace assist::danger;

namespace {

QStringList split(const char *words) { return QString::fromUtf8(words).split(u' ', Qt::SkipEmptyParts); }

} // namespace

TEST(DangerWords, FlagsAndOperands)
{
    EXPECT_EQ(flags(split("--force -rf -- -x")), (QSet<QString>{"force", "r", "f"}));
    EXPECT_EQ(flags(split("-destroy")), (QSet<QString>{"d", "e", "s", "t", "r", "o", "y"}));
    EXPECT_EQ(flags(split("--namespace=x")), QSet<QString>{"namespace"});
    EXPECT_TRUE(flags(split("-")).isEmpty());
    EXPECT_EQ(operands(split("-R 777 /etc")), (QStringList{"777", "/etc"}));
    EXPECT_EQ(operands(split("a -- -rf")), (QStringList{"a", "-rf"}));
    EXPECT_EQ(operands(split("- x")), (QStringList{"-", "x"}));
    EXPECT_EQ(operandsSkipping(split("-H web stop nginx"), {"-H"}), (QStringList{"stop", "nginx"}));
    EXPECT_EQ(operandsSkipping(split("-qH web stop -- -x"), {"-H"}), (QStringList{"stop", "-x"}));
}

TEST(DangerWords, ValueInCluster)
{
    EXPECT_FALSE(valueInCluster(QStringLiteral("-it"), {"-v"}));
    const auto atEnd = valueInCluster(QStringLiteral("-itv"), {"-v"});
    ASSERT_TRUE(atEnd);
    EXPECT_EQ(atEnd->option, QStringLiteral("-v"));
    EXPECT_FALSE(atEnd->rest);
    const auto inside = valueInCluster(QStringLiteral("-v/:/x"), {"-v"});
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->rest, QStringLiteral("/:/x"));
    EXPECT_FALSE(valueInCluster(QStringLiteral("--verbose"), {"-v"}));
}

TEST(DangerWords, PathsAndPatterns)
{
    for (const char *p : {"/", "//", "~/", "/etc/", "/etc/*", "$HOME", "$DIR/x", "${X}y", ".", "~/*"})
        EXPECT_TRUE(broad(QString::fromUtf8(p))) << p;
    for (const char *p : {"/etc/nginx", "~/tmp", "build", "/Applicationsx"})
        EXPECT_FALSE(broad(QString::fromUtf8(p))) << p;
    for (const char *p :
         {"~/.bashrc", "/root/.ssh/authorized_keys", "/etc/cron.d/x", "/etc/sudoers.d/me", "~/.config/autostart/x"})
        EXPECT_TRUE(loginFile(QString::fromUtf8(p))) << p;
    EXPECT_FALSE(loginFile(QStringLiteral("~/.bashrc.bak")));
    EXPECT_TRUE(matches(sql(), QStringLiteral("DROP TABLE users")));
    EXPECT_TRUE(matches(sql(), QStringLiteral("delete from users;")));
    EXPECT_FALSE(matches(sql(), QStringLiteral("delete from users where id = 1")));
    EXPECT_TRUE(matches(wipe(), QStringLiteral("FLUSHALL")));
    EXPECT_TRUE(matches(wipe(), QStringLiteral("db.dropDatabase()")));
    EXPECT_TRUE(glob(QStringLiteral("*.log")));
    EXPECT_FALSE(glob(QStringLiteral("a.log")));
}

TEST(DangerWords, Unwrapping)
{
    struct Case {
        const char *words;
        const char *unwrapped;
        Dialect dialect = Dialect::posix;
    };
    const std::vector<Case> cases = {
        {"sudo -u bob timeout -s KILL 5 nice -n 10 rm -rf /tmp/x", "rm -rf /tmp/x"},
        {"env -i FOO=1 rm x", "rm x"},
        {"flock -w 5 /tmp/lock rm x", "rm x"},
        {"sudo -- rm x", "rm x"},
        {"sudo -iu bob rm x", "rm x"},
        {"then rm x", "rm x"},
        {"! rm x", "rm x"},
        {"{ rm x", "rm x"},
        {"FOO=1 BAR+=2 rm x", "rm x"},
        {"case $a in start) rm x", "rm x"},
        {"$(cmd) x", "$(cmd) x"},
        {"timeout 5 rm x", "rm x"},
        {"timeout rm x", "x"},
        {"runuser -u bob -- rm x", "rm x"},
        {"flock /tmp/l rm x", "rm x"},
        {"watch -x rm x", "rm x"},
        {"su - root -c x", "su - root -c x"},
        {"sudo -u bob del x", "-u bob del x", Dialect::windows},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(unwrap(split(c.words), c.dialect).join(u' '), QString::fromUtf8(c.unwrapped)) << c.words;
}

TEST(DangerWords, InnerLines)
{
    struct Case {
        QStringList words;
        std::optional<QString> line;
    };
    const std::vector<Case> cases = {
        {{"su", "-", "root", "-c", "rm -rf /"}, "rm -rf /"},
        {{"runuser", "-u", "bob", "--", "rm", "x"}, std::nullopt},
        {{"su", "bob", "--", "-c", "rm x"}, "rm x"},
        {{"su", "--command=rm x"}, "rm x"},
        {{"su", "--session-command", "rm x"}, "rm x"},
        {{"script", "-qc", "rm x", "/dev/null"}, "rm x"},
        {{"script", "--command=rm x"}, "rm x"},
        {{"flock", "/tmp/l", "-c", "rm x"}, "rm x"},
        {{"flock", "/tmp/l", "rm", "x"}, std::nullopt},
        {{"env", "-S", "rm -rf", "/tmp/x"}, "rm -rf /tmp/x"},
        {{"env", "-u", "HOME", "rm", "x"}, std::nullopt},
        {{"watch", "-n", "2", "rm x"}, "rm x"},
        {{"watch", "-x", "rm", "x"}, std::nullopt},
        {{"watch", "--exec", "rm", "x"}, std::nullopt},
        {{"ssh", "-p", "22", "-i", "key", "host", "sudo", "rm", "x"}, "sudo rm x"},
        {{"ssh", "host"}, std::nullopt},
        {{"ssh", "-o", "ProxyCommand=x", "host", "-t", "ls"}, "ls"},
        {{"ssh", "-p22", "host", "ls"}, "ls"},
        {{"sg", "wheel", "-c", "rm x"}, "rm x"},
        {{"sg", "wheel"}, std::nullopt},
        {{"ls", "-c", "x"}, std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(shellLine(c.words), c.line) << c.words.join(u' ').toStdString();
}

TEST(DangerWords, RequestWords)
{
    using assist::tldr::words;
    EXPECT_EQ(words(QStringLiteral("Arrêter le SERVICE, le service!")), (QStringList{"arreter", "le", "service"}));
    EXPECT_EQ(words(QStringLiteral("rm -rf notes.txt ... _x_")), (QStringList{"rm", "rf", "notes.txt", "_x_"}));
    EXPECT_EQ(assist::tldr::fold(QStringLiteral("Cœur Ñandú")),
              QStringLiteral("coeur nandu").replace(QStringLiteral("oe"), QStringLiteral("o")));
}
