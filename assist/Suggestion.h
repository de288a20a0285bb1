#pragma once

#include "assist/Verification.h"

#include <QString>

#include <optional>
#include <vector>

// The records in which the assistant's answers travel to the Ask screens.
namespace assist {

enum class SuggestionSource { library, model };

// One suggested command line with its one-sentence explanation.
struct CommandSuggestion {
    QString command;
    QString explanation;
    SuggestionSource source = SuggestionSource::library;
    // The example page a library row comes from ("tar"); none on model items.
    std::optional<QString> page;
    // The danger text shown with the row.
    std::optional<QString> warning;
    Verification verification = Verification::checked;

    CommandSuggestion withWarning(std::optional<QString> w) const
    {
        CommandSuggestion c = *this;
        c.warning = std::move(w);
        return c;
    }
    CommandSuggestion withVerification(Verification v) const
    {
        CommandSuggestion c = *this;
        c.verification = v;
        return c;
    }
    QString text() const { return command + QStringLiteral("  # ") + explanation; }
    bool operator==(const CommandSuggestion &) const = default;
};

// What the on-device model contributed to an answer, in the order the cache stores by name.
enum class ModelState { used, unavailable, rejected, filtered, failed, working, needsModel };
QString modelStateName(ModelState state);
std::optional<ModelState> modelStateNamed(const QString &name);

using Row = std::optional<CommandSuggestion>;

// One answer of the assistant, intermediate (done false) or final. The first `slotCount` rows are
// the model's slotCount (an empty one is none), then come the library rows.
class AssistResult final {
public:
    explicit AssistResult(ModelState state = ModelState::unavailable, std::vector<Row> rows = {}, int slotCount = 0,
                          QString reason = {}, int dropped = 0, bool done = true, bool cached = false);
    static AssistResult of(ModelState state, const std::vector<CommandSuggestion> &suggestions, QString reason = {});

    ModelState state;
    std::vector<Row> rows;
    std::vector<CommandSuggestion> suggestions;
    // How many leading rows are model slots: 3 when the model was used, else 0.
    int slotCount = 0;
    QString reason;
    int dropped = 0;
    bool done = true;
    bool cached = false;
};

// The text Ask types for a chosen command: without trailing line breaks; none when nothing is
// left or a line break or another control character remains, since typing it could run it.
std::optional<QString> commandToType(const QString &command);

// Whether the model can answer here, and why not ("platform", "model_missing", "model_error",
// "error").
struct ModelAvailability {
    bool available = false;
    QString reason;
};

} // namespace assist
