#include "app/sessions/TileView.h"

#include "app/kit/ModelColumn.h"
#include "app/kit/RowsModel.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/sessions/AppController.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

// What a tile shows of its tab.
struct TileLine {
    QString name;
    bool writing = false;
    bool leftOut = false;
    bool operator==(const TileLine &) const = default;
};

// One tab's tile: its name, while typing to all whether it hears, and its focused pane's
// terminal view. A new name or typing state is taken in place: the view and its focus stay.
class Tile final : public QWidget {
public:
    Tile(AppController &controller, TerminalTab *tab, const TileLine &line) : _controller(&controller), _tab(tab)
    {
        setObjectName(QStringLiteral("tile"));
        setAttribute(Qt::WA_StyledBackground);
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(6, 4, 6, 6);
        v->setSpacing(4);
        auto *head = new QHBoxLayout;
        _title = new QLabel;
        _title->setTextFormat(Qt::PlainText);
        _title->setFont(kit::T::font(12, 600));
        head->addWidget(_title, 1);
        _toggle = new QPushButton;
        _toggle->setObjectName(QStringLiteral("tile-left-out"));
        _toggle->setFont(kit::T::font(11, 500));
        _toggle->setFlat(true);
        _toggle->setCursor(Qt::PointingHandCursor);
        connect(_toggle, &QPushButton::clicked, this, [this] {
            if (_controller) _controller->toggleTileLeftOut(_tab);
        });
        head->addWidget(_toggle);
        v->addLayout(head);
        if (!tab->panes.empty()) {
            auto *view = new terminal::TerminalView(&tab->pane().session());
            view->setMinimumSize(120, 80);
            v->addWidget(view, 1);
        }
        take(line);
    }

    void take(const TileLine &line)
    {
        const bool hears = line.writing && !line.leftOut;
        kit::followStyleSheet(this, [hears] {
            return QStringLiteral("#tile { border: 1px solid %1; border-radius: 8px; background: %2; }")
                .arg((hears ? kit::T::amber() : kit::T::line()).name(), kit::T::paper().name());
        });
        _title->setText(line.name);
        kit::followTokens(_title, {{QPalette::WindowText, line.leftOut ? &kit::T::textFaint : &kit::T::text}});
        _toggle->setVisible(line.writing);
        _toggle->setText(line.leftOut ? QStringLiteral("Left out") : QStringLiteral("Hears typing"));
        const bool leftOut = line.leftOut;
        kit::followStyleSheet(_toggle, [leftOut] {
            return QStringLiteral("color: %1; border: none; padding: 0 4px;")
                .arg((leftOut ? kit::T::textMuted() : kit::T::amber()).name());
        });
    }

private:
    QPointer<AppController> _controller;
    TerminalTab *_tab;
    QLabel *_title;
    QPushButton *_toggle;
};

QString tileId(const TerminalTab *tab) { return QString::number(quintptr(tab)); }

} // namespace

TileView::TileView(AppController &controller, QWidget *parent) : QWidget(parent), _controller(&controller)
{
    setObjectName(QStringLiteral("tile-view"));
    setAttribute(Qt::WA_StyledBackground);
    kit::followStyleSheet(this, [] {
        return QStringLiteral("#tile-view { background: %1; } QLineEdit { background: %1; color: %2; "
                              "border: 1px solid %3; border-radius: 6px; padding: 7px 10px; }")
            .arg(kit::T::paper().name(), kit::T::text().name(), kit::T::line().name());
    });
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(10, 10, 10, 10);
    v->setSpacing(8);
    // One tile per tab, kept by its tab: a tab renamed by its shell's title, or another tab coming
    // or going, leaves every other tile and its terminal view as it is.
    _tiles = new kit::RowsModel(this);
    _grid = new kit::ModelColumn(*_tiles, [this](const kit::RowsModel &rows, int at) -> QWidget * {
        TerminalTab *tab = tabOf(rows.at(at).id);
        if (!tab || !_controller) return new QWidget;
        return new Tile(*_controller, tab, rows.value<TileLine>(at));
    });
    _grid->setUpdate([](QWidget *widget, const kit::RowsModel &rows, int at) {
        auto *tile = dynamic_cast<Tile *>(widget);
        if (!tile) return false;
        tile->take(rows.value<TileLine>(at));
        return true;
    });
    _grid->setGrid([](int count) { return count > 0 ? int(std::ceil(std::sqrt(double(count)))) : 1; }, 8);
    v->addWidget(_grid, 1);
    _composer = new QLineEdit;
    _composer->setObjectName(QStringLiteral("tile-composer"));
    _composer->setPlaceholderText(QStringLiteral("Type to all tiles, Return sends"));
    _composer->setFont(kit::T::font(13));
    v->addWidget(_composer);
    connect(_composer, &QLineEdit::returnPressed, this, [this] {
        if (!_controller || !_controller->tileWriting()) return;
        _controller->writeToTiles(_composer->text().toUtf8() + '\r');
        _composer->clear();
    });
    connect(&controller, &AppController::changed, this, &TileView::refresh);
    refresh();
}

TerminalTab *TileView::tabOf(const QString &id) const
{
    if (!_controller) return nullptr;
    for (const auto &tab : _controller->tabs())
        if (tileId(tab.get()) == id) return tab.get();
    return nullptr;
}

void TileView::refresh()
{
    if (!_controller) return;
    _composer->setVisible(_controller->tileWriting());
    std::vector<kit::RowsModel::Row> rows;
    for (const auto &tab : _controller->tabs())
        rows.push_back({tileId(tab.get()),
                        QVariant::fromValue(TileLine{tab->name, _controller->tileWriting(),
                                                     _controller->tileLeftOut().contains(tab.get())})});
    _tiles->setRows(std::move(rows));
}

} // namespace app
