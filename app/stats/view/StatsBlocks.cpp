#include "app/stats/view/StatsBlocks.h"

#include "app/kit/T.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace stats::blocks {

namespace {

// A row that runs its action on a click or on Return and Space when focused, while enabled.
class Tappable final : public QWidget {
public:
    explicit Tappable(std::function<void()> onTap, QWidget *parent = nullptr)
        : QWidget(parent), _onTap(std::move(onTap))
    {
        setAccessibleDescription(QStringLiteral("button"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (tappable() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) _onTap();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (tappable() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Space)) _onTap();
        else QWidget::keyPressEvent(event);
    }

private:
    bool tappable() const { return _onTap && isEnabled(); }
    std::function<void()> _onTap;
};

} // namespace

QLabel *text(const QString &value, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QWidget *title(const StatsLook &look, const QString &value, QWidget *trailing)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(text(value, look.labelFont(), look.label), 1, Qt::AlignBottom);
    if (trailing) h->addWidget(trailing, 0, Qt::AlignBottom);
    return w;
}

QWidget *row(const StatsLook &look, const QString &label, const std::optional<QString> &value,
             std::optional<QColor> colour, const QString &key)
{
    if (!value || value->isEmpty()) return nullptr;
    auto *w = new QWidget;
    if (!key.isEmpty()) w->setObjectName(key);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(8);
    QLabel *name = text(label, look.noteFont(), look.secondary);
    name->setFixedWidth(look.phone ? 150 : 124);
    name->setWordWrap(true);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QLabel *shown = text(*value, look.valueFont(), colour.value_or(look.label));
    shown->setWordWrap(true);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    h->addWidget(name, 0, Qt::AlignTop);
    h->addWidget(shown, 1, Qt::AlignTop);
    return w;
}

QWidget *link(const StatsLook &look, const QString &value, std::function<void()> onTap, bool enabled,
              const QString &key, QWidget *trailing)
{
    auto *w = new Tappable(std::move(onTap));
    w->setObjectName(key);
    w->setAccessibleName(value);
    w->setFixedHeight(look.phone ? 44 : 32);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    h->addWidget(text(value, kit::T::font(look.body, 600), enabled ? look.accent : look.tertiary));
    if (trailing) h->addWidget(trailing);
    h->addStretch(1);
    setLinkEnabled(w, look, enabled);
    return w;
}

void setLinkEnabled(QWidget *link, const StatsLook &look, bool enabled)
{
    if (auto *label = link->findChild<QLabel *>()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, enabled ? look.accent : look.tertiary);
        label->setPalette(palette);
    }
    link->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    link->setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    link->setEnabled(enabled);
}

QWidget *separator(const StatsLook &look)
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, look.separator);
    line->setPalette(palette);
    return line;
}

} // namespace stats::blocks
