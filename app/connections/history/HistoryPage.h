#pragma once

// The desktop command history page (the vault's history section), the routines the phone page
// shares with it, and the asking flows of clearing and importing.

#include "app/connections/service/HistoryActions.h"
#include "app/kit/RowsModel.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace app {
class OpenVault;
class SessionTabs;
class TerminalLook;
struct HistoryEntry;
} // namespace app

namespace kit {
class ElidedText;
class Field;
class WithInspector;
class ButtonFrame;
class RowList;
} // namespace kit

namespace connhistory {

class HistoryTexts;

QCoro::Task<void> clearHistoryAsking(QWidget *context, app::OpenVault &vault, std::optional<QString> serverId,
                                     std::optional<QString> serverName);
QCoro::Task<void> importLocalHistoryAsking(QWidget *context, app::OpenVault &vault);

// The two switches of the history settings and the production note.
QWidget *historySettings(app::Uses<app::SessionTabs, app::TerminalLook> services);

class HistoryPage final : public QWidget {
    Q_OBJECT

public:
    explicit HistoryPage(HistoryServices services, QWidget *parent = nullptr);
    ~HistoryPage() override;

    void setSearch(const QString &text);
    void chooseServer(const std::optional<QString> &serverId);
    std::optional<QString> chosenServer() const { return _server; }
    void toggleSettings();
    bool settingsOpen() const { return _settingsOpen; }
    kit::WithInspector *frame() const { return _frame; }
    // The row menu of an entry at a global point.
    void openRowMenu(const app::HistoryEntry &entry, QPoint global);
    QCoro::Task<void> saveAsCommandAsking(QString command);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Reads the history, the settings and the tabs again: an entry that changed gets its row made
    // again, and the other rows keep theirs.
    void refresh();
    void showSettings();
    // The empty state of that name, made when it changes.
    void showEmpty(const QString &name);
    QWidget *row(const kit::RowsModel &model, int at);
    void openServerMenu();
    void copy(const QString &command);
    void pasteHere(const QString &command);
    QCoro::Task<void> runHere(app::HistoryEntry entry);
    QCoro::Task<void> runOn(app::HistoryEntry entry);
    void tellOutcome(int outcome);

    HistoryServices _controller;
    app::OpenVault &_vault;
    app::SessionTabs &_tabs;
    QString _search;
    std::optional<QString> _server;
    bool _settingsOpen = false;
    kit::WithInspector *_frame = nullptr;
    QWidget *_bar = nullptr;
    kit::Field *_searchField = nullptr;
    QWidget *_chip = nullptr;
    kit::ElidedText *_chipText = nullptr;
    QWidget *_clear = nullptr;
    QWidget *_import = nullptr;
    QWidget *_offNote = nullptr;
    QVBoxLayout *_body = nullptr;
    QWidget *_content = nullptr;
    kit::RowsModel _rows;
    kit::RowList *_table = nullptr;
    QWidget *_empty = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace connhistory
