#include "assist/TldrIndex.h"

#include "assist/TldrTables.h"
#include "assist/TldrWords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace assist {

QByteArray gunzip(const QByteArray &bytes)
{
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw AssetError("the asset cannot be unpacked");
    QByteArray out;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    char buffer[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        if (status == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END) throw AssetError("the asset is not a whole gzip stream");
    return out;
}

namespace {

QJsonObject objectOf(const QByteArray &gz)
{
    const QByteArray json = gunzip(gz);
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    const QString text = decoder(json);
    if (decoder.hasError()) throw AssetError("the asset is not UTF-8");
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) throw AssetError("the asset is not a JSON object");
    return doc.object();
}

const QSet<QString> &stopSet()
{
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const char *w : tldr::stopWords()) s.insert(QLatin1String(w));
        return s;
    }();
    return set;
}

const QHash<QString, QString> &synonyms(bool foreign)
{
    static const auto make = [](const std::vector<std::pair<const char *, const char *>> &rows) {
        QHash<QString, QString> map;
        for (const auto &[w, e] : rows) map.insert(QLatin1String(w), QLatin1String(e));
        return map;
    };
    static const QHash<QString, QString> english = make(tldr::englishSynonyms());
    static const QHash<QString, QString> others = make(tldr::foreignSynonyms());
    return foreign ? others : english;
}

// 1 up to 24 characters of distinct tokens, then less for every further character.
double plainness(const QString &command)
{
    QSet<QString> seen;
    int sum = 0;
    bool counted = false;
    static const QRegularExpression trailingDigits(QStringLiteral("\\d+$"));
    for (const QString &token : command.split(QLatin1Char(' '))) {
        if (token.isEmpty() || token == QLatin1String("...")) continue;
        QString stem = token;
        stem.remove(trailingDigits);
        if (seen.contains(stem)) continue;
        seen.insert(stem);
        sum += int(token.size()) + 1;
        counted = true;
    }
    const int length = counted ? sum - 1 : 0;
    return 1.0 / (1.0 + 0.012 * std::max(0, length - 24));
}

template<class Map> void addTo(Map &map, const QString &key, int value)
{
    auto &list = map[key];
    if (list.empty() || list.back() != value) list.push_back(value);
}

} // namespace

struct TldrIndex::WordIndex {
    std::vector<TldrPage> pages;
    std::vector<int> pageStart;
    std::vector<int> examplePage;
    QHash<QString, std::vector<int>> byName;
    QHash<QString, std::vector<int>> examples, whats, strong, pageHits;
    QStringList vocabulary;
    // Per example.
    std::vector<int> whatSize;
    std::vector<double> plain;

    explicit WordIndex(std::vector<TldrPage> list) : pages(std::move(list))
    {
        int number = 0;
        for (int p = 0; p < int(pages.size()); ++p) {
            const TldrPage &page = pages[size_t(p)];
            pageStart.push_back(number);
            byName[page.name].push_back(p);
            if (page.name.toLower() != page.name) byName[page.name.toLower()].push_back(p);
            for (const QString &w : tldr::words(page.name + QLatin1Char(' ') + page.description)) addTo(pageHits, w, p);
            for (const auto &[description, command] : page.examples) {
                examplePage.push_back(p);
                const QStringList what = tldr::words(description);
                int size = 0;
                for (const QString &w : what) size += stopSet().contains(w) ? 0 : 1;
                whatSize.push_back(size);
                plain.push_back(plainness(command));
                for (const QString &w : tldr::words(description + QLatin1Char(' ') + command))
                    addTo(examples, w, number);
                for (const QString &w : what) addTo(whats, w, number);
                for (const QString &w : commandWords(command)) addTo(strong, w, number);
                ++number;
            }
        }
        pageStart.push_back(number);
        QSet<QString> all;
        for (auto it = examples.cbegin(); it != examples.cend(); ++it) all.insert(it.key());
        for (auto it = pageHits.cbegin(); it != pageHits.cend(); ++it) all.insert(it.key());
        vocabulary = QStringList(all.begin(), all.end());
        std::sort(vocabulary.begin(), vocabulary.end());
    }

