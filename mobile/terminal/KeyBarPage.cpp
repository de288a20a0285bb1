#include "mobile/terminal/KeyBarPage.h"

#include "data/BarKey.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "l10n/gen/Texts.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "mobile/terminal/BarKeyNames.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace mobile::term {

namespace {

// The three lines that start a drag of their row.
class DragHandle final : public QWidget {
public:
    DragHandle(KeyBarPage &page, BarRow &row, QWidget *parent = nullptr) : QWidget(parent), _page(page), _row(row)
    {
        setFixedSize(32, 32);
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(Ws::tertiary.resolve(this), 1.6, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        for (int i = -1; i <= 1; ++i) p.drawLine(QPointF(9, 16 + i * 5), QPointF(23, 16 + i * 5));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton) return;
        _page.dragStarted(&_row);
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override { _page.dragMoved(int(event->globalPosition().y())); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) _page.dragEnded(int(event->globalPosition().y()));
    }

private:
    KeyBarPage &_page;
    BarRow &_row;
};

int placeInBar(const QString &id) { return int(appdata::DevicePrefs::shared().keyBar.indexOf(id)); }

} // namespace

SignButton::SignButton(Sign sign, std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent), _sign(sign)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed) onPressed();
    });
}

void SignButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(3, 3, -3, -3);
    p.setPen(Qt::NoPen);
    p.setBrush(_sign == Sign::minus ? Ws::danger.resolve(this) : Ws::success.resolve(this));
    p.drawEllipse(circle);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = circle.center();
    p.drawLine(QPointF(c.x() - 5, c.y()), QPointF(c.x() + 5, c.y()));
    if (_sign == Sign::plus) p.drawLine(QPointF(c.x(), c.y() - 5), QPointF(c.x(), c.y() + 5));
}

BarRow::BarRow(KeyBarPage &page, int index, QString name, QString id, int count, const QString &language,
               QWidget *parent)
    : QWidget(parent), _page(page), _index(index), _name(std::move(name)), _id(std::move(id)), _count(count)
{
    setObjectName(QStringLiteral("keybar-") + _id);
    const l10n::KeyboardTexts t(language);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(12, 6, 8, 6);
    line->setSpacing(10);
    const QString id_ = _id;
    auto *remove = new SignButton(SignButton::Sign::minus, [id_] {
        Haptic::light();
        appdata::DevicePrefs::shared().setKeyOn(id_, false);
    });
    remove->setObjectName(QStringLiteral("keybar-remove-") + _id);
    remove->setAccessibleName(t.removeKey(_name));
    line->addWidget(remove);
    auto *label = new TextBlock(_name, Ws::body, Ws::label, 1);
    line->addWidget(label, 1);
    auto *handle = new DragHandle(page, *this);
    handle->setObjectName(QStringLiteral("keybar-handle-") + _id);
    line->addWidget(handle);
    setMinimumHeight(44);
    // The two moves by one place, offered while there is a place to move to.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    if (_index > 0) {
        auto *up = new QAction(t.moveUp(_name), this);
        up->setObjectName(QStringLiteral("keybar-up-") + _id);
        up->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
        up->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(up, &QAction::triggered, this, [this] { move(-1); });
        addAction(up);
    }
    if (_index + 1 < _count) {
        auto *down = new QAction(t.moveDown(_name), this);
        down->setObjectName(QStringLiteral("keybar-down-") + _id);
        down->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
        down->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(down, &QAction::triggered, this, [this] { move(+1); });
        addAction(down);
    }
}

void BarRow::move(int step)
{
    const int at = placeInBar(_id);
    if (at < 0) return;
    Haptic::select();
    appdata::DevicePrefs::shared().moveKey(at, at + step);
}

