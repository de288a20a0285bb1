#include "app/stats/view/StatsInPlace.h"

#include "app/kit/KitText.h"
#include "app/stats/view/StatsPainters.h"

#include <QLabel>

#include <QVBoxLayout>
#include <algorithm>

namespace stats {

namespace {

// The widget and all it holds, in the order they were made.
QList<QWidget *> tree(const QWidget *root)
{
    QList<QWidget *> all{const_cast<QWidget *>(root)};
    all += root->findChildren<QWidget *>();
    return all;
}

// Hidden on purpose, not merely not shown yet as a fresh block is.
bool hiddenByHand(const QWidget *w)
{
    return w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->testAttribute(Qt::WA_WState_Hidden);
}

bool sameMake(const QWidget *a, const QWidget *b)
{
    return a->metaObject() == b->metaObject() && a->objectName() == b->objectName() &&
        a->isEnabled() == b->isEnabled() && hiddenByHand(a) == hiddenByHand(b);
}

void take(QWidget *shown, const QWidget *fresh)
{
    if (shown->toolTip() != fresh->toolTip()) shown->setToolTip(fresh->toolTip());
    if (shown->accessibleName() != fresh->accessibleName()) shown->setAccessibleName(fresh->accessibleName());
    if (auto *label = qobject_cast<QLabel *>(shown)) {
        const auto *from = static_cast<const QLabel *>(fresh);
        if (label->text() != from->text()) label->setText(from->text());
        if (label->font() != from->font()) label->setFont(from->font());
        if (label->palette() != from->palette()) label->setPalette(from->palette());
        label->setAutoFillBackground(from->autoFillBackground());
    } else if (auto *elided = qobject_cast<kit::ElidedText *>(shown)) {
        const auto *from = static_cast<const kit::ElidedText *>(fresh);
        if (elided->text() != from->text()) elided->setText(from->text());
        if (elided->colour() != from->colour()) elided->setColour(kit::ColourRole([c = from->colour()] { return c; }));
    } else if (auto *bar = qobject_cast<StatsBar *>(shown)) {
        const auto *from = static_cast<const StatsBar *>(fresh);
        bar->set(from->track(), from->segments());
    } else if (auto *graph = qobject_cast<CpuGraph *>(shown)) {
        const auto *from = static_cast<const CpuGraph *>(fresh);
        graph->set(from->values(), from->grid(), from->colourRule());
    }
}

void drop(QWidget *widget)
{
    // It may be inside its own signal (a link tapped): it goes on the next turn.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace

bool takeFigures(QWidget *shown, const QWidget *fresh)
{
    const QList<QWidget *> to = tree(shown);
    const QList<QWidget *> from = tree(fresh);
    if (to.size() != from.size()) return false;
    // The blocks themselves: the one shown has been shown, the fresh one not.
    if (to[0]->metaObject() != from[0]->metaObject() || to[0]->objectName() != from[0]->objectName()) return false;
    for (qsizetype i = 1; i < to.size(); ++i)
        if (!sameMake(to[i], from[i])) return false;
    for (qsizetype i = 0; i < to.size(); ++i) take(to[i], from[i]);
    return true;
}

BlockColumn::BlockColumn(QWidget *parent) : QWidget(parent)
{
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
}

QWidget *BlockColumn::block(const QString &key) const
{
    for (const auto &[name, widget] : _shown)
        if (name == key) return widget;
    return nullptr;
}

void BlockColumn::set(std::vector<Block> blocks)
{
    std::vector<std::pair<QString, QWidget *>> kept = std::move(_shown);
    _shown.clear();
    while (QLayoutItem *item = _column->takeAt(0)) delete item;
    for (Block &b : blocks) {
        if (!b.fresh) continue;
        QWidget *widget = b.fresh;
        const auto old = std::find_if(kept.begin(), kept.end(), [&](const auto &k) { return k.first == b.key; });
        if (old != kept.end()) {
            if (takeFigures(old->second, b.fresh)) {
                delete b.fresh;
                widget = old->second;
            } else {
                drop(old->second);
            }
            kept.erase(old);
        }
        _shown.emplace_back(b.key, widget);
        _column->addWidget(widget);
        if (b.spaceAfter) _column->addSpacing(b.spaceAfter);
        widget->show();
    }
    for (const auto &[key, widget] : kept) drop(widget);
}

} // namespace stats