    QStringList matching(const QString &word) const
    {
        const QString stem = stemOf(word);
        QStringList out;
        if (stem.size() >= 4) {
            auto it = std::lower_bound(vocabulary.begin(), vocabulary.end(), stem);
            for (; it != vocabulary.end() && it->startsWith(stem); ++it) out << *it;
        } else if (examples.contains(word) || pageHits.contains(word)) {
            out << word;
        }
        return out;
    }
};

std::vector<TldrPage> TldrIndex::parsePages(const QByteArray &json, const QString &language)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) throw AssetError("the pages are not a JSON object");
    const QJsonValue pages = doc.object().value(QStringLiteral("pages"));
    if (!pages.isArray()) throw AssetError("the pages are not a list");
    std::vector<TldrPage> out;
    for (const QJsonValue &entry : pages.toArray()) {
        if (!entry.isArray() || entry.toArray().size() < 4) continue;
        const QJsonArray a = entry.toArray();
        if (!a[0].isString() || !a[1].isString() || !a[2].isString() || !a[3].isArray())
            throw AssetError("a page has a field of the wrong type");
        TldrPage page{a[0].toString(), a[1].toString(), a[2].toString(), {}, language, 0};
        for (const QJsonValue &pair : a[3].toArray()) {
            const QJsonArray p = pair.toArray();
            if (p.size() < 2 || !p[0].isString() || !p[1].isString())
                throw AssetError("an example has a field of the wrong type");
            page.examples.emplace_back(p[0].toString(), p[1].toString());
        }
        if (a.size() > 4 && a[4].isDouble() && a[4].toDouble() == std::floor(a[4].toDouble())) page.rank = a[4].toInt();
        out.push_back(std::move(page));
    }
    return out;
}

TldrIndex TldrIndex::fromGzip(const std::map<QString, QByteArray> &files)
{
    TldrIndex index;
    std::vector<std::pair<QString, std::vector<TldrPage>>> byLanguage;
    for (const auto &[key, bytes] : files) {
        if (key.startsWith(QLatin1String("text-"))) {
            const QJsonValue text = objectOf(bytes).value(QStringLiteral("text"));
            QHash<QString, QString> map;
            const QJsonObject o = text.toObject();
            for (auto it = o.begin(); it != o.end(); ++it)
                if (it.value().isString()) map.insert(it.key(), it.value().toString());
            index._translations[key.mid(5)] = std::move(map);
        } else {
            byLanguage.emplace_back(key, parsePages(gunzip(bytes), key));
        }
    }
    // English first, so that a search in another language falls back in a fixed order.
    std::stable_sort(byLanguage.begin(), byLanguage.end(),
                     [](const auto &a, const auto &b) { return a.first == QLatin1String("en") && b.first != a.first; });
    for (auto &[language, pages] : byLanguage)
        index._index.emplace_back(language, std::make_shared<WordIndex>(std::move(pages)));
    return index;
}

bool TldrIndex::isBase(const QString &name)
{
    static const QSet<QString> names = [] {
        QSet<QString> s;
        for (const char *n : tldr::baseCommands()) s.insert(QLatin1String(n));
        return s;
    }();
    return names.contains(name.toLower());
}

QString TldrIndex::stemOf(const QString &word)
{
    if (word.size() <= 4) return word;
    const qsizetype cut = word.size() >= 8 ? 3 : 2;
    return word.left(std::max<qsizetype>(4, word.size() - cut));
}

QStringList TldrIndex::commandWords(const QString &command)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList out;
    const QStringList tokens = command.split(blanks);
    for (int i = 1; i < tokens.size(); ++i) {
        const QString &t = tokens[i];
        if (t.isEmpty()) continue;
        if (t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('/')) || t.contains(QLatin1Char('_')) ||
            t.contains(QLatin1Char('\'')) || t.contains(QLatin1Char('<')) || t.contains(QLatin1Char('$')))
            continue;
        for (const QString &w : tldr::words(t))
            if (!out.contains(w)) out << w;
    }
    return out;
}

