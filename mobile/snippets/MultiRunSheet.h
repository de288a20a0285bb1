#pragma once

// The phone sheet that runs one command on several servers: compose (the command, a saved one to
// start from, its variables, the servers it goes to), review (the final command, the warnings and
// production servers, servers left out) and results (each server's state and output while the run
// goes). The run is the multi-run engine's; nothing of it is stored, and closing the sheet cancels
// what has not finished.

#include "app/snippets/service/MultiRun.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace app {
class ToolConnections;
}
namespace vault {
class Host;
class Snippet;
} // namespace vault

namespace mobile {
class SheetBar;
}

namespace mobile::snippets {

class MultiRunSheet final : public QWidget {
    Q_OBJECT

public:
    enum class Step { compose, review, results };
    using Close = std::function<void()>;
    using RunMaker = std::function<std::unique_ptr<::snippets::MultiRun>(
        app::ToolConnections &, QString command, std::vector<std::shared_ptr<vault::Host>> hosts)>;

    MultiRunSheet(app::ToolConnections &connections, std::vector<std::shared_ptr<vault::Host>> hosts,
                  std::shared_ptr<vault::Snippet> snippet, Close close, QWidget *parent = nullptr);
    ~MultiRunSheet() override;

    // The core's run with the engine's defaults (8 at once, 120 s each); a test's may differ.
    static RunMaker &runMaker();

    Step step() const { return _step; }
    const QString &script() const { return _script; }
    QString finalCommand() const;
    std::vector<std::shared_ptr<vault::Host>> targets() const;
    bool ready() const;
    ::snippets::MultiRun *run() const { return _run.get(); }
    SheetBar *bar() const { return _bar; }

    void setScript(const QString &script);
    void setValue(const QString &name, const QString &value);
    void useSaved(const std::shared_ptr<vault::Snippet> &snippet);
    void toggleExcluded(const QString &hostId);
    void goTo(Step step);
    void start();
    void setFilter(int filter);
    void toggleExpanded(const QString &hostId);

private:
    void rebuild();
    void scheduleRebuild();
    void refreshBar();
    void refreshVariables();
    QWidget *composeBody();
    QWidget *reviewBody();
    QWidget *resultsBody();
    QCoro::Task<void> pickSaved();
    bool isProduction(const vault::Host &host) const;

    app::ToolConnections &_connections;
    QString _language;
    std::vector<std::shared_ptr<vault::Host>> _hosts;
    Close _close;
    Step _step = Step::compose;
    QString _script;
    int _fieldGeneration = 0;
    QHash<QString, QString> _values;
    QSet<QString> _excluded;
    std::unique_ptr<::snippets::MultiRun> _run;
    std::optional<QString> _expanded;
    int _filter = 0;
    bool _rebuildDue = false;

    QVBoxLayout *_column;
    SheetBar *_bar = nullptr;
    QWidget *_body = nullptr;
    QWidget *_variables = nullptr;
};

// Opens the sheet over the context's window; completes once it has closed.
QCoro::Task<void> showMultiRunPhone(QWidget *context, app::ToolConnections &connections,
                                    std::vector<std::shared_ptr<vault::Host>> hosts,
                                    std::shared_ptr<vault::Snippet> snippet = nullptr);

} // namespace mobile::snippets
