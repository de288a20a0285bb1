#include "terminal/PathCheck.h"

#include <gtest/gtest.h>

using namespace terminal;
using path_check::Check;
using path_check::pathChecks;

TEST(PathChecks, WhatALineNeeds)
{
    const QString src = QStringLiteral("~/src");
    using Checks = std::vector<Check>;
    struct Case {
        const char *line;
        std::optional<QString> current;
        std::optional<Checks> checks;
    };
    const std::vector<Case> cases = {
        {"cat notes.txt", src, Checks{{false, "~/src/", "notes.txt"}}},
        {"cd /var/log && tail -f syslog", src, Checks{{true, "/var/", "log"}, {false, "/var/log/", "syslog"}}},
        {"cd && cat .bashrc", src, Checks{{false, "~/", ".bashrc"}}},
        {"cd - && cat x", src, std::nullopt},
        {"cd $DIR && cat x", src, std::nullopt},
        {"cat x", std::nullopt, std::nullopt},
        {"ls ~/../x", src, std::nullopt},
        {"ls /../x", src, Checks{{false, "/", "x"}}},
        {"mkdir newdir", src, Checks{}},
        {"mkdir a/b/c", src, Checks{{true, "~/src/a/", "b"}}},
        {"cp a.txt dest/sub", src, Checks{{false, "~/src/", "a.txt"}, {true, "~/src/", "dest"}}},
        {"rmdir build", src, Checks{{true, "~/src/", "build"}}},
        {"grep -e foo file.txt", src, Checks{{false, "~/src/", "file.txt"}}},
        {"grep foo file.txt", src, Checks{{false, "~/src/", "file.txt"}}},
        {"grep 42 log.txt", src, Checks{{false, "~/src/", "log.txt"}}},
        {"chmod 755 run.sh", src, Checks{{false, "~/src/", "run.sh"}}},
        // The mode or owner operand is taken whatever its shape; the file after it is checked.
        {"chmod +x run.sh", src, Checks{{false, "~/src/", "run.sh"}}},
        {"chmod -x run.sh", src, Checks{{false, "~/src/", "run.sh"}}},
        {"chmod -R u+w build/", src, Checks{{true, "~/src/", "build"}}},
        {"chown 1000 data", src, Checks{{false, "~/src/", "data"}}},
        {"chmod --reference=a b", src, Checks{{false, "~/src/", "b"}}},
        {"bash -c 'echo hi'", src, Checks{}},
        {"python3 tool.py --flag", src, Checks{{false, "~/src/", "tool.py"}}},
        {"python3 -m http.server", src, Checks{}},
        {"sudo VAR=1 ./deploy.sh", src, Checks{{false, "~/src/", "deploy.sh"}}},
        {"cat 'open", src, Checks{}},
        {"cat *.log $HOME/x", src, Checks{}},
        {"ls ..", QStringLiteral("/"), std::nullopt},
        {"ls .", src, Checks{}},
        {"tail -n 20 +5 app.log", src, Checks{{false, "~/src/", "app.log"}}},
        {"scp notes.txt host:/tmp/ ./out/", src, Checks{{true, "~/src/", "out"}}},
        {"make /opt/x", src, Checks{{false, "/opt/", "x"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(pathChecks(QString::fromUtf8(c.line), c.current), c.checks);
    }
}