std::vector<QStringList> TldrIndex::queryGroups(const QString &request)
{
    static const QRegularExpression number(QStringLiteral("^\\d+[a-z]{0,2}$"));
    std::vector<QStringList> groups;
    for (const QString &word : tldr::words(request)) {
        if (stopSet().contains(word) || number.match(word).hasMatch()) continue;
        QStringList group{word};
        const auto add = [&group](const QString &w) {
            if (!w.isEmpty() && !group.contains(w)) group << w;
        };
        QString expansion = synonyms(true).value(word);
        if (expansion.isEmpty()) expansion = synonyms(false).value(word);
        const QStringList first = expansion.isEmpty() ? QStringList() : expansion.split(QLatin1Char(' '));
        for (const QString &w : first) add(w);
        for (const QString &w : first) {
            const QString more = synonyms(false).value(w);
            if (!more.isEmpty())
                for (const QString &m : more.split(QLatin1Char(' '))) add(m);
        }
        if (word.contains(QLatin1Char('.')))
            for (const QString &part : word.split(QLatin1Char('.')))
                if (part.size() > 1) add(part);
        groups.push_back(group);
    }
    return groups;
}

QStringList TldrIndex::platformsFor(const QString &platform)
{
    if (platform == QLatin1String("osx") || platform == QLatin1String("windows") || platform == QLatin1String("linux"))
        return {platform, QStringLiteral("common")};
    return {QStringLiteral("common"), QStringLiteral("linux")};
}

const TldrIndex::WordIndex *TldrIndex::indexOf(const QString &language) const
{
    for (const auto &[l, index] : _index)
        if (l == language) return index.get();
    return nullptr;
}

const QSet<QString> &TldrIndex::specificFor(const QString &platform) const
{
    auto it = _specific.find(platform);
    if (it != _specific.end()) return it->second;
    QSet<QString> names;
    for (const auto &[l, index] : _index)
        for (const TldrPage &page : index->pages)
            if (page.platform == platform) names.insert(page.name);
    return _specific.emplace(platform, std::move(names)).first->second;
}

