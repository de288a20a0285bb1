#pragma once

// The keyboard-driven dialog over a terminal that lists the history of one pane's server: Return
// puts the selected command on the pane's line, Ctrl+Return runs it there.

#include "app/connections/tools/CommandHistory.h"
#include "app/kit/RowsModel.h"
#include "app/sessions/Uses.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QScrollArea;

namespace app {
class OpenVault;
class Openers;
class TabLayouts;
class TerminalPane;
} // namespace app

namespace kit {
class ElidedText;
class Field;
class ModelColumn;
} // namespace kit

namespace connhistory {

class HistoryPicker final : public QWidget {
    Q_OBJECT

public:
    enum class Choice { insert, run };

    HistoryPicker(app::OpenVault &vault, std::shared_ptr<app::TerminalPane> pane, QWidget *parent = nullptr);

    void setSearch(const QString &text);
    int selected() const { return _selected; }
    int rowCount() const { return int(_rows.size()); }
    QString emptyText() const;
    kit::Field *search() const { return _search; }
    // Handles ↑, ↓, Return and Ctrl+Return; true when the key was taken.
    bool handleKey(const QKeyEvent &event);
    // What the user chose, once the dialog closes.
    std::optional<std::pair<Choice, app::HistoryEntry>> chosen() const;

    // The dialog closes with the choice: set by the opener.
    std::function<void()> onChosen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Brings the rows to the history and the search as they are now.
    void refresh();
    void choose(Choice choice, int index);
    // The place of the command's row among those listed, or -1.
    int placeOf(const QString &id) const;

    app::OpenVault &_controller;
    std::shared_ptr<app::TerminalPane> _pane;
    QString _serverId;
    QString _text;
    int _selected = 0;
    QString _selectedId;
    std::vector<app::HistoryEntry> _rows;
    kit::Field *_search = nullptr;
    kit::RowsModel _lines;
    kit::ModelColumn *_shown = nullptr;
    kit::ElidedText *_empty = nullptr;
    QScrollArea *_scroll = nullptr;
    std::optional<Choice> _choice;
    std::optional<int> _choiceIndex;
    std::vector<app::HistoryEntry> _chosenFrom;
};

// Opens the picker for the pane and completes when it has closed; then acts on the choice and
// gives the pane keyboard focus again while it is connected.
QCoro::Task<void> showHistoryPicker(QWidget *context, app::Uses<app::OpenVault, app::TabLayouts, app::Openers> services,
                                    std::shared_ptr<app::TerminalPane> pane);

} // namespace connhistory
