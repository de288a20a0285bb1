#include "assist/AskController.h"

#include "assist/CommandAssistant.h"
#include "assist/OwnModel.h"

#include <algorithm>

namespace assist {

std::vector<AskListItem> askListItems(const AssistResult &result)
{
    std::vector<AskListItem> items;
    if (result.slotCount > 0) items.emplace_back(AskHeader{true});
    int count = 0;
    bool firstEmpty = true;
    for (int i = 0; i < int(result.rows.size()); ++i) {
        const bool present = result.rows[size_t(i)].has_value();
        if (i == result.slotCount && result.slotCount > 0) items.emplace_back(AskHeader{false});
        if (i < result.slotCount) {
            items.emplace_back(AskSlot{i, present ? count : -1, !present && firstEmpty});
            if (!present) firstEmpty = false;
        } else {
            items.emplace_back(AskRow{i, count});
        }
        if (present) ++count;
    }
    return items;
}

AskController::AskController(CommandAssistant &assistant, QString initial, QString language, Choose choose,
                             std::optional<vault::ServerOs> os, OwnModelStore &store, QObject *parent)
    : QObject(parent), _assistant(assistant), _store(store), _os(std::move(os)), _language(std::move(language)),
      _choose(std::move(choose)), _typed(std::move(initial))
{
    [](CommandAssistant &assistant, QString language, std::optional<vault::ServerOs> os) -> QCoro::Task<void> {
        try {
            co_await assistant.prewarm(language, os);
        } catch (...) { }
    }(_assistant, _language, _os);
    connect(&_store, &OwnModelStore::changed, this, &AskController::storeChanged);
}

AskController::~AskController() { *_alive = false; }

void AskController::stopModel() { _assistant.model().cancel(); }

QCoro::Task<void> AskController::ask()
{
    const QString request = _typed.trimmed();
    if (request.isEmpty()) co_return;
    if (_phase == AskPhase::working) stopModel();
    const int generation = ++_generation;
    _phase = AskPhase::working;
    _asked = request;
    Q_EMIT changed();
    const auto alive = _alive;
    auto isCurrent = [this, alive, generation] { return *alive && current(generation); };
    auto onUpdate = [this, isCurrent, request](const AssistResult &step) {
        if (!isCurrent()) return;
        store(request, step);
        if (step.done) _phase = step.state == ModelState::needsModel ? AskPhase::needsModel : AskPhase::done;
        Q_EMIT changed();
    };
    const AssistResult result = co_await _assistant.suggest(request, isCurrent, _language, onUpdate, _os);
    if (!isCurrent()) co_return;
    store(request, result);
    _phase = result.state == ModelState::needsModel ? AskPhase::needsModel : AskPhase::done;
    if (_phase == AskPhase::needsModel) {
        _refreshing = true;
        co_await _store.refresh();
        if (!*alive) co_return;
        _refreshing = false;
        _modelWasReady = _store.state() == OwnModelState::ready;
    }
    Q_EMIT changed();
}

void AskController::store(const QString &request, const AssistResult &result)
{
    const bool changedRequest = request != _answered;
    _answered = request;
    _result = result;
    const auto &rows = _result->rows;
    if (!changedRequest && _choice < int(rows.size()) && !rows.empty() && rows[size_t(_choice)]) return;
    _choice = firstFrom(changedRequest ? 0 : _choice, rows);
}

int AskController::firstFrom(int start, const std::vector<Row> &rows)
{
    const int n = int(rows.size());
    for (int i = std::max(0, start); i < n; ++i)
        if (rows[size_t(i)]) return i;
    for (int i = std::clamp(start, 0, n) - 1; i >= 0; --i)
        if (rows[size_t(i)]) return i;
    return 0;
}

void AskController::move(int step)
{
    if (!_result) return;
    const auto &rows = _result->rows;
    if (std::none_of(rows.begin(), rows.end(), [](const Row &r) { return r.has_value(); })) return;
    const int direction = step < 0 ? -1 : 1;
    for (int i = _choice + direction; i >= 0 && i < int(rows.size()); i += direction)
        if (rows[size_t(i)]) {
            _choice = i;
            break;
        }
    Q_EMIT changed();
}

void AskController::choose(const CommandSuggestion &suggestion)
{
    if (_phase == AskPhase::working) stopModel();
    if (_choose) _choose(suggestion);
}

QCoro::Task<void> AskController::retry()
{
    _assistant.refresh();
    co_await ask();
}

QCoro::Task<void> AskController::submit()
{
    if (answered())
        if (auto h = highlighted()) {
            choose(*h);
            co_return;
        }
    co_await ask();
}

void AskController::edit(const QString &text)
{
    _typed = text;
    if (_phase == AskPhase::working && text.trimmed() != _asked) {
        ++_generation;
        _phase = AskPhase::idle;
        _asked.clear();
        stopModel();
    }
    Q_EMIT changed();
}

void AskController::dispose()
{
    if (_disposed) return;
    _disposed = true;
    disconnect(&_store, nullptr, this, nullptr);
    if (_phase == AskPhase::working) stopModel();
    disconnect(this, &AskController::changed, nullptr, nullptr);
}

std::optional<CommandSuggestion> AskController::highlighted() const
{
    if (!_result || _choice < 0 || _choice >= int(_result->rows.size())) return std::nullopt;
    return _result->rows[size_t(_choice)];
}

bool AskLine::showsAs(const AskLine &other) const
{
    AskLine same = other;
    same.number = number;
    return same == *this;
}

AskBody AskController::body() const
{
    if (_phase == AskPhase::needsModel) return modelFailed() ? AskBody::modelFailed : AskBody::needsModel;
    if (_phase == AskPhase::working && (!_result || _result->rows.empty())) return AskBody::looking;
    if (!_result) return AskBody::none;
    if (_result->suggestions.empty() && !(_result->slotCount > 0 && !_result->done)) return AskBody::nothing;
    return AskBody::answer;
}

std::vector<AskLine> AskController::lines() const
{
    std::vector<AskLine> out;
    if (!_result) return out;
    const bool chosen = answered();
    for (const AskListItem &item : askListItems(*_result)) {
        AskLine line;
        if (const auto *h = std::get_if<AskHeader>(&item)) {
            line.kind = AskLine::header;
            line.model = h->model;
            line.id = h->model ? QStringLiteral("header-model") : QStringLiteral("header-library");
        } else if (const auto *s = std::get_if<AskSlot>(&item)) {
            line.kind = AskLine::slot;
            line.index = s->index;
            line.number = s->number;
            line.firstEmpty = s->firstEmpty;
            line.waiting = !_result->done;
            line.id = QStringLiteral("slot-") + QString::number(s->index);
        } else {
            const auto &r = std::get<AskRow>(item);
            line.kind = AskLine::row;
            line.index = r.index;
            line.number = r.number;
            line.id = QStringLiteral("row-") + QString::number(r.index);
        }
        if (line.kind != AskLine::header) {
            line.suggestion = _result->rows[size_t(line.index)];
            line.highlighted = chosen && line.suggestion && _choice == line.index;
        }
        out.push_back(std::move(line));
    }
    return out;
}

bool AskController::answered() const
{
    return _result && _typed.trimmed() == _answered && !_result->suggestions.empty();
}

bool AskController::modelFailed() const
{
    return _phase == AskPhase::needsModel && _result && _result->reason == QLatin1String("model_error");
}

void AskController::storeChanged()
{
    if (_disposed || _refreshing) return;
    const bool ready = _store.state() == OwnModelState::ready;
    if (_phase == AskPhase::needsModel && ready && !_modelWasReady && !_typed.trimmed().isEmpty()) {
        _assistant.refresh();
        ask();
    }
    if (_phase == AskPhase::needsModel) _modelWasReady = ready;
}

} // namespace assist
