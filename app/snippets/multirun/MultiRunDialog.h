#pragma once

// The desktop dialog "Run on several servers": compose (a typed command or a saved one with its
// variables, the servers, how many at once, the time limit), review (the final command, where it
// goes, the warnings) and results (each server's state and output while the run goes and after).
// It drives one MultiRun; closing it drops the run, which cancels what has not finished.

#include "app/snippets/service/MultiRun.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>
#include <vector>

class QVBoxLayout;

namespace app {
class ToolConnections;
}
namespace kit {
class ButtonFrame;
class KitLabel;
} // namespace kit
namespace vault {
class Host;
class Snippet;
} // namespace vault

namespace snippets {

class MultiRunDialog final : public QWidget {
    Q_OBJECT

public:
    enum class Step { compose, review, results };
    enum class Filter { all, succeeded, failed };
    // How a run is made; the core's over the connections by default (a test's may differ).
    using RunMaker = std::function<std::unique_ptr<MultiRun>(
        app::ToolConnections &, QString command, std::vector<std::shared_ptr<vault::Host>> hosts, int concurrency,
        std::optional<std::chrono::seconds> timeout)>;

    MultiRunDialog(app::ToolConnections &connections, std::vector<std::shared_ptr<vault::Host>> hosts,
                   std::shared_ptr<vault::Snippet> snippet, QWidget *parent = nullptr);
    ~MultiRunDialog() override;

    static RunMaker &runMaker();

    Step step() const { return _step; }
    QString title() const;
    std::vector<QWidget *> actions() const;
    void setTitleLabel(kit::KitLabel *label);

    // The hosts that may be picked: an address, and not Telnet, in the vault's order.
    std::vector<std::shared_ptr<vault::Host>> allHosts() const;
    std::vector<std::shared_ptr<vault::Host>> targets() const;
    QString finalCommand() const;
    bool ready() const;
    const QString &command() const { return _command; }
    const QSet<QString> &chosen() const { return _chosen; }
    MultiRun *run() const { return _run.get(); }

    void setCommand(const QString &command);
    void setValue(const QString &name, const QString &value);
    void chooseSnippet(const std::optional<QString> &snippetId);
    void choose(const QString &hostId, bool on);
    void addGroup(const QString &groupId);
    void selectAll();
    void setExcluded(const QString &hostId, bool out);
    void setConcurrency(int n) { _concurrency = n; }
    void setTimeoutSeconds(int seconds) { _timeoutSeconds = seconds; }
    void setRememberTargets(bool on) { _remember = on; }
    void setFilter(Filter filter);
    void expand(const QString &hostId);
    void goTo(Step step);
    // The run button: saves the targets when asked, makes the run and starts it.
    void start();
    void cancelRun();
    void close();

private:
    void rebuild();
    void scheduleRebuild();
    void refreshButtons();
    QWidget *composeStep();
    QWidget *reviewStep();
    QWidget *resultsStep();
    void rebuildVariables();
    void rebuildHostList();
    std::shared_ptr<vault::Snippet> chosenSnippet() const;
    bool isProduction(const vault::Host &host) const;
    bool canRemember() const;
    void saveTargets();

    app::ToolConnections &_connections;
    QPointer<QObject> _alive;
    QString _language;
    bool _openedWithHosts = false;
    Step _step = Step::compose;
    QString _command;
    std::optional<QString> _snippetId;
    QHash<QString, QString> _values;
    QSet<QString> _chosen;
    QSet<QString> _excluded;
    int _concurrency = 8;
    int _timeoutSeconds = 120;
    bool _remember = false;
    Filter _filter = Filter::all;
    std::optional<QString> _expanded;
    std::unique_ptr<MultiRun> _run;
    bool _rebuildDue = false;

    QVBoxLayout *_column = nullptr;
    QWidget *_body = nullptr;
    QWidget *_variables = nullptr;
    QWidget *_hostList = nullptr;
    kit::ButtonFrame *_back = nullptr;
    kit::ButtonFrame *_next = nullptr;
    QPointer<kit::KitLabel> _titleLabel;
};

// Opens the dialog over the context, not dismissible (only its own buttons close it), and returns
// at once.
void showMultiRun(QWidget *context, app::ToolConnections &connections,
                  std::vector<std::shared_ptr<vault::Host>> hosts = {},
                  std::shared_ptr<vault::Snippet> snippet = nullptr);

} // namespace snippets
