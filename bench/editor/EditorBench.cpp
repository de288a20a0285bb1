// The editor's two costly paths, offscreen: colouring while typing into a 300,000-character file
// (the edit, the highlighter's pass over the changed line and the repaint of the view, against
// one 60 Hz frame of 16.7 ms), and the line diff of 10,000 against 10,000 different lines and of
// a 5 MiB file with 1 % of its lines changed, each in a child process of its own so that its peak
// memory is its own, beside GNU diff --minimal on the same files.
#include "app/editor/code/CodeController.h"
#include "app/editor/code/CodeEditor.h"
#include "data/editor/TextDiff.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

QString configText(int characters)
{
    QString text;
    QRandomGenerator random(7);
    int i = 0;
    while (text.size() < characters) {
        switch (i++ % 4) {
        case 0:
            text += QStringLiteral("server_%1:\n").arg(i);
            break;
        case 1:
            text += QStringLiteral("  host: \"db-%1.internal\" # primary\n").arg(random.bounded(1000));
            break;
        case 2:
            text += QStringLiteral("  port: %1\n").arg(random.bounded(65535));
            break;
        default:
            text += QStringLiteral("  enabled: true\n");
            break;
        }
    }
    text.truncate(characters);
    return text;
}

void colouring()
{
    editor::CodeController controller(editor::Lang::yaml);
    editor::CodeEditor view(&controller, {});
    view.resize(1100, 800);
    controller.setText(configText(300'000));
    view.show();
    QCoreApplication::processEvents();
    std::vector<double> times;
    QTextCursor cursor(controller.document());
    cursor.setPosition(150'000);
    view.setTextCursor(cursor);
    view.ensureCursorVisible();
    QCoreApplication::processEvents();
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        QTextCursor at = view.textCursor();
        at.insertText(i % 10 == 9 ? QStringLiteral("\n") : QStringLiteral("x"));
        view.viewport()->repaint();
        QCoreApplication::processEvents();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("colouring 300,000 characters (%s): keystroke median %.2f ms, p95 %.2f ms, max %.2f ms "
                "(goal < 16 ms)\n",
                controller.highlights() ? "on" : "off", times[times.size() / 2], times[times.size() * 95 / 100],
                times.back());
}

QString lines(const char *prefix, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("%1 line %2 of the file\n").arg(QLatin1String(prefix)).arg(i);
    return text;
}

std::pair<QString, QString> fiveMebibytes()
{
    QString before, after;
    QRandomGenerator random(11);
    int i = 0;
    while (before.size() < 5 * 1024 * 1024) {
        const QString line = QStringLiteral("%1 %2 value=%3 some more text to make the line longer\n")
                                 .arg(i++, 7, 10, QLatin1Char('0'))
                                 .arg(random.bounded(1'000'000))
                                 .arg(random.bounded(1'000'000));
        before += line;
        after += random.bounded(100) == 0 ? QStringLiteral("changed %1\n").arg(i) : line;
    }
    return {before, after};
}

// Runs the diff in a child: milliseconds, the child's peak resident memory in MiB, and whether
// the middle was aligned.
void ourDiff(const char *name, const QString &before, const QString &after)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return;
    std::fflush(stdout); // what is buffered would be written by the child too
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        rusage start{};
        ::getrusage(RUSAGE_SELF, &start);
        QElapsedTimer t;
        t.start();
        const editor::LineDiff diff = editor::compareLines(before, after);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        rusage end{};
        ::getrusage(RUSAGE_SELF, &end);
        const editor::DiffCounts counts = editor::diffCounts(diff.lines);
        char line[256];
        const int n = std::snprintf(line, sizeof line, "%s: ours %.1f ms, peak %.1f MiB (%.1f before), +%d -%d%s\n",
                                    name, ms, double(end.ru_maxrss) / 1024.0, double(start.ru_maxrss) / 1024.0,
                                    counts.added, counts.removed, diff.unaligned ? ", not aligned" : "");
        [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], line, size_t(n));
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    char buffer[512] = {};
    [[maybe_unused]] const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer - 1);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::fputs(buffer, stdout);
}

void gnuDiff(const char *name, const QString &before, const QString &after)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    for (const auto &[path, text] : {std::pair{a, before}, std::pair{b, after}}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(text.toUtf8());
    }
    std::fflush(stdout);
    const pid_t child = ::fork();
    QElapsedTimer t;
    t.start();
    if (child == 0) {
        if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(2);
        const QByteArray pa = a.toLocal8Bit(), pb = b.toLocal8Bit();
        ::execlp("diff", "diff", "--minimal", pa.constData(), pb.constData(), static_cast<char *>(nullptr));
        ::_exit(2);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    std::printf("%s: GNU diff --minimal %.1f ms, peak %.1f MiB\n", name, double(t.nsecsElapsed()) / 1e6,
                double(usage.ru_maxrss) / 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    colouring();
    const QString old10k = lines("old", 10'000), new10k = lines("new", 10'000);
    ourDiff("10,000 against 10,000 different lines", old10k, new10k);
    gnuDiff("10,000 against 10,000 different lines", old10k, new10k);
    const auto [before, after] = fiveMebibytes();
    ourDiff("5 MiB, 1 % of lines changed", before, after);
    gnuDiff("5 MiB, 1 % of lines changed", before, after);
    return 0;
}
