#include "app/sessions/TileView.h"

#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/sessions/AppController.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

QWidget *tile(AppController &controller, TerminalTab *tab)
{
    const bool leftOut = controller.tileLeftOut().contains(tab);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("tile"));
    box->setAttribute(Qt::WA_StyledBackground);
    const bool hears = controller.tileWriting() && !leftOut;
    kit::followStyleSheet(box, [hears] {
        return QStringLiteral("#tile { border: 1px solid %1; border-radius: 8px; background: %2; }")
            .arg((hears ? kit::T::amber() : kit::T::line()).name(), kit::T::paper().name());
    });
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(6, 4, 6, 6);
    v->setSpacing(4);
    auto *head = new QHBoxLayout;
    auto *title = new QLabel(tab->name);
    title->setTextFormat(Qt::PlainText);
    title->setFont(kit::T::font(12, 600));
    kit::followTokens(title, {{QPalette::WindowText, leftOut ? &kit::T::textFaint : &kit::T::text}});
    head->addWidget(title, 1);
    if (controller.tileWriting()) {
        auto *toggle = new QPushButton(leftOut ? QStringLiteral("Left out") : QStringLiteral("Hears typing"));
        toggle->setObjectName(QStringLiteral("tile-left-out"));
        toggle->setFont(kit::T::font(11, 500));
        toggle->setFlat(true);
        toggle->setCursor(Qt::PointingHandCursor);
        kit::followStyleSheet(toggle, [leftOut] {
            return QStringLiteral("color: %1; border: none; padding: 0 4px;")
                .arg((leftOut ? kit::T::textMuted() : kit::T::amber()).name());
        });
        QPointer<AppController> c(&controller);
        QObject::connect(toggle, &QPushButton::clicked, toggle, [c, tab] {
            if (c) c->toggleTileLeftOut(tab);
        });
        head->addWidget(toggle);
    }
    v->addLayout(head);
    if (!tab->panes.empty()) {
        auto *view = new terminal::TerminalView(&tab->pane().session());
        view->setMinimumSize(120, 80);
        v->addWidget(view, 1);
    }
    return box;
}

} // namespace

TileView::TileView(AppController &controller, QWidget *parent) : QWidget(parent), _controller(&controller)
{
    setObjectName(QStringLiteral("tile-view"));
    setAttribute(Qt::WA_StyledBackground);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(10, 10, 10, 10);
    v->setSpacing(8);
    _grid = new QWidget;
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
    connect(&controller, &AppController::changed, this, &TileView::rebuild);
    rebuild();
}

void TileView::rebuild()
{
    if (!_controller) return;
    kit::followStyleSheet(this, [] {
        return QStringLiteral("#tile-view { background: %1; } QLineEdit { background: %1; color: %2; "
                              "border: 1px solid %3; border-radius: 6px; padding: 7px 10px; }")
            .arg(kit::T::paper().name(), kit::T::text().name(), kit::T::line().name());
    });
    _composer->setVisible(_controller->tileWriting());
    // Rebuilt only when what the tiles show changed, so typing does not rebuild views.
    QString shape = QString::number(_controller->tileWriting());
    for (const auto &tab : _controller->tabs())
        shape += QStringLiteral("|%1:%2:%3")
                     .arg(quintptr(tab.get()))
                     .arg(tab->name)
                     .arg(_controller->tileLeftOut().contains(tab.get()));
    if (shape == _shape) return;
    _shape = shape;
    delete _grid->layout();
    for (QWidget *child : _grid->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) child->deleteLater();
    auto *grid = new QGridLayout(_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    const auto &tabs = _controller->tabs();
    const int n = int(tabs.size());
    const int columns = n > 0 ? int(std::ceil(std::sqrt(double(n)))) : 1;
    for (int i = 0; i < n; ++i) grid->addWidget(tile(*_controller, tabs[size_t(i)].get()), i / columns, i % columns);
}

} // namespace app
