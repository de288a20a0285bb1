#include "assist/CommandAssistant.h"

#include "assist/Danger.h"
#include "assist/ModelText.h"
#include "assist/OwnModel.h"

#include <QDateTime>
#include <QDebug>
#include <QSet>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace assist {

namespace {

QString systemFor(const std::optional<vault::ServerOs> &os) { return CommandIndex::systemFor(os); }

// A time limit or an answer, whichever comes first.
class Race final : public QObject {
    Q_OBJECT
public:
    bool settled = false;
    bool timedOut = false;
    std::optional<QString> answer;
    std::exception_ptr error;
    void settle()
    {
        if (settled) return;
        settled = true;
        Q_EMIT finished();
    }
Q_SIGNALS:
    void finished();
};

QCoro::Task<void> runModel(std::shared_ptr<Race> race, OwnOnDeviceModel &model, QString language,
                           std::function<void(QString, QString)> take, std::optional<vault::ServerOs> os,
                           QString request)
{
    try {
        QString answer = co_await model.streamRequest(language, std::move(take), std::move(os), std::move(request));
        if (!race->settled) race->answer = std::move(answer);
    } catch (...) {
        if (!race->settled) race->error = std::current_exception();
    }
    race->settle();
}

} // namespace

AssistLibrary AssistLibrary::none()
{
    AssistLibrary library;
    library.hits = [](QString, std::optional<vault::ServerOs> os, QString) -> QCoro::Task<LibraryHits> {
        LibraryHits hits;
        hits.system = systemFor(os);
        hits.platform = os ? os->tldrPlatform() : QStringLiteral("linux");
        hits.windows = hits.system == QLatin1String("windows");
        co_return hits;
    };
    library.load = [](QString) -> QCoro::Task<void> { co_return; };
    return library;
}

CommandAssistant::CommandAssistant(WarnFor warnFor, OwnOnDeviceModel &model, AssistLibrary library,
                                   std::shared_ptr<AskCache> cache)
    : _warnFor(std::move(warnFor)), _model(model), _library(std::move(library)),
      _cache(cache ? std::move(cache) : std::make_shared<AskCache>())
{ }

QCoro::Task<void> CommandAssistant::load(QString language)
{
    const auto cache = _cache;
    if (_library.load) co_await _library.load(language);
    co_await cache->prepare();
}

QCoro::Task<void> CommandAssistant::prewarm(QString language, std::optional<vault::ServerOs> os)
{
    Q_UNUSED(os);
    [](CommandAssistant *self, QString language) -> QCoro::Task<void> {
        try {
            co_await self->load(language);
        } catch (...) { }
    }(this, language);
    const ModelAvailability a = co_await availability();
    if (a.available) co_await _model.prewarm();
}

QCoro::Task<ModelAvailability> CommandAssistant::availability()
{
    if (_availability) {
        const ModelAvailability memo = *_availability;
        co_return memo;
    }
    ModelAvailability a;
    try {
        a = co_await _model.availability();
    } catch (...) {
        a = {false, QStringLiteral("error")};
    }
    _availability = a;
    co_return a;
}

void CommandAssistant::refresh() { _availability.reset(); }

QCoro::Task<void> CommandAssistant::forget()
{
    const auto cache = _cache;
    co_await cache->clear();
}

QString CommandAssistant::cacheKey(const QString &request, const std::optional<vault::ServerOs> &os,
                                   const QString &language, const QString &system) const
{
    return AskCache::key(_model.store().modelId(), system, os ? os->displayName() : QString(),
                         os ? os->shell : QString(), language, request);
}

std::optional<QString> CommandAssistant::warningOf(const QString &line, bool windows) const
{
    if (_warnFor)
        if (auto w = _warnFor(line)) return w;
    return askDanger(line, windows ? Dialect::windows : Dialect::posix);
}

std::pair<std::vector<CommandSuggestion>, std::vector<CommandSuggestion>>
CommandAssistant::libraryList(const std::vector<CommandSuggestion> &rows, bool asksDanger, bool withModel)
{
    const size_t limit = withModel ? 3 : 4;
    std::vector<CommandSuggestion> first;
    std::vector<CommandSuggestion> warned;
    for (const auto &row : rows) {
        if (!row.warning || asksDanger) {
            if (first.size() < limit) first.push_back(row);
        } else {
            warned.push_back(row);
        }
    }
    // Warned rows only fill up to the limit; with the model they stay apart, for the end.
    std::vector<CommandSuggestion> kept;
    for (auto &row : warned) {
        if (first.size() + kept.size() >= limit) break;
        if (withModel) kept.push_back(std::move(row));
        else first.push_back(std::move(row));
    }
    return {first, kept};
}

