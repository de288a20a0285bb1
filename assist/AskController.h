#pragma once

#include "assist/Suggestion.h"
#include "data/vault/ServerOs.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace assist {

class CommandAssistant;
class OwnModelStore;

enum class AskPhase { idle, working, done, needsModel };

// What an Ask screen shows under its field: nothing yet, the model's notice (needed, or failed to
// start), that it is looking, that nothing matched, or the answer's list.
enum class AskBody { none, needsModel, modelFailed, looking, nothing, answer };

// The items an answer is shown as: a section header (model or library), a model slot, a row.
struct AskHeader {
    bool model = false;
    bool operator==(const AskHeader &) const = default;
};
struct AskSlot {
    int index = 0;
    int number = -1;
    bool firstEmpty = false;
    bool operator==(const AskSlot &) const = default;
};
struct AskRow {
    int index = 0;
    int number = 0;
    bool operator==(const AskRow &) const = default;
};
using AskListItem = std::variant<AskHeader, AskSlot, AskRow>;

std::vector<AskListItem> askListItems(const AssistResult &result);

// One item of the answer with what a list shows of it, for lists that keep each item's widget as
// the answer arrives: its id stays while it stays the same item (a header, the slot or row at an
// index), and its place number (the n of its keys) is apart from what it shows.
struct AskLine {
    enum Kind { header, slot, row };
    QString id;
    Kind kind = row;
    // A header's section: the model's or the library's.
    bool model = false;
    // The suggestion's index among the answer's rows, and its number among those present.
    int index = 0;
    int number = -1;
    bool firstEmpty = false;
    // Empty slots wait while the answer is still coming.
    bool waiting = false;
    bool highlighted = false;
    std::optional<CommandSuggestion> suggestion;
    // The same but for its number: a row renumbered in place shows the same.
    bool showsAs(const AskLine &other) const;
    bool operator==(const AskLine &) const = default;
};

// The state of one open Ask screen: the text typed, the request being answered, the latest
// answer and its highlighted row. Answers of an older request, and every answer after dispose(),
// change nothing. The desktop panel and the phone sheet each own one and follow `changed`.
class AskController final : public QObject {
    Q_OBJECT

public:
    using Choose = std::function<void(const CommandSuggestion &)>;

    AskController(CommandAssistant &assistant, QString initial, QString language, Choose choose,
                  std::optional<vault::ServerOs> os, OwnModelStore &store, QObject *parent = nullptr);
    ~AskController() override;

    QCoro::Task<void> ask();
    void move(int step);
    void choose(const CommandSuggestion &suggestion);
    QCoro::Task<void> retry();
    QCoro::Task<void> submit();
    void edit(const QString &text);
    void dispose();

    std::optional<CommandSuggestion> highlighted() const;
    bool answered() const;
    bool modelFailed() const;
    bool current(int generation) const { return !_disposed && generation == _generation; }

    AskPhase phase() const { return _phase; }
    const std::optional<AssistResult> &result() const { return _result; }
    AskBody body() const;
    // The answer's items as a list shows them, none without an answer.
    std::vector<AskLine> lines() const;
    int choice() const { return _choice; }
    const QString &typed() const { return _typed; }
    const QString &language() const { return _language; }
    const std::optional<vault::ServerOs> &os() const { return _os; }
    OwnModelStore &store() const { return _store; }
    bool disposed() const { return _disposed; }
    bool modelWasReady() const { return _modelWasReady; }

    // The first present row from `start` on, else the first going back, else 0.
    static int firstFrom(int start, const std::vector<Row> &rows);

Q_SIGNALS:
    void changed();

private:
    void store(const QString &request, const AssistResult &result);
    void storeChanged();
    void stopModel();

    CommandAssistant &_assistant;
    OwnModelStore &_store;
    std::optional<vault::ServerOs> _os;
    QString _language;
    Choose _choose;
    QString _typed;
    AskPhase _phase = AskPhase::idle;
    std::optional<AssistResult> _result;
    int _choice = 0;
    QString _answered;
    QString _asked;
    int _generation = 0;
    bool _disposed = false;
    bool _modelWasReady = false;
    bool _refreshing = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace assist
