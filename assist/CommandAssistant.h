#pragma once

#include "assist/AskCache.h"
#include "assist/CommandIndex.h"
#include "assist/Suggestion.h"
#include "assist/TldrExample.h"
#include "data/vault/ServerOs.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace assist {

class OwnOnDeviceModel;

// What the library found for one request: its rows (examples and intents), the intent's lead row,
// the hits that would feed a model's prompt, and, when the command index loaded, its checks of a
// model's lines.
struct LibraryHits {
    std::vector<CommandSuggestion> shown;
    std::optional<CommandSuggestion> lead;
    std::vector<TldrExample> hits;
    QString system;
    QString platform;
    bool windows = false;
    // Set only when the command index loaded.
    std::function<LineCheck(const QString &line)> check;
    std::function<QString(const QString &line)> signature;
    // The line has the signature of an example on its command's page.
    std::function<bool(const QString &line)> matchesExample;
};

// Where library answers come from; the example and command indexes once they are built.
struct AssistLibrary {
    // May fail (the example index did not load); the assistant answers without library rows then.
    std::function<QCoro::Task<LibraryHits>(QString request, std::optional<vault::ServerOs> os, QString language)> hits;
    // Loads the indexes of a language ahead of the first request; failures are the caller's.
    std::function<QCoro::Task<void>(QString language)> load;

    // No library: every request has no rows.
    static AssistLibrary none();
};

// Turns a request in plain words into command lines for the pane's server: from the answer cache,
// the library and the on-device model, each line with its danger warning and how well it was
// checked. One per open vault. `suggest` never fails: what went wrong shows in the result's state.
class CommandAssistant final {
public:
    using WarnFor = std::function<std::optional<QString>(const QString &line)>;
    static constexpr int timeoutMs = 25000;

    CommandAssistant(WarnFor warnFor, OwnOnDeviceModel &model, AssistLibrary library,
                     std::shared_ptr<AskCache> cache = nullptr);

    OwnOnDeviceModel &model() const { return _model; }
    AskCache &cache() const { return *_cache; }

    QCoro::Task<void> load(QString language);
    QCoro::Task<void> prewarm(QString language, std::optional<vault::ServerOs> os);
    QCoro::Task<ModelAvailability> availability();
    void refresh();
    QCoro::Task<AssistResult> suggest(QString request, std::function<bool()> isCurrent, QString language,
                                      std::function<void(const AssistResult &)> onUpdate,
                                      std::optional<vault::ServerOs> os);
    QCoro::Task<void> forget();

    QString cacheKey(const QString &request, const std::optional<vault::ServerOs> &os, const QString &language,
                     const QString &system) const;

    // The rows to show first (without warnings unless the request asks for danger; 3 with the
    // model, 4 without, warned rows topping up) and, with the model, the warned rows kept back.
    static std::pair<std::vector<CommandSuggestion>, std::vector<CommandSuggestion>>
    libraryList(const std::vector<CommandSuggestion> &rows, bool asksDanger, bool withModel);
    // Three slots from `first`, then `second`, then `third`.
    static std::vector<Row> rows(const std::vector<CommandSuggestion> &first,
                                 const std::vector<CommandSuggestion> &second,
                                 const std::vector<CommandSuggestion> &third = {});

private:
    std::optional<QString> warningOf(const QString &line, bool windows) const;
    QCoro::Task<std::optional<AssistResult>> fromCache(const QString &request, const std::optional<vault::ServerOs> &os,
                                                       const QString &language);

    WarnFor _warnFor;
    OwnOnDeviceModel &_model;
    AssistLibrary _library;
    std::shared_ptr<AskCache> _cache;
    std::optional<ModelAvailability> _availability;
};

} // namespace assist