std::vector<Row> CommandAssistant::rows(const std::vector<CommandSuggestion> &first,
                                        const std::vector<CommandSuggestion> &second,
                                        const std::vector<CommandSuggestion> &third)
{
    std::vector<Row> out;
    for (size_t i = 0; i < 3; ++i) out.push_back(i < first.size() ? Row(first[i]) : std::nullopt);
    for (const auto &s : second) out.emplace_back(s);
    for (const auto &s : third) out.emplace_back(s);
    return out;
}

QCoro::Task<std::optional<AssistResult>>
CommandAssistant::fromCache(const QString &request, const std::optional<vault::ServerOs> &os, const QString &language)
{
    const auto cache = _cache;
    co_await cache->prepare();
    const QString system = systemFor(os);
    const auto answer = cache->get(cacheKey(request, os, language, system));
    if (!answer) co_return std::nullopt;
    LibraryHits library;
    try {
        library = co_await _library.hits(request, os, language);
    } catch (...) { }
    std::vector<CommandSuggestion> model, fromLibrary;
    for (const auto &item : answer->items) {
        const Verification verdict = library.check ? library.check(item.command).verification : Verification::rejected;
        if (item.model && verdict == Verification::rejected) continue;
        Verification v = item.verification;
        if (item.model && verdict == Verification::unverified) v = Verification::unverified;
        CommandSuggestion s{
            item.command, item.explanation, item.model ? SuggestionSource::model : SuggestionSource::library,
            item.page,    std::nullopt,     v};
        s.warning = warningOf(s.command, system == QLatin1String("windows"));
        (item.model ? model : fromLibrary).push_back(std::move(s));
    }
    std::vector<CommandSuggestion> lead(model.begin(), model.begin() + std::min<size_t>(3, model.size()));
    std::vector<CommandSuggestion> rest(model.begin() + lead.size(), model.end());
    AssistResult result(modelStateNamed(answer->state).value_or(ModelState::used), rows(lead, fromLibrary, rest), 3, {},
                        answer->dropped, true, true);
    co_return result;
}

