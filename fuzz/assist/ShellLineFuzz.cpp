// libFuzzer entry: arbitrary bytes as one command line. The reader must answer every line in both
// dialects, with substitutions that are parts of the line it read, and the danger check must end
// on every line (its nesting is bounded) without a crash.
#include "assist/Danger.h"
#include "terminal/ShellWords.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096) return 0; // one typed or suggested line
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    size_t sum = 0;
    for (const bool powershell : {false, true}) {
        const terminal::ShellLine read = terminal::parseShell(line, {.placeholders = false, .powershell = powershell});
        for (QStringView substitution : read.substitutions)
            if (!line.contains(substitution)) std::abort();
        for (const terminal::ShellCommand &command : read.commands()) {
            if (command.words.isEmpty() && command.redirects.empty()) std::abort();
            for (QStringView word : command.words)
                sum += size_t(
                    terminal::commandName(word, powershell ? terminal::NameStyle::windows : terminal::NameStyle::posix)
                        .size());
        }
        sum += size_t(terminal::parseShell(line, {.powershell = powershell}).pipelines.size());
        const auto finding = assist::askDanger(line, powershell ? assist::Dialect::windows : assist::Dialect::posix);
        if (finding && finding->isEmpty()) std::abort();
    }
    sum += assist::definesForkBomb(line) + assist::asksForDanger(line);
    return sum == 1 ? 1 : 0;
}
