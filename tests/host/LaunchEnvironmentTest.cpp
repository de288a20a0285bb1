// The launcher's heap tunables reach the program and stop there. Each case starts this test
// program through assets/linux/quorvane-launcher with the user's own GLIBC_TUNABLES (or none); the
// started process restores its environment before main as host/main.cpp does first in main, then
// a local shell opened by the real core prints the variables it got.

#include "host/LaunchEnvironment.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Terminal.h"
#include "tests/support/AwaitTask.h"

#include <QCoreApplication>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <variant>

namespace {

constexpr const char *kChildMark = "QV_TEST_LAUNCHED_CHILD";

// In the started process: GLIBC_TUNABLES as glibc read it at the start, then the restore, both
// before main and before any thread.
struct LaunchedChild {
    bool active = false;
    std::optional<std::string> startTunables;
};

LaunchedChild &launchedChild()
{
    static LaunchedChild child = [] {
        LaunchedChild c;
        c.active = std::getenv(kChildMark) != nullptr;
        if (!c.active) return c;
        if (const char *value = std::getenv("GLIBC_TUNABLES")) c.startTunables = value;
        host::restoreLaunchEnvironment();
        ::unsetenv(kChildMark);
        return c;
    }();
    return child;
}

[[maybe_unused]] const bool launchedChildRestored = launchedChild().active;

std::string shown(const std::optional<std::string> &value) { return value ? "[" + *value + "]" : "(unset)"; }

// Whether any part of the main heap is marked for transparent huge pages (VmFlags "hg").
bool heapOnHugePages()
{
    std::ifstream smaps("/proc/self/smaps");
    bool inHeap = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.find("[heap]") != std::string::npos) inHeap = true;
        else if (line.rfind("VmFlags:", 0) == 0) {
            if (inHeap && (line + " ").find(" hg ") != std::string::npos) return true;
            inHeap = false;
        }
    }
    return false;
}

std::string thpMode()
{
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(file, text);
    const auto open = text.find('['), close = text.find(']');
    return open == std::string::npos || close == std::string::npos ? "" : text.substr(open + 1, close - open - 1);
}

std::string launchedScreenText(uint64_t id)
{
    core::terminal::terminalSelectAll(id);
    auto text = core::terminal::terminalSelectionText(id);
    core::terminal::terminalSelectClear(id);
    return text.value_or("");
}

} // namespace

// Runs only in the process the launcher starts (the cases below); prints what it saw.
TEST(LaunchEnvironment, LaunchedChildReport)
{
    if (!launchedChild().active) GTEST_SKIP() << "runs in the process the launcher starts";
    if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
    const uint64_t id = core::terminal::newSessionId();
    QObject context;
    bool closed = false;
    core::terminal::openLocal(id, 200, 24, false)
        .listen(
            &context,
            [&closed](const wire::TerminalEvent &event) {
                if (std::holds_alternative<wire::TerminalEventClosed>(event)) closed = true;
            },
            [&closed](std::exception_ptr) { closed = true; });
    // Typed once the shell shows its prompt: a shell may drop what comes before.
    ASSERT_TRUE(testing_support::spinUntil(
        [&] { return launchedScreenText(id).find_first_not_of(" \n") != std::string::npos; }, 30000));
    const std::string command = "printf 'probe-%d tunables=%s added=%s user=%s\\n' $((6*7)) "
                                "\"${GLIBC_TUNABLES-(unset)}\" \"${QUORVANE_TUNABLES_ADDED-(unset)}\" "
                                "\"${QUORVANE_USER_TUNABLES-(unset)}\"\r";
    core::terminal::terminalWrite(id, std::vector<uint8_t>(command.begin(), command.end()));
    std::string line;
    ASSERT_TRUE(testing_support::spinUntil(
        [&] {
            const std::string text = launchedScreenText(id);
            const auto at = text.find("probe-42 ");
            if (at == std::string::npos) return false;
            line = text.substr(at + 9, text.find('\n', at) - at - 9);
            return true;
        },
        30000))
        << launchedScreenText(id);
    std::printf("launch-start: %s\nlaunch-shell: %s\nlaunch-heap: %s\n", shown(launchedChild().startTunables).c_str(),
                line.c_str(), heapOnHugePages() ? "huge" : "plain");
    std::fflush(stdout);
    testing_support::awaitTask(core::terminal::terminalClose(id));
    EXPECT_TRUE(testing_support::spinUntil([&] { return closed; }, 15000));
}

TEST(LaunchEnvironment, TheProgramGetsTheHeapTunableItsShellsGetTheUsersOwn)
{
    if (launchedChild().active) {
        GTEST_SKIP();
    }
    struct Case {
        const char *name;
        std::optional<std::string> user; // GLIBC_TUNABLES as the user had it
        std::string start;               // as the program starts with it
        std::string shell;               // as its shell reports it ("(unset)" when not set)
    };
    const Case cases[] = {
        {"none", std::nullopt, "[glibc.malloc.hugetlb=1]", "(unset)"},
        {"empty", std::string(), "[glibc.malloc.hugetlb=1]", ""},
        {"own", std::string("glibc.malloc.tcache_count=7"), "[glibc.malloc.tcache_count=7:glibc.malloc.hugetlb=1]",
         "glibc.malloc.tcache_count=7"},
        // A user who chose the heap's pages keeps the choice: nothing is added.
        {"own choice", std::string("glibc.malloc.hugetlb=0"), "[glibc.malloc.hugetlb=0]", "glibc.malloc.hugetlb=0"},
    };
    const bool madvise = thpMode() == "madvise";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildMark), QStringLiteral("1"));
        // Marks a previous launcher left must not count.
        environment.insert(QStringLiteral("QUORVANE_USER_TUNABLES"), QStringLiteral("stale"));
        if (c.user) environment.insert(QStringLiteral("GLIBC_TUNABLES"), QString::fromStdString(*c.user));
        else environment.remove(QStringLiteral("GLIBC_TUNABLES"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(QV_LAUNCHER),
                    {QStringLiteral("--program"), QCoreApplication::applicationFilePath(),
                     QStringLiteral("--gtest_filter=LaunchEnvironment.LaunchedChildReport")});
        ASSERT_TRUE(child.waitForFinished(90000));
        const std::string output = child.readAllStandardOutput().toStdString();
        ASSERT_EQ(child.exitCode(), 0) << output;
        std::string start, shell, heap;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("launch-start: ", 0) == 0) start = line.substr(14);
            else if (line.rfind("launch-shell: ", 0) == 0) shell = line.substr(14);
            else if (line.rfind("launch-heap: ", 0) == 0) heap = line.substr(13);
        }
        EXPECT_EQ(start, c.start) << output;
        EXPECT_EQ(shell, "tunables=" + c.shell + " added=(unset) user=(unset)") << output;
        // glibc marks its heap for huge pages only where the kernel hands them out on request;
        // under AddressSanitizer the sanitizer's allocator serves malloc, not glibc's heap.
#if defined(__SANITIZE_ADDRESS__)
        const bool glibcHeap = false;
#else
        const bool glibcHeap = true;
#endif
        if (madvise && glibcHeap) {
            EXPECT_EQ(heap, c.start.ends_with("hugetlb=1]") ? "huge" : "plain") << output;
        }
    }
}
