#include "app/workspace/TerminalSidePanel.h"

#include "app/kit/T.h"
#include "app/sessions/SessionTabs.h"
#include "app/workspace/AppearancePage.h"
#include "app/workspace/views/PanelTexts.h"
#include "app/workspace/views/PanelViews.h"
#include "app/workspace/views/SavedCommandsPage.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace workspace {

using kit::T;

namespace {

kit::ExtensionPoint<SidePanelPage> serverStatsSidePagePoint("workspace::serverStatsSidePage");
kit::ExtensionPoint<SidePanelPage> historySidePagePoint("workspace::historySidePage");
kit::ExtensionPoint<SidePanelPage> filesSidePagePoint("workspace::filesSidePage");
kit::ExtensionPoint<SidePanelPage> containersSidePagePoint("workspace::containersSidePage");

// The point of a page other areas lend, or null for the panel's own pages.
kit::ExtensionPoint<SidePanelPage> *lentPage(int number)
{
    switch (number) {
    case serverStatsPage:
        return &serverStatsSidePagePoint;
    case historyPage:
        return &historySidePagePoint;
    case filesPage:
        return &filesSidePagePoint;
    case containersPage:
        return &containersSidePagePoint;
    default:
        return nullptr;
    }
}

bool pagePresent(int number)
{
    const kit::ExtensionPoint<SidePanelPage> *lent = lentPage(number);
    return !lent || lent->filled();
}

} // namespace

kit::ExtensionPoint<SidePanelPage> &serverStatsSidePage() { return serverStatsSidePagePoint; }
kit::ExtensionPoint<SidePanelPage> &historySidePage() { return historySidePagePoint; }
kit::ExtensionPoint<SidePanelPage> &filesSidePage() { return filesSidePagePoint; }
kit::ExtensionPoint<SidePanelPage> &containersSidePage() { return containersSidePagePoint; }

std::vector<SidePageEntry> desktopSidePages(const QString &language, bool ssh)
{
    std::vector<SidePageEntry> pages = sidePages(language, ssh);
    std::erase_if(pages, [](const SidePageEntry &entry) { return !pagePresent(entry.number); });
    return pages;
}

int desktopSidePage(int stored, bool ssh)
{
    const int page = effectiveSidePage(stored, ssh);
    return pagePresent(page) ? page : savedCommandsPage;
}

// --- SidePageTab ---

SidePageTab::SidePageTab(const SidePageEntry &entry, bool selected, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), _selected(selected), _onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("side-page-") + QString::number(entry.number));
    setFixedHeight(30);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(entry.label);
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    if (!selected) setToolTip(entry.label);
    auto *row = new QHBoxLayout(this);
    // Narrow unchosen tabs leave the chosen one room for its whole name in every language.
    row->setContentsMargins(selected ? 10 : 5, 0, selected ? 10 : 5, 0);
    row->setSpacing(6);
    row->addWidget(new kit::AnyIcon(entry.icon, 16, selected ? &T::text : &T::textMuted));
    if (selected) {
        auto *label = panelText(entry.label, 12.5, 600, [] { return T::text(); });
        label->setObjectName(QStringLiteral("side-page-name"));
        row->addWidget(label, 1);
    }
}

void SidePageTab::paintEvent(QPaintEvent *)
{
    if (!_selected && !_hovered) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_selected ? T::amberWash() : T::hover());
    p.drawPath(T::shape(QRectF(rect()), 6));
}

void SidePageTab::enterEvent(QEnterEvent *)
{
    _hovered = true;
    update();
}

void SidePageTab::leaveEvent(QEvent *)
{
    _hovered = false;
    update();
}

void SidePageTab::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap) _onTap();
}

void SidePageTab::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Space || event->key() == Qt::Key_Enter) && _onTap)
        _onTap();
    else QWidget::keyPressEvent(event);
}

// --- TerminalSidePanel ---

TerminalSidePanel::TerminalSidePanel(SidePanelServices services, app::TerminalTab &tab, QWidget *parent)
    : QWidget(parent), _services(services), _openTabs(services), _tab(tab)
{
    setObjectName(QStringLiteral("side-panel"));
    setFixedWidth(panelWidth);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(11, 10, 10, 0);
    _column->setSpacing(10);
    auto *tabRow = new QWidget;
    _tabs = new QHBoxLayout(tabRow);
    _tabs->setContentsMargins(0, 0, 0, 0);
    _tabs->setSpacing(0);
    _column->addWidget(tabRow);
    // The focused pane, its host and the stored page are the tab's: a change of the terminal look
    // or of the audits leaves the panel as it is.
    connect(&_openTabs.tabsNotifier(), &app::Notifier::changed, this, &TerminalSidePanel::refresh);
    refresh();
}

bool TerminalSidePanel::tabAlive() const
{
    for (const auto &tab : _openTabs.allTabs())
        if (tab.get() == &_tab) return !_tab.panes.empty();
    return false;
}

void TerminalSidePanel::refresh()
{
    if (!tabAlive()) return;
    app::TerminalPane &pane = _tab.pane();
    const bool ssh = isSshPane(pane);
    const int page = desktopSidePage(_tab.sidePage, ssh);
    const QString tabsMake = QStringLiteral("%1/%2/%3").arg(ssh).arg(page).arg(_openTabs.language());
    if (tabsMake != _tabsShown) {
        _tabsShown = tabsMake;
        clearLayout(_tabs);
        for (const SidePageEntry &entry : desktopSidePages(_openTabs.language(), ssh)) {
            QPointer<TerminalSidePanel> self(this);
            const int number = entry.number;
            auto *tab = new SidePageTab(entry, number == page, [self, number] {
                if (!self || !self->tabAlive()) return;
                self->_tab.sidePage = number;
                self->refresh();
            });
            _tabs->addWidget(tab, number == page ? 1 : 0);
            _tabs->addSpacing(4);
        }
    }
    // Pages of one pane or one host are made again when that changes; the appearance page stays.
    const void *key = nullptr;
    if (page == serverStatsPage || page == containersPage) key = pane.host().get();
    else if (page != appearancePage) key = &pane;
    if (_body && page == _shownPage && key == _bodyKey) return;
    if (_body) {
        _body->hide();
        _body->setParent(nullptr);
        _body->deleteLater();
    }
    _shownPage = page;
    _bodyKey = key;
    _body = makePage(page, pane);
    _column->addWidget(_body, 1);
}

QWidget *TerminalSidePanel::makePage(int number, app::TerminalPane &pane)
{
    if (number == appearancePage)
        return new AppearancePage(_services.get<app::TerminalLook>(), _services.get<app::OpenVault>());
    // A lent page is shown only while its point is filled (desktopSidePage); a page that has
    // nothing for this pane is an empty body.
    if (const kit::ExtensionPoint<SidePanelPage> *lent = lentPage(number); lent && lent->get()) {
        QWidget *page = lent->get()->make(_services, _tab, pane);
        return page ? page : new QWidget;
    }
    return new SavedCommandsPage(_services, pane);
}

void TerminalSidePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), T::sheet());
    p.fillRect(QRect(0, 0, 1, height()), T::line());
}

} // namespace workspace
