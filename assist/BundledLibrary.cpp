#include "assist/BundledLibrary.h"

#include "assist/TldrWords.h"

#include <QFile>
#include <QFuture>
#include <QtConcurrent/QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <map>

namespace assist {

AssetBytes bundledAssets()
{
    return [](const QString &name) -> std::optional<QByteArray> {
        QFile file(QStringLiteral(":/assets/tldr/") + name);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return file.readAll();
    };
}

QCoro::Task<std::shared_ptr<const TldrIndex>> loadTldrIndex(QString language, AssetBytes assets)
{
    static const QStringList ours{QStringLiteral("en"), QStringLiteral("it"), QStringLiteral("fr"),
                                  QStringLiteral("es")};
    std::map<QString, QByteArray> files;
    QStringList languages{QStringLiteral("en")};
    if (ours.contains(language) && language != QLatin1String("en")) languages << language;
    for (const QString &l : languages) {
        auto bytes = assets(QStringLiteral("tldr-%1.json.gz").arg(l));
        if (!bytes) throw AssetError("the example pages are not in this build");
        files[l] = std::move(*bytes);
    }
    if (languages.size() > 1)
        if (auto text = assets(QStringLiteral("text-%1.json.gz").arg(language)))
            files[QStringLiteral("text-") + language] = *text;
    // The worker hands its failure back as text: the pool would wrap the exception in one of its own.
    struct Built {
        std::shared_ptr<const TldrIndex> index;
        std::string error;
    };
    auto work = QtConcurrent::run([files]() -> Built {
        try {
            return {std::make_shared<const TldrIndex>(TldrIndex::fromGzip(files)), {}};
        } catch (const std::exception &e) {
            return {nullptr, e.what()};
        }
    });
    const Built built = co_await work;
    if (!built.index) throw AssetError(built.error);
    co_return built.index;
}

double relevance(const QString &request, const TldrExample &example)
{
    const auto groups = TldrIndex::queryGroups(request);
    if (groups.empty()) return 0;
    const QStringList words = tldr::words(example.description + QLatin1Char(' ') + example.command + QLatin1Char(' ') +
                                          example.page);
    int counted = 0;
    for (const QStringList &group : groups) {
        const bool present = std::any_of(group.begin(), group.end(), [&](const QString &w) {
            if (words.contains(w)) return true;
            const QString stem = TldrIndex::stemOf(w);
            return stem.size() >= 4 &&
                std::any_of(words.begin(), words.end(), [&](const QString &x) { return x.startsWith(stem); });
        });
        counted += present ? 1 : 0;
    }
    return double(counted) / double(groups.size());
}

namespace {

QString systemOf(const std::optional<vault::ServerOs> &os)
{
    if (!os || os->family.isEmpty() || os->family == QLatin1String("linux") || os->family == QLatin1String("unix"))
        return QStringLiteral("linux");
    if (os->family == QLatin1String("macos")) return QStringLiteral("osx");
    if (os->family == QLatin1String("windows")) return QStringLiteral("windows");
    return QStringLiteral("bsd");
}

QString sentence(QString text)
{
    if (text.isEmpty()) return text;
    text[0] = text[0].toUpper();
    if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    return text;
}

} // namespace

AssistLibrary exampleLibrary(AssetBytes assets)
{
    // One index per language for the process; only a successful load is kept.
    auto loaded = std::make_shared<std::map<QString, std::shared_ptr<const TldrIndex>>>();
    auto indexFor = [loaded, assets](QString language) -> QCoro::Task<std::shared_ptr<const TldrIndex>> {
        auto it = loaded->find(language);
        if (it != loaded->end()) co_return it->second;
        auto index = co_await loadTldrIndex(language, assets);
        (*loaded)[language] = index;
        co_return index;
    };
    AssistLibrary library;
    library.load = [indexFor](QString language) -> QCoro::Task<void> { co_await indexFor(language); };
    library.hits = [indexFor](QString request, std::optional<vault::ServerOs> os,
                              QString language) -> QCoro::Task<LibraryHits> {
        LibraryHits hits;
        hits.system = systemOf(os);
        hits.platform = os ? os->tldrPlatform() : QStringLiteral("linux");
        hits.windows = hits.system == QLatin1String("windows");
        const auto index = co_await indexFor(language);
        std::vector<TldrExample> relevant;
        for (const TldrExample &e : index->search(request, language, hits.platform)) {
            if (e.command.startsWith(QLatin1Char('<'))) continue;
            if (relevance(request, e) >= 0.6) relevant.push_back(e);
        }
        hits.hits = relevant;
        // The well-known programs first, each pass in search order.
        for (const bool wellKnown : {true, false})
            for (const TldrExample &e : relevant) {
                if (TldrIndex::isBase(e.page.section(QLatin1Char(' '), 0, 0)) != wellKnown) continue;
                const bool seen = std::any_of(hits.shown.begin(), hits.shown.end(),
                                              [&](const CommandSuggestion &s) { return s.command == e.command; });
                if (seen) continue;
                hits.shown.push_back({e.command, sentence(index->say(e.description, e.language, language)),
                                      SuggestionSource::library, e.page, std::nullopt, Verification::verified});
            }
        co_return hits;
    };
    return library;
}

} // namespace assist
