#include "app/workspace/SearchBar.h"
#include "app/workspace/PaneIcons.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/sessions/PaneViews.h"
#include "app/sessions/SessionQueries.h"
#include "app/sessions/SessionTabs.h"
#include "app/workspace/PaneGrid.h"
#include "app/workspace/PaneTexts.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace workspace {

namespace {

class BarButton final : public QAbstractButton {
public:
    BarButton(char32_t icon, const QString &tip, const QString &key) : _icon(icon)
    {
        setObjectName(key);
        setToolTip(tip);
        setAccessibleName(tip);
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(kit::T::hover());
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
        }
        kit::AnyIcon::paint(p, _icon, QRectF((width() - 18) / 2.0, (height() - 18) / 2.0, 18, 18), kit::T::textMuted());
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    char32_t _icon;
};

} // namespace

SearchBar::SearchBar(app::SessionTabs &tabs, app::TerminalTab &tab, QWidget *parent)
    : QWidget(parent), _tabs(tabs), _tab(&tab)
{
    setObjectName(QStringLiteral("terminal-search-bar"));
    setFixedHeight(40);
    const PaneTexts t(tabs.language());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 6, 0);
    row->setSpacing(2);
    _field = new QLineEdit;
    _field->setObjectName(QStringLiteral("terminal-search-field"));
    _field->setPlaceholderText(t.t(QStringLiteral("search")));
    _field->setFrame(false);
    _field->setFont(kit::T::font(13));
    kit::followStyleSheet(_field, [] {
        return QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
            .arg(kit::T::text().name());
    });
    _field->installEventFilter(this);
    row->addWidget(_field, 1);
    _note = new QLabel(t.t(QStringLiteral("noResults")));
    _note->setObjectName(QStringLiteral("terminal-search-note"));
    _note->setFont(kit::T::font(12));
    kit::followTokens(_note, {{QPalette::WindowText, &kit::T::danger}});
    _note->hide();
    row->addWidget(_note);
    row->addSpacing(6);
    auto *previous = new BarButton(icons::chevronUp, t.t(QStringLiteral("previous")),
                                   QStringLiteral("terminal-search-previous"));
    auto *next = new BarButton(icons::chevronDown, t.t(QStringLiteral("next")), QStringLiteral("terminal-search-next"));
    auto *closing = new BarButton(icons::close, t.t(QStringLiteral("close")), QStringLiteral("terminal-search-close"));
    row->addWidget(previous);
    row->addWidget(next);
    row->addWidget(closing);
    connect(previous, &QAbstractButton::clicked, this, [this] { run(false); });
    connect(next, &QAbstractButton::clicked, this, [this] { run(true); });
    connect(closing, &QAbstractButton::clicked, this, [this] { close(); });
    connect(_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        _query = text;
        showResult(Result::none);
    });
    connect(_field, &QLineEdit::returnPressed, this, [this] { run(false); });
}

SearchBar::~SearchBar() { clearAll(); }

void SearchBar::takeFocus() { _field->setFocus(Qt::OtherFocusReason); }

void SearchBar::showResult(Result result)
{
    _result = result;
    _note->setVisible(result == Result::notFound);
}

void SearchBar::run(bool forward)
{
    if (_query.isEmpty() || !_tabs || !tabAlive(*_tabs, _tab) || _tab->panes.empty()) return;
    terminal::TerminalSession *session = &_tab->pane().session();
    if (session->disposed()) return;
    bool found = false;
    try {
        found = SearchCore::current().search(session->id(), _query, forward);
    } catch (const std::exception &) {
        // Without the core nothing can be found; the note says so.
        found = false;
    }
    const bool known = std::any_of(_searched.begin(), _searched.end(), [&](const auto &s) { return s == session; });
    if (!known) _searched.emplace_back(session);
    showResult(found ? Result::found : Result::notFound);
}

void SearchBar::clearAll()
{
    for (const auto &session : _searched) {
        if (!session || session->disposed()) continue;
        try {
            SearchCore::current().clear(session->id());
        } catch (const std::exception &) {
            // A core that is gone holds no search either.
        }
    }
    _searched.clear();
}

void SearchBar::dropped() { clearAll(); }

void SearchBar::close()
{
    clearAll();
    if (!_tabs || !tabAlive(*_tabs, _tab)) return;
    _tab->findOpen = false;
    app::TerminalPane *pane = _tab->panes.empty() ? nullptr : &_tab->pane();
    _tabs->refresh();
    if (pane)
        if (terminal::TerminalView *view = terminalViewOf(pane)) view->setFocus(Qt::OtherFocusReason);
}

bool SearchBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SearchBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kit::T::field());
    p.fillRect(QRect(0, height() - 1, width(), 1), kit::T::line());
}

} // namespace workspace