std::vector<TldrExample> TldrIndex::search(const QString &request, const QString &language, const QString &platform,
                                           const std::function<bool(const QString &)> &known) const
{
    const std::vector<QStringList> groups = queryGroups(request);
    if (groups.empty()) return {};
    QSet<QString> named;
    for (const auto &g : groups) named.insert(g.first());
    const QStringList platforms = platformsFor(platform);
    const QSet<QString> none;
    const QSet<QString> &specific = platforms.first() == QLatin1String("common") ? none
                                                                                 : specificFor(platforms.first());
    std::vector<std::pair<double, TldrExample>> scored;
    QStringList languages{language};
    if (language != QLatin1String("en")) languages << QStringLiteral("en");
    const int groupCount = int(groups.size());
    for (const QString &lang : languages) {
        const WordIndex *index = indexOf(lang);
        if (!index) continue;
        const int total = index->pageStart.back();
        const auto count = static_cast<size_t>(total);
        std::vector<uint64_t> whatMask(count), strongMask(count), exampleMask(count);
        std::vector<uint64_t> pageMask(index->pages.size());
        std::vector<char> candidate(count);
        const auto allOf = [&](int page) {
            for (int e = index->pageStart[size_t(page)]; e < index->pageStart[size_t(page) + 1]; ++e)
                candidate[size_t(e)] = 1;
        };
        for (int k = 0; k < groupCount; ++k) {
            const uint64_t bit = k < 64 ? (uint64_t(1) << k) : 0;
            QSet<QString> hitWords;
            for (const QString &w : groups[size_t(k)])
                for (const QString &m : index->matching(w)) hitWords.insert(m);
            for (const QString &w : hitWords) {
                for (int e : index->examples.value(w)) {
                    exampleMask[size_t(e)] |= bit;
                    candidate[size_t(e)] = 1;
                }
                for (int e : index->whats.value(w)) whatMask[size_t(e)] |= bit;
                for (int e : index->strong.value(w)) strongMask[size_t(e)] |= bit;
                for (int p : index->pageHits.value(w)) {
                    pageMask[size_t(p)] |= bit;
                    allOf(p);
                }
            }
        }
        for (const QString &w : named)
            for (int p : index->byName.value(w)) allOf(p);
        const bool native = lang != QLatin1String("en") && lang == language;
        for (int e = 0; e < total; ++e) {
            if (!candidate[size_t(e)]) continue;
            const int p = index->examplePage[size_t(e)];
            const TldrPage &page = index->pages[size_t(p)];
            const auto &[description, command] = page.examples[size_t(e - index->pageStart[size_t(p)])];
            if (!platforms.contains(page.platform)) continue;
            if (page.platform == QLatin1String("common") && specific.contains(page.name)) continue;
            if (command.startsWith(QLatin1Char('<'))) continue;
            const uint64_t em = exampleMask[size_t(e)], pm = pageMask[size_t(p)];
            if (!em && !pm) continue;
            const bool isNamed = named.contains(page.name.toLower());
            double raw = 0;
            int covered = 0, whatGroups = 0, strongGroups = 0;
            for (int k = 0; k < groupCount && k < 64; ++k) {
                const uint64_t bit = uint64_t(1) << k;
                if (whatMask[size_t(e)] & bit) {
                    raw += 3.0;
                    ++whatGroups;
                } else if (strongMask[size_t(e)] & bit) {
                    raw += 2.5;
                    ++strongGroups;
                } else if (pm & bit) {
                    raw += 2.0;
                } else if (em & bit) {
                    raw += 0.5;
                }
                if ((em | pm) & bit) ++covered;
            }
            if (covered == 0 || (!isNamed && 2 * covered < groupCount)) continue;
            const double share = double(covered) / groupCount;
            double score = share * share * (raw + (isNamed ? (groupCount > 2 ? 2 : 6) : 0));
            const int whatSize = index->whatSize[size_t(e)];
            const double fit = whatSize == 0 ? 0 : std::min(1.0, double(whatGroups + strongGroups) / whatSize);
            score *= 1.2 * fit + 0.4;
            if (page.platform != QLatin1String("common")) score *= 1.05;
            if (page.name.contains(QLatin1Char(' '))) score *= 0.7;
            if (isBase(page.name)) {
                score *= 2.5;
            } else if (known) {
                const bool answer = known(page.name);
                score *= answer ? 1.4 : 0.7;
                if (page.rank == 0 && !answer) score *= 0.6;
            }
            score *= 1 + 0.1 * std::clamp(page.rank, 0, 3);
            if (native) score *= 1.1;
            score *= index->plain[size_t(e)];
            scored.push_back({score, TldrExample{page.name, page.platform, lang, description, command}});
        }
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<TldrExample> best;
    QSet<QString> commands;
    QHash<QString, int> perPage;
    for (const auto &[score, example] : scored) {
        if (commands.contains(example.command)) continue;
        commands.insert(example.command);
        if (perPage.value(example.page) >= 2) continue;
        ++perPage[example.page];
        best.push_back(example);
        if (best.size() == 8) break;
    }
    return best;
}

const TldrPage *TldrIndex::pageOf(const QString &name, const QString &language, const QString &platform) const
{
    QStringList languages{language};
    if (language != QLatin1String("en")) languages << QStringLiteral("en");
    for (const QString &lang : languages) {
        const WordIndex *index = indexOf(lang);
        if (!index) continue;
        for (const QString &p : platformsFor(platform))
            for (int number : index->byName.value(name))
                if (index->pages[size_t(number)].name == name && index->pages[size_t(number)].platform == p)
                    return &index->pages[size_t(number)];
    }
    return nullptr;
}

std::vector<TldrExample> TldrIndex::page(const QString &name, const QString &platform, const QString &language) const
{
    std::vector<TldrExample> out;
    if (const TldrPage *p = pageOf(name, language, platform))
        for (const auto &[description, command] : p->examples)
            out.push_back({p->name, p->platform, p->language, description, command});
    return out;
}

QString TldrIndex::say(const QString &text, const QString &pageLanguage, const QString &userLanguage) const
{
    if (pageLanguage != QLatin1String("en") || userLanguage == QLatin1String("en")) return text;
    auto it = _translations.find(userLanguage);
    return it == _translations.end() ? text : it->second.value(text, text);
}

} // namespace assist
