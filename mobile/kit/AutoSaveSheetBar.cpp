#include "mobile/kit/AutoSaveSheetBar.h"

#include "app/kit/AutoSaveMark.h"
#include "app/kit/AutoSaveTexts.h"
#include "app/kit/IconFont.h"
#include "data/vault/AutoSaver.h"
#include "mobile/kit/PhoneUndoButton.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/Ws.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace mobile {

namespace {

constexpr int kSidePadding = 16;
constexpr int kMinimumTarget = 44;
constexpr double kBarOpacity = 0.82;
constexpr double kBorder = 0.33;

// The title on one line, cut with an ellipsis when the bar is narrow.
class ElidedTitle final : public QWidget {
public:
    ElidedTitle(const QString &text, QWidget *parent) : QWidget(parent), _text(text)
    {
        setFont(Ws::body.font(600));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setAccessibleName(text);
    }
    const QString &text() const { return _text; }
    QSize sizeHint() const override { return QSize(fontMetrics().horizontalAdvance(_text), fontMetrics().height()); }
    QSize minimumSizeHint() const override { return QSize(0, fontMetrics().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(Ws::label.resolve(this));
        p.drawText(rect(), Qt::AlignCenter, fontMetrics().elidedText(_text, Qt::ElideRight, width()));
    }

private:
    QString _text;
};

// A bold text action of the bar in the accent colour, 44 by 44 at least.
class BarTextButton final : public QAbstractButton {
public:
    explicit BarTextButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFont(Ws::body.font(600));
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        return QSize(std::max(kMinimumTarget, fontMetrics().horizontalAdvance(text())), kMinimumTarget);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QColor colour = isEnabled() ? Ws::accent.resolve(this) : Ws::tertiary.resolve(this);
        if (isDown()) colour.setAlphaF(0.5);
        p.setPen(colour);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

AutoSaveSheetBar::AutoSaveSheetBar(const QString &title, vault::AutoSaver *saver, std::function<void()> onDone,
                                   const QString &doneKey, QWidget *parent)
    : QWidget(parent), _saver(saver), _onDone(std::move(onDone))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
    row->setSpacing(0);

    // Equal slots at both ends keep the middle centred whichever of them holds something.
    _leading = new QWidget(this);
    auto *leadingRow = new QHBoxLayout(_leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    _undo = new PhoneUndoButton(saver, _leading);
    leadingRow->addWidget(_undo, 0, Qt::AlignLeft | Qt::AlignVCenter);
    leadingRow->addStretch(1);

    auto *middle = new QWidget(this);
    auto *column = new QVBoxLayout(middle);
    column->setContentsMargins(4, 0, 4, 0);
    column->setSpacing(0);
    column->addStretch(1);
    _title = new ElidedTitle(title, middle);
    column->addWidget(_title);
    _mark = new kit::AutoSaveMark(
        saver, [this] { return Ws::secondary.resolve(this); }, 11, kit::icons::check, middle);
    column->addWidget(_mark, 0, Qt::AlignHCenter);
    column->addStretch(1);

    _trailing = new QWidget(this);
    auto *trailingRow = new QHBoxLayout(_trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->addStretch(1);
    auto *done = new BarTextButton(_trailing);
    done->setObjectName(doneKey);
    connect(done, &QAbstractButton::clicked, this, [this] {
        if (_onDone) _onDone();
    });
    _done = done;
    trailingRow->addWidget(done, 0, Qt::AlignRight | Qt::AlignVCenter);

    row->addWidget(_leading);
    row->addWidget(middle, 1);
    row->addWidget(_trailing);

    if (saver) connect(saver, &vault::AutoSaver::changed, this, &AutoSaveSheetBar::refresh);
    refresh();
}

QString AutoSaveSheetBar::title() const { return static_cast<ElidedTitle *>(_title)->text(); }

QSize AutoSaveSheetBar::sizeHint() const { return QSize(QWidget::sizeHint().width(), kHeight); }

void AutoSaveSheetBar::refresh()
{
    static_cast<BarTextButton *>(_done)->setText(kit::AutoSaveTexts::of(this).done);
    // Resolved again where the bar now sits (a dark or light frame above it decides).
    _mark->setColor([this] { return Ws::secondary.resolve(this); });
    _undo->setVisible(_saver && _saver->canUndo());
    const int side = std::max(_undo->sizeHint().width(), _done->sizeHint().width());
    _leading->setFixedWidth(side);
    _trailing->setFixedWidth(side);
    update();
}

void AutoSaveSheetBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange) refresh();
    QWidget::changeEvent(event);
}

void AutoSaveSheetBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor background = Ws::page.resolve(this);
    background.setAlphaF(kBarOpacity);
    p.fillRect(rect(), background);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, height() - kBorder, width(), kBorder), Ws::separator.resolve(this));
}

QWidget *formSheetBar(vault::AutoSaver *saver, FormSheetBar bar)
{
    if (saver)
        return new AutoSaveSheetBar(bar.autoSavingTitle, saver, bar.onDone, bar.keyStem + QStringLiteral("-done"));
    return new SheetBar(bar.title,
                        {.onCancel = bar.onCancel,
                         .onDone = bar.onDone,
                         .doneLabel = bar.doneLabel,
                         .cancelLabel = bar.cancelLabel,
                         .cancelKey = bar.keyStem + QStringLiteral("-cancel"),
                         .doneKey = bar.keyStem + QStringLiteral("-done")});
}

} // namespace mobile