KeyBarPage::KeyBarPage(vault::AppData *data, QString language, QWidget *parent)
    : QWidget(parent), _data(data), _language(std::move(language))
{
    setObjectName(QStringLiteral("keybar-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    const auto later = [this] { QTimer::singleShot(0, this, &KeyBarPage::rebuild); };
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, later);
    if (_data) connect(_data, &vault::AppData::updated, this, later);
}

QStringList KeyBarPage::shownIds(const vault::AppData *data, const QString &language)
{
    QStringList out;
    for (const QString &id : appdata::DevicePrefs::shared().keyBar)
        if (!barKeyName(language, data, id).isEmpty()) out << id;
    return out;
}

void KeyBarPage::drop(const QStringList &shown, int from, int before)
{
    if (from < 0 || from >= shown.size() || shown.isEmpty()) return;
    int target = from < before ? before - 1 : before;
    target = std::clamp(target, 0, int(shown.size()) - 1);
    const int fromInBar = placeInBar(shown[from]);
    const int toInBar = placeInBar(shown[target]);
    Haptic::select();
    if (fromInBar < 0 || toInBar < 0 || fromInBar == toInBar) return;
    appdata::DevicePrefs::shared().moveKey(fromInBar, toInBar);
}

int KeyBarPage::dropPlace(int y) const
{
    int place = 0;
    for (const auto &row : _rows) {
        if (!row) continue;
        const QRect box(row->mapTo(_list, QPoint(0, 0)), row->size());
        if (y >= box.center().y()) place = row->index() + 1;
    }
    return place;
}

void KeyBarPage::dragStarted(BarRow *row)
{
    _dragged = row;
    if (row) row->setCursor(Qt::ClosedHandCursor);
}

void KeyBarPage::dragMoved(int globalY)
{
    if (!_dragged || !_list) return;
    // A line in the accent colour where the row would land.
    const int place = dropPlace(_list->mapFromGlobal(QPoint(0, globalY)).y());
    int y = 0;
    for (const auto &row : _rows) {
        if (!row) continue;
        const QRect box(row->mapTo(_list, QPoint(0, 0)), row->size());
        if (row->index() == place) y = box.top();
        else if (row->index() + 1 == place) y = box.bottom() + 1;
    }
    if (!_dropLine) {
        _dropLine = new QWidget(_list);
        _dropLine->setObjectName(QStringLiteral("keybar-drop-line"));
        _dropLine->setAttribute(Qt::WA_TransparentForMouseEvents);
        _dropLine->setAutoFillBackground(true);
        QPalette palette = _dropLine->palette();
        palette.setColor(QPalette::Window, Ws::accent.resolve(this));
        _dropLine->setPalette(palette);
    }
    _dropLine->setGeometry(16, y - 1, _list->width() - 32, 2);
    _dropLine->show();
    _dropLine->raise();
}

void KeyBarPage::dragEnded(int globalY)
{
    BarRow *row = _dragged;
    _dragged = nullptr;
    if (_dropLine) _dropLine->hide();
    if (!row || !_list) return;
    const int before = dropPlace(_list->mapFromGlobal(QPoint(0, globalY)).y());
    const QStringList shown = _shown;
    const int from = row->index();
    // The rows are made anew by the change: the drop runs after the handle's event returns.
    QTimer::singleShot(0, this, [shown, from, before] { drop(shown, from, before); });
}

void KeyBarPage::rebuild()
{
    int scrolled = 0;
    if (_body)
        if (auto *scroll = _body->findChild<QScrollArea *>()) scrolled = scroll->verticalScrollBar()->value();
    QWidget *old = _body;
    _body = build();
    layout()->addWidget(_body);
    _body->show();
    if (old) {
        old->hide();
        old->deleteLater();
    }
    if (auto *scroll = _body->findChild<QScrollArea *>()) scroll->verticalScrollBar()->setValue(scrolled);
}

QWidget *KeyBarPage::build()
{
    const l10n::KeyboardTexts t(_language);
    _shown = shownIds(_data, _language);
    _rows.clear();
    std::vector<QWidget *> rows;
    for (int i = 0; i < _shown.size(); ++i) {
        auto *row = new BarRow(*this, i, barKeyName(_language, _data, _shown[i]), _shown[i], int(_shown.size()),
                               _language);
        _rows.emplace_back(row);
        rows.push_back(row);
    }
    Section::Options listOptions;
    listOptions.footer = t.keyBarFooter();
    listOptions.dividerInset = 36;
    auto *listSection = new Section(rows, listOptions);
    listSection->setObjectName(QStringLiteral("keybar-list"));
    _list = listSection;
    std::vector<QWidget *> sections{listSection};
    if (!_shown.isEmpty()) {
        std::vector<QWidget *> adds;
        const QStringList &bar = appdata::DevicePrefs::shared().keyBar;
        for (const QString &id : appdata::BarKey::all()) {
            if (bar.contains(id)) continue;
            const QString label = barKeyName(_language, _data, id);
            auto *sign = new SignButton(SignButton::Sign::plus, {});
            sign->setAttribute(Qt::WA_TransparentForMouseEvents);
            sign->setFocusPolicy(Qt::NoFocus);
            ValueRow::Options options;
            options.leading = sign;
            options.chevron = false;
            options.key = QStringLiteral("keybar-add-") + id;
            options.onTap = [id] {
                Haptic::light();
                appdata::DevicePrefs::shared().setKeyOn(id, true);
            };
            auto *row = new ValueRow(label, options);
            row->setAccessibleName(t.addKey(label));
            adds.push_back(row);
        }
        Section::Options more;
        more.header = t.moreKeys();
        more.dividerInset = 36;
        auto *moreSection = new Section(adds, more);
        moreSection->setObjectName(QStringLiteral("keybar-more"));
        sections.push_back(moreSection);
    }
    LargePage::Options page;
    page.back = t.back();
    return new LargePage(t.keyBar(), sections, page, this);
}

} // namespace mobile::term
