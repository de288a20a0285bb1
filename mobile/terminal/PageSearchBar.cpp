#include "mobile/terminal/PageSearchBar.h"

#include "app/kit/T.h"
#include "app/sessions/LiveTabs.h"
#include "app/sessions/PaneViews.h"
#include "app/sessions/SessionTabs.h"
#include "app/workspace/views/SearchCore.h"
#include "mobile/kit/Haptic.h"
#include "mobile/terminal/PageBars.h"
#include "mobile/terminal/TerminalPageTexts.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace mobile::term {

namespace {

constexpr char32_t searchUp = 0xe5ce;   // expand_less
constexpr char32_t searchDown = 0xe5cf; // expand_more

// "Done": a text in the accent colour that runs its action on a completed tap.
class DoneText final : public QLabel {
public:
    DoneText(const QString &text, std::function<void()> onTap, QWidget *parent)
        : QLabel(text, parent), _onTap(std::move(onTap))
    { }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (rect().contains(event->position().toPoint()) && _onTap) _onTap();
    }

private:
    std::function<void()> _onTap;
};

} // namespace

PageSearchBar::PageSearchBar(app::SessionTabs &tabs, app::TerminalTab &tab, const PageChrome &chrome, QWidget *parent)
    : QWidget(parent), _tabs(tabs), _tab(&tab)
{
    setObjectName(QStringLiteral("page-search"));
    const PageTexts t(tabs.language());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 4, 4);
    row->setSpacing(4);
    _field = new QLineEdit(this);
    _field->setObjectName(QStringLiteral("term-search"));
    _field->setPlaceholderText(t.t("search"));
    _field->setClearButtonEnabled(false);
    _field->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    _field->setMinimumHeight(36);
    _field->setStyleSheet(QStringLiteral("QLineEdit{background:%1;color:%2;border-radius:9px;padding:0 10px;}")
                              .arg(chrome.key().name(QColor::HexArgb), chrome.text().name(QColor::HexArgb)));
    row->addWidget(_field, 1);
    _none = new QLabel(t.t("noResults"), this);
    _none->setObjectName(QStringLiteral("term-search-none"));
    _none->setFont(kit::T::font(13, 500));
    QPalette palette = _none->palette();
    palette.setColor(QPalette::WindowText, chrome.danger());
    _none->setPalette(palette);
    _none->hide();
    row->addWidget(_none);
    auto *previous = new IconButton(
        searchUp, t.t("previous"), chrome.accent(), QSize(40, 44), [this] { run(false); }, this);
    previous->setObjectName(QStringLiteral("term-search-previous"));
    row->addWidget(previous);
    auto *next = new IconButton(
        searchDown, t.t("next"), chrome.accent(), QSize(40, 44), [this] { run(true); }, this);
    next->setObjectName(QStringLiteral("term-search-next"));
    row->addWidget(next);
    auto *done = new DoneText(
        t.t("done"), [this] { close(); }, this);
    done->setObjectName(QStringLiteral("term-search-done"));
    done->setMinimumSize(44, 44);
    done->setAlignment(Qt::AlignCenter);
    done->setFont(kit::T::font(15, 600));
    palette.setColor(QPalette::WindowText, chrome.accent());
    done->setPalette(palette);
    done->setCursor(Qt::PointingHandCursor);
    row->addWidget(done);
    // Editing never searches; it takes the last answer away.
    connect(_field, &QLineEdit::textEdited, this, [this] {
        _result.reset();
        _none->hide();
    });
    connect(_field, &QLineEdit::returnPressed, this, [this] { run(false); });
    QPointer<QLineEdit> field(_field);
    QMetaObject::invokeMethod(
        this,
        [field] {
            if (field && field->isVisible()) field->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

PageSearchBar::~PageSearchBar() { clearAll(); }

bool PageSearchBar::noResultsShown() const { return !_none->isHidden(); }

void PageSearchBar::run(bool down)
{
    const QString query = _field->text();
    if (query.isEmpty() || !_tabs || !app::tabAlive(*_tabs, _tab) || _tab->panes.empty()) return;
    Haptic::select();
    terminal::TerminalSession *session = &_tab->pane().session();
    if (std::none_of(_searched.begin(), _searched.end(), [&](const auto &s) { return s == session; }))
        _searched.emplace_back(session);
    _result = workspace::SearchCore::current().search(session->id(), query, down);
    _none->setVisible(!*_result);
}

void PageSearchBar::clearAll()
{
    for (const QPointer<terminal::TerminalSession> &session : _searched)
        if (session && !session->disposed()) workspace::SearchCore::current().clear(session->id());
    _searched.clear();
}

void PageSearchBar::close()
{
    clearAll();
    if (!_tabs || !app::tabAlive(*_tabs, _tab)) return;
    app::TerminalTab *tab = _tab;
    app::Guarded<app::SessionTabs> tabs = _tabs;
    tab->findOpen = false;
    // The page drops the bar on this notification: nothing of it is used after.
    tabs->refresh();
    if (tabs && app::tabAlive(*tabs, tab) && !tab->panes.empty())
        if (terminal::TerminalView *view = app::terminalViewOf(&tab->pane())) view->setFocus(Qt::OtherFocusReason);
}

} // namespace mobile::term