QCoro::Task<AssistResult> CommandAssistant::suggest(QString request, std::function<bool()> isCurrent, QString language,
                                                    std::function<void(const AssistResult &)> onUpdate,
                                                    std::optional<vault::ServerOs> os)
{
    request = request.trimmed();
    if (request.isEmpty()) co_return AssistResult(ModelState::unavailable);
    const auto current = [&isCurrent] { return !isCurrent || isCurrent(); };
    const auto report = [&](const AssistResult &r) {
        if (onUpdate && current()) onUpdate(r);
    };

    const ModelAvailability a = co_await availability();
    if (!a.available && (a.reason == QLatin1String("model_missing") || a.reason == QLatin1String("model_error"))) {
        AssistResult r(ModelState::needsModel, {}, 0, a.reason);
        report(r);
        co_return r;
    }
    if (a.available) {
        if (auto cached = co_await fromCache(request, os, language)) {
            report(*cached);
            co_return *cached;
        }
    }

    LibraryHits library;
    try {
        library = co_await _library.hits(request, os, language);
    } catch (const std::exception &e) {
        // A library that did not load leaves its rows out; the next request loads it again.
        qDebug().noquote() << "Ask library not read:" << e.what();
        AssistResult r(ModelState::failed, {}, 0, QStringLiteral("error"));
        report(r);
        co_return r;
    }
    const bool danger = asksForDanger(request);
    for (auto &row : library.shown)
        if (!row.warning) row.warning = warningOf(row.command, library.windows);
    // Named halves: structured bindings in a coroutine frame are not safe under GCC 12.
    auto split = libraryList(library.shown, danger, a.available);
    std::vector<CommandSuggestion> &shown = split.first;
    std::vector<CommandSuggestion> &warned = split.second;
    if (!a.available) {
        AssistResult r = AssistResult::of(ModelState::unavailable, shown, a.reason);
        report(r);
        co_return r;
    }

    // With the model: the intent's lead row takes the first slot.
    std::vector<CommandSuggestion> lead;
    if (library.lead) {
        auto it = std::find_if(shown.begin(), shown.end(), [&](const CommandSuggestion &s) {
            return s.command == library.lead->command && !s.warning;
        });
        if (it != shown.end()) {
            lead.push_back(*it);
            shown.erase(it);
        }
    }
    report(AssistResult(ModelState::working, rows(lead, shown), 3, {}, 0, false));

    QSet<QString> seenCommands, seenSignatures;
    for (const auto *list : {&lead, &shown, &warned})
        for (const auto &s : *list) {
            seenCommands.insert(s.command);
            if (library.signature) seenSignatures.insert(library.signature(s.command));
        }
    std::vector<CommandSuggestion> extra;
    int dropped = 0, shownCount = 0, taken = 0;
    bool rejected = false;
    const bool hasIndex = bool(library.check);
    const auto weak = [danger](const CommandSuggestion &s) {
        return s.verification == Verification::unverified || (s.warning && !danger);
    };
    auto take = [&, current](const QString &command, const QString &explanation) {
        if (rejected || !current()) return;
        ++taken;
        auto item = taken > model::maxItems ? std::nullopt : model::parseModelItem(command, explanation);
        if (!item) {
            rejected = true;
            return;
        }
        if (seenCommands.contains(item->command)) return;
        seenCommands.insert(item->command);
        if (!hasIndex) {
            ++dropped;
            return;
        }
        const LineCheck verdict = library.check(item->command);
        if (verdict.verification == Verification::rejected) {
            ++dropped;
            return;
        }
        const QString signature = library.signature ? library.signature(item->command) : item->command;
        if (seenSignatures.contains(signature)) return;
        seenSignatures.insert(signature);
        item->verification = library.matchesExample && library.matchesExample(item->command) ? Verification::verified
                                                                                             : verdict.verification;
        item->warning = warningOf(item->command, library.windows);
        if (!weak(*item) && lead.size() < 3) {
            lead.push_back(*item);
            ++shownCount;
            report(AssistResult(ModelState::working, rows(lead, shown), 3, {}, dropped, false));
        } else {
            extra.push_back(*item);
        }
    };

    auto race = std::make_shared<Race>();
    // The item step lives on this frame; a model that outlives the time limit may no longer reach it.
    auto alive = std::make_shared<bool>(true);
    auto step = [alive, &take](QString command, QString explanation) {
        if (*alive) take(command, explanation);
    };
    runModel(race, _model, language, step, os, request);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, race.get(), [race] {
        race->timedOut = true;
        race->settle();
    });
    limit.start(timeoutMs);
    if (!race->settled) co_await qCoro(race.get(), &Race::finished);
    *alive = false;
    limit.stop();

    ModelState state;
    QString reason;
    if (race->answer) {
        if (*race->answer != QLatin1String(model::emptyAnswer)) {
            *alive = true;
            if (auto parsed = model::parseModelOutput(*race->answer)) {
                for (size_t i = size_t(taken); i < parsed->size(); ++i)
                    take((*parsed)[i].command, (*parsed)[i].explanation);
            } else {
                rejected = true;
            }
            *alive = false;
        }
        if (shownCount + int(extra.size()) > 0) state = ModelState::used;
        else if (rejected) state = ModelState::rejected;
        else if (dropped == 0 && hasIndex && *race->answer != QLatin1String(model::emptyAnswer))
            state = ModelState::used;
        else state = ModelState::filtered;
    } else {
        if (race->timedOut) co_await _model.cancel();
        state = shownCount + int(extra.size()) == 0 ? ModelState::failed : ModelState::used;
        reason = QStringLiteral("error");
    }
    const auto rank = [danger](const CommandSuggestion &s) {
        return int(s.verification) + (s.warning && !danger ? 10 : 0);
    };
    std::stable_sort(extra.begin(), extra.end(),
                     [&](const CommandSuggestion &a, const CommandSuggestion &b) { return rank(a) < rank(b); });
    std::vector<CommandSuggestion> second = shown;
    second.insert(second.end(), warned.begin(), warned.end());
    AssistResult result(state, rows(lead, second, extra), 3, reason, dropped, true);
    if (current()) {
        if (state == ModelState::used || state == ModelState::filtered) {
            CachedAnswer answer;
            for (const auto &s : result.suggestions)
                answer.items.push_back(
                    {s.command, s.explanation, s.source == SuggestionSource::model, s.page, s.verification});
            answer.state = modelStateName(state);
            answer.dropped = dropped;
            answer.at = QDateTime::currentDateTime();
            _cache->put(cacheKey(request, os, language, library.system.isEmpty() ? systemFor(os) : library.system),
                        std::move(answer));
        }
        report(result);
    }
    co_return result;
}

} // namespace assist

#include "CommandAssistant.moc"
