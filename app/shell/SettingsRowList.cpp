#include "app/shell/SettingsRowList.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/FocusHighlight.h"
#include "app/kit/ProfileRowIcon.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/T.h"
#include "mobile/kit/Ws.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace shell {

namespace {

QString keyOf(const appdata::ProfileRow &row)
{
    using K = appdata::ProfileRow::Kind;
    static const char *groups[] = {"general", "terminal", "keyboard", "sessions", "security", "ssh-agent"};
    switch (row.kind) {
    case K::account:
        return QStringLiteral("account");
    case K::addDevice:
        return QStringLiteral("add-device");
    case K::team:
        return QStringLiteral("team");
    case K::feedback:
        return QStringLiteral("feedback");
    case K::about:
        return QStringLiteral("about");
    case K::group:
        break;
    }
    return QString::fromLatin1(groups[int(row.group)]);
}

class RowButton final : public QAbstractButton {
public:
    RowButton(appdata::ProfileRow row, const QString &label, QWidget *parent) : QAbstractButton(parent), _row(row)
    {
        setText(label);
        setCheckable(true);
        setObjectName(QStringLiteral("settings-row-") + keyOf(row));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }
    const appdata::ProfileRow &row() const { return _row; }
    QSize sizeHint() const override { return {300, 40}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(8, 2, -8, -2);
        if (isChecked() || underMouse() || (hasFocus() && kit::focusHighlightShown())) {
            QPainterPath path;
            path.addRoundedRect(box, 8, 8);
            painter.fillPath(path, isChecked() ? kit::T::amberWash() : kit::T::hover());
        }
        const QColor ink = isChecked() ? kit::T::text() : mobile::Ws::label.resolve(this);
        kit::AnyIcon::paint(painter, kit::profileRowIcon(_row), QRectF(box.left() + 10, box.center().y() - 9, 18, 18),
                            isChecked() ? kit::T::amber() : mobile::Ws::secondary.resolve(this));
        painter.setPen(ink);
        painter.setFont(kit::T::font(14, isChecked() ? 600 : 400));
        const QRectF textBox = box.adjusted(40, 0, -8, 0);
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));
    }

private:
    appdata::ProfileRow _row;
};

} // namespace

SettingsRowList::SettingsRowList(const appdata::ProfileRow &shown,
                                 std::function<void(const appdata::ProfileRow &)> choose, const QString &language,
                                 QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 16, 0, 16);
    layout->setSpacing(2);
    using K = appdata::ProfileRow::Kind;
    for (const appdata::ProfileRow &row : appdata::NavSections::profileRows(appdata::NavLayout::desktop)) {
        if (row.kind == K::group && row.group == appdata::SettingsGroup::general) layout->addSpacing(14);
        if (row.kind == K::feedback) layout->addSpacing(14);
        auto *button = new RowButton(row, appdata::NavSections::label(row, appdata::NavLayout::desktop, language),
                                     this);
        connect(button, &QAbstractButton::clicked, this, [this, button, choose] {
            button->setChecked(false); // the sheet's answer marks the shown row
            choose(button->row());
        });
        _rows.push_back(button);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    setShown(shown);
}

void SettingsRowList::setShown(const appdata::ProfileRow &shown)
{
    for (QWidget *widget : _rows) {
        auto *button = static_cast<RowButton *>(widget);
        button->setChecked(button->row() == shown);
    }
}

void SettingsRowList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kit::T::sheet());
}

} // namespace shell
