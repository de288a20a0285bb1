#include "tablet/TabletSettings.h"

#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Ws.h"
#include "tablet/TabletFormSheet.h"

#include <QPainter>

namespace tablet {

namespace {

QPointer<TabletFormSheet> &sheetOpen()
{
    static QPointer<TabletFormSheet> sheet;
    return sheet;
}

class Hairline final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRectF(0, 0, 0.5, height()), mobile::Ws::separator.resolve(this));
    }
};

} // namespace

TabletSettings::TabletSettings(ProfileRow row, Pages pages, QWidget *parent)
    : QWidget(parent), _pages(std::move(pages)), _shown(std::move(row))
{
    setObjectName(QStringLiteral("tablet-settings-body"));
    _list = _pages.list ? _pages.list(*this) : nullptr;
    if (!_list) _list = new QWidget;
    _list->setParent(this);
    _list->setObjectName(QStringLiteral("tablet-settings-list"));
    _separator = new Hairline(this);
    rebuildPage();
}

TabletFormSheet *TabletSettings::open(QWidget *opener, Pages pages, bool account, std::optional<ProfileRow> row)
{
    if (TabletFormSheet *open = sheetOpen(); open && !open->isClosed()) return open;
    const ProfileRow first = row ? *row
        : account                ? ProfileRow{ProfileRowKind::account, QStringLiteral("account")}
                                 : ProfileRow{};
    auto *settings = new TabletSettings(first, std::move(pages));
    TabletFormSheet *sheet = TabletFormSheet::open(opener, settings, 1000, 760);
    sheet->setObjectName(first.kind == ProfileRowKind::account ? QStringLiteral("tablet-account")
                                                               : QStringLiteral("tablet-settings"));
    sheetOpen() = sheet;
    QObject::connect(sheet, &TabletFormSheet::closed, sheet, [sheet] {
        if (sheetOpen() == sheet) sheetOpen() = nullptr;
    });
    return sheet;
}

TabletFormSheet *TabletSettings::openSheet()
{
    TabletFormSheet *sheet = sheetOpen();
    return sheet && !sheet->isClosed() ? sheet : nullptr;
}

bool TabletSettings::show(const ProfileRow &row)
{
    if (row.kind == ProfileRowKind::other) return false;
    _shown = row;
    rebuildPage();
    Q_EMIT shownChanged();
    return true;
}

void TabletSettings::rebuildPage()
{
    // A fresh navigator per row: pages pushed inside the last row's page go with it.
    // The old one goes later: the tap that chose the row may come from inside it.
    if (_navigator) {
        _navigator->setObjectName(QString());
        _navigator->hide();
        _navigator->deleteLater();
    }
    _navigator = new mobile::PhoneNavigator(this);
    _navigator->setObjectName(QStringLiteral("tablet-settings-navigator"));
    // A row with no page of its own leaves the right side empty.
    if (QWidget *page = _pages.page ? _pages.page(_shown) : nullptr) {
        page->setObjectName(QStringLiteral("tablet-settings-page"));
        _navigator->push(page);
    }
    place();
    _navigator->show();
}

void TabletSettings::resizeEvent(QResizeEvent *) { place(); }

void TabletSettings::place()
{
    _list->setGeometry(0, 0, kListWidth, height());
    _separator->setGeometry(kListWidth, 0, 1, height());
    if (_navigator) _navigator->setGeometry(kListWidth + 1, 0, std::max(0, width() - kListWidth - 1), height());
}

} // namespace tablet
