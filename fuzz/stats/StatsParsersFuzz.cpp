// libFuzzer entry: arbitrary bytes as the output of a statistics script. The parsers must never
// crash, overflow or throw, whatever the text (junk-led, truncated, CRLF, byte-order marks), and
// the marked-output splitter must give the same blocks however the text is cut into pieces.
#include "data/stats/MarkedStream.h"
#include "data/stats/StatsInfo.h"
#include "data/stats/StatsSample.h"
#include "data/stats/StatsScripts.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Every system's reader, whichever the sections would choose, through a section prefix.
const char *const kLeads[] = {"",
                              "@@stat\n",
                              "@@wcpu\n",
                              "@@vm\n",
                              "@@sysctl\nhw.physmem: 1\n",
                              "@@uname\nLinux\n",
                              "@@uname\nDarwin\n",
                              "@@uname\nFreeBSD\n",
                              "@@wsys\n",
                              "\xef\xbb\xbf"};

void parseAll(const QString &text)
{
    for (const char *lead : kLeads) {
        const QString led = QString::fromUtf8(lead) + text;
        const stats::ServerInfo info = stats::parseStatsInfo(led);
        const stats::StatsSample sample = stats::parseStatsSample(led, &info);
        if (sample.cpuPercent && (*sample.cpuPercent < 0 || *sample.cpuPercent > 100)) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    parseAll(text);
    QString crlf = text;
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    parseAll(crlf);

    // The splitter: the whole text in one piece, then cut at the places the first bytes name.
    const QString marker = QString::fromLatin1(stats::kStatsEndMarker);
    stats::MarkedStream whole(marker);
    const QStringList expected = whole.add(text);
    stats::MarkedStream cut(marker);
    QStringList blocks;
    qsizetype at = 0;
    for (size_t i = 0; at < text.size(); ++i) {
        const qsizetype step = i < size ? qsizetype(data[i] % 17) + 1 : text.size();
        blocks += cut.add(text.mid(at, step));
        at += step;
    }
    if (blocks != expected || cut.heldLength() != whole.heldLength()) std::abort();
    return 0;
}
