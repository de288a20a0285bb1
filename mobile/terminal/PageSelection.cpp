#include "mobile/terminal/PageSelection.h"

#include "app/kit/T.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "mobile/terminal/PageChrome.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>

namespace mobile::term {

namespace {

constexpr int kToolbarGap = 24;
constexpr int kToolbarHeight = 40;

// clang-format off
constexpr l10n::TextRow selectionRows[] = {
    {"copy", "Copy", "Copiar", "Copier", "Copia"},
    l10n::rowOf("hide", l10n::shared::hideValue),
    {"paste", "Paste", "Pegar", "Coller", "Incolla"},
    {"line", "Line", "Línea", "Ligne", "Riga"},
    {"selectAll", "Select all", "Seleccionar todo", "Tout sélectionner", "Seleziona tutto"},
};
// clang-format on

QString selectionText(const QString &language, const char *key)
{
    static const l10n::TextTable table(selectionRows);
    return table.text(l10n::TextTable::language(language), QLatin1String(key));
}

} // namespace

SelectionToolbar::SelectionToolbar(bool selected, const PageChrome &chrome, Actions actions, const QString &language,
                                   QWidget *parent)
    : QWidget(parent), _fill(chrome.dark() ? QColor(0x2b, 0x2d, 0x31) : QColor(0xfb, 0xfa, 0xf7)),
      _line(chrome.hairline())
{
    setObjectName(QStringLiteral("selection-toolbar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    const auto add = [&](const char *text, const char *key, std::function<void()> run) {
        auto *button = new QPushButton(selectionText(language, text), this);
        button->setObjectName(QString::fromLatin1(key));
        button->setFlat(true);
        button->setFont(kit::T::font(14, 500));
        button->setMinimumHeight(kToolbarHeight);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                             " padding: 0 10px; } QPushButton:pressed { background: %2; }")
                                  .arg(chrome.text().name(), chrome.keyDown().name(QColor::HexArgb)));
        connect(button, &QPushButton::clicked, this, [run = std::move(run)] { run(); });
        row->addWidget(button);
    };
    if (selected) {
        add("copy", "term-copy", std::move(actions.copy));
        add("hide", "term-hide-value", std::move(actions.hide));
    }
    add("paste", "term-paste", std::move(actions.paste));
    add("line", "term-select-line", std::move(actions.line));
    add("selectAll", "term-select-all", std::move(actions.selectAll));
}

void SelectionToolbar::placeAt(QPoint point, QSize page)
{
    const QSize size(std::min(sizeHint().width(), page.width() - 16), kToolbarHeight);
    const int x = std::clamp(point.x() - size.width() / 2, 8, std::max(8, page.width() - 8 - size.width()));
    const int above = point.y() - kToolbarGap - size.height();
    const int y = above >= 0 ? above : point.y() + kToolbarGap;
    setGeometry(x, y, size.width(), size.height());
}

void SelectionToolbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(path, _fill);
    p.setPen(QPen(_line, 1));
    p.drawPath(path);
}

SelectionCover::SelectionCover(std::function<void()> onTap, QWidget *parent) : QWidget(parent), _onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("selection-cover"));
    setAttribute(Qt::WA_AcceptTouchEvents);
}

bool SelectionCover::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        event->accept();
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
        event->accept();
        if (_onTap) _onTap();
        return true;
    case QEvent::TouchUpdate:
    case QEvent::MouseMove:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

} // namespace mobile::term
