#include "mobile/kit/OptionsPage.h"

#include "mobile/kit/BarButtons.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetFrame.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Ws.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

namespace mobile {

namespace {

class CheckMark final : public QWidget {
public:
    CheckMark()
    {
        setObjectName(QStringLiteral("option-check"));
        setFixedSize(22, 22);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        phoneicon::paint(p, phoneicon::check, rect(), 22, Ws::accent.resolve(this));
    }
};

} // namespace

OptionsPage::OptionsPage(const QString &title, const QVariant &selected, std::vector<Option> options,
                         std::function<void(const QVariant &)> onPick, const QString &back, const QString &footer,
                         QWidget *parent)
    : QWidget(parent), _title(title), _back(back)
{
    setObjectName(QStringLiteral("options-page"));
    const bool anyLeading = std::any_of(options.begin(), options.end(), [](const Option &o) { return o.leading; });
    std::vector<QWidget *> rows;
    for (size_t i = 0; i < options.size(); ++i) {
        const Option &option = options[i];
        const bool checked = selected.isValid() && option.value == selected;
        if (checked) _checked = int(i);
        QPointer<OptionsPage> self(this);
        const QVariant value = option.value;
        Tile::Parts parts;
        parts.title = new TextBlock(option.label, Ws::body, Ws::label, 2);
        parts.leading = option.leading;
        parts.trailing = checked ? new CheckMark : nullptr;
        parts.padding = QMargins(16, 6, 14, 6);
        parts.leadingSize = 28;
        parts.leadingToTitle = 12;
        parts.key = option.key;
        parts.onTap = [self, onPick, value] {
            Haptic::select();
            if (onPick) onPick(value);
            if (!self) return;
            if (PhoneNavigator *navigator = PhoneNavigator::of(self)) navigator->pop();
        };
        auto *tile = new Tile(std::move(parts));
        // A screen reader reads the tile as a button named by its option, the chosen one checked.
        tile->setAccessibleName(option.label);
        tile->setCheckable(true);
        tile->setChecked(checked);
        _tiles.push_back(tile);
        rows.push_back(tile);
    }
    _section = new Section(rows, {.footer = footer, .dividerInset = anyLeading ? 42 : 2});
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_section);
    column->addSpacing(32);
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(scroll, 1);
}

void OptionsPage::showEvent(QShowEvent *event)
{
    if (!_barBuilt) {
        _barBuilt = true;
        auto *bar = new QWidget;
        bar->setObjectName(QStringLiteral("options-bar"));
        bar->setFixedHeight(44);
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(8, 0, 16, 0);
        QWidget *back = SheetFrame::backOf(this, _back);
        if (!back) {
            PhoneNavigator *navigator = PhoneNavigator::of(this);
            if (navigator && navigator->pageIndexOf(this) > 0) back = new SheetBackButton(_back);
        }
        if (back) row->addWidget(back);
        row->addStretch(1);
        auto *title = new TextBlock(_title, Ws::body, Ws::label, 1, 600, Qt::AlignCenter);
        row->addWidget(title);
        row->addStretch(1);
        if (QWidget *done = SheetFrame::doneOf(this)) row->addWidget(done);
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, bar);
    }
    QWidget::showEvent(event);
}

void OptionsPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Ws::page.resolve(this));
}

} // namespace mobile
