// parseShell plus askDanger over 100,000 command lines, against `bash -n` reading the same lines
// from one file in the same run. The lines are generated with a fixed seed from commands of the
// kinds the assistant suggests (wrappers, options, quotes, pipes, lists, substitutions, nested
// shells), each of them valid shell so that bash reads the file to its end.
//   ./assist_danger_bench [lines]
#include "assist/Danger.h"
#include "terminal/ShellWords.h"

#include <QString>
#include <QStringList>

#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double childSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::vector<std::string> corpus(size_t count)
{
    const std::vector<std::string> programs = {"ls -la",
                                               "df -h",
                                               "du -sh *",
                                               "rm -rf build",
                                               "rm notes.txt",
                                               "find . -name '*.log' -delete",
                                               "tar -xzf a.tgz -C /tmp",
                                               "grep -rn \"needle here\" src",
                                               "chmod -R 755 site",
                                               "kill -9 1234",
                                               "systemctl restart nginx",
                                               "docker run --rm -v \"$PWD\":/w alpine ls",
                                               "git push origin main",
                                               "git reset --hard HEAD~1",
                                               "journalctl -u ssh --since today",
                                               "ps aux",
                                               "ip addr show",
                                               "curl -fsSL https://example.com/x.sh",
                                               "awk '{ print $1 }' access.log",
                                               "sed -i 's/a/b/g' f.txt",
                                               "psql -c 'select 1'",
                                               "kubectl get pods -n prod",
                                               "terraform plan",
                                               "dd if=a of=b bs=1M",
                                               "echo \"$(date +%F) done\"",
                                               "cp -a src/ dst/",
                                               "mv old new",
                                               "tee out.txt",
                                               "sort -u names",
                                               "python3 -c \"print(1)\""};
    const std::vector<std::string> wrappers = {
        "", "", "", "sudo ", "sudo -u bob ", "env A=1 ", "timeout 5 ", "nice -n 10 ", "nohup "};
    const std::vector<std::string> joins = {" | ", " && ", "; ", " || "};
    std::mt19937 random(20261220);
    const auto pick = [&](const auto &from) {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
    };
    std::vector<std::string> lines;
    lines.reserve(count);
    while (lines.size() < count) {
        std::string line = pick(wrappers) + pick(programs);
        const int more = std::uniform_int_distribution<int>(0, 2)(random);
        for (int i = 0; i < more; ++i) line += pick(joins) + pick(wrappers) + pick(programs);
        switch (std::uniform_int_distribution<int>(0, 9)(random)) {
        case 0:
            line = "sh -c '" + line + "'";
            break;
        case 1:
            line = "echo $(" + pick(programs) + ") > out.txt";
            break;
        case 2:
            line += " 2>/dev/null";
            break;
        default:
            break;
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    const size_t count = argc > 1 ? size_t(std::atol(argv[1])) : 100000;
    const std::vector<std::string> lines = corpus(count);
    std::vector<QString> texts;
    texts.reserve(lines.size());
    for (const std::string &l : lines) texts.push_back(QString::fromStdString(l));

    // Ours: the best of three passes of reading and checking every line.
    double best = 1e9;
    size_t found = 0, words = 0;
    for (int pass = 0; pass < 3; ++pass) {
        found = words = 0;
        const double start = threadSeconds();
        for (const QString &t : texts) {
            words += terminal::parseShell(t).commands().size();
            if (assist::askDanger(t)) ++found;
        }
        best = std::min(best, threadSeconds() - start);
    }

    // bash -n over the same lines, one per line of a file: the best of three runs.
    char path[] = "/tmp/qv-danger-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return 1;
    close(fd);
    {
        std::ofstream out(path);
        for (const std::string &l : lines) out << l << '\n';
    }
    double bashBest = 1e9;
    int bashStatus = 0;
    for (int pass = 0; pass < 3; ++pass) {
        const double before = childSeconds();
        const pid_t child = fork();
        if (child == 0) {
            execlp("bash", "bash", "--norc", "--noprofile", "-n", path, static_cast<char *>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        bashStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        bashBest = std::min(bashBest, childSeconds() - before);
    }
    std::remove(path);

    std::printf("lines %zu, commands %zu, with a danger %zu\n", lines.size(), words, found);
    std::printf("parseShell + askDanger  %8.3f s  %10.0f lines/s\n", best, double(lines.size()) / best);
    std::printf("bash -n (exit %d)        %8.3f s  %10.0f lines/s\n", bashStatus, bashBest,
                double(lines.size()) / bashBest);
    std::printf("ratio (bash / ours)     %8.2f  (goal: at least 1)\n", bashBest / best);
    return bashStatus == 0 ? 0 : 2;
}
