// What a screenshot must show, probed in the picture itself: a widget wholly inside it, apart
// from another, its text or icon legible against its own fill, a card's fill set off from what
// surrounds it.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QRegion>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

namespace qv::test {

// WCAG 2.x relative luminance and contrast ratio; a translucent colour is first laid on its
// background.
inline double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

inline QColor over(const QColor &top, const QColor &bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

inline double contrast(const QColor &text, const QColor &background)
{
    const QColor solid = qv::test::over(text, background);
    const double a = qv::test::luminance(solid), b = qv::test::luminance(background);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Where `shown` is in the picture of `grabbed`.
inline QRect areaIn(const QWidget *grabbed, const QWidget *shown)
{
    return QRect(shown->mapTo(grabbed, QPoint()), shown->size());
}

// The colour most pixels of `area` have: a surface's fill.
inline QColor fillOf(const QImage &picture, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect within = area & picture.rect();
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) ++counts[picture.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) most = it.value(), best = it.key();
    return QColor::fromRgb(best);
}

// The strongest contrast of a pixel of `area` against the area's fill: what its text or icon
// stands out by.
inline double drawnContrast(const QImage &picture, const QRect &area)
{
    const QColor fill = qv::test::fillOf(picture, area);
    const QRect within = area & picture.rect();
    double best = 1;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            best = std::max(best, qv::test::contrast(QColor::fromRgb(picture.pixel(x, y)), fill));
    return best;
}

inline std::string describe(const QWidget *w)
{
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                   : w->objectName();
    return name.toStdString();
}

// `shown` is visible and lies wholly inside the picture of `grabbed`.
inline ::testing::AssertionResult inside(const QWidget *grabbed, const QWidget *shown)
{
    if (!shown) return ::testing::AssertionFailure() << "no widget";
    if (!shown->isVisibleTo(grabbed)) return ::testing::AssertionFailure() << qv::test::describe(shown) << " is hidden";
    const QRect area = qv::test::areaIn(grabbed, shown);
    if (area.isEmpty() || !grabbed->rect().contains(area))
        return ::testing::AssertionFailure()
            << qv::test::describe(shown) << " at " << area.x() << "," << area.y() << " " << area.width() << "x"
            << area.height() << " is not wholly inside " << grabbed->width() << "x" << grabbed->height();
    return ::testing::AssertionSuccess();
}

// `a` and `b` both lie inside the picture and do not overlap.
inline ::testing::AssertionResult apart(const QWidget *grabbed, const QWidget *a, const QWidget *b)
{
    if (auto in = qv::test::inside(grabbed, a); !in) return in;
    if (auto in = qv::test::inside(grabbed, b); !in) return in;
    if (qv::test::areaIn(grabbed, a).intersects(qv::test::areaIn(grabbed, b)))
        return ::testing::AssertionFailure() << qv::test::describe(a) << " overlaps " << qv::test::describe(b);
    return ::testing::AssertionSuccess();
}

// `shown` lies inside the picture, and what it draws stands at least `ratio` above its own fill
// (4.5: body text; 3: large text and icons).
inline ::testing::AssertionResult legible(const QImage &picture, const QWidget *grabbed, const QWidget *shown,
                                          double ratio = 4.5)
{
    if (auto in = qv::test::inside(grabbed, shown); !in) return in;
    const QRect area = qv::test::areaIn(grabbed, shown);
    const double found = qv::test::drawnContrast(picture, area);
    if (found < ratio)
        return ::testing::AssertionFailure()
            << qv::test::describe(shown) << " stands " << found << " above its fill "
            << qv::test::fillOf(picture, area).name().toStdString() << ", under " << ratio;
    return ::testing::AssertionSuccess();
}

// Whether `w` is the widget the picture shows at its centre: no sibling laid over it (a scrim,
// a sheet) covers it.
inline bool inFront(const QWidget *grabbed, const QWidget *w)
{
    const QWidget *top = grabbed->childAt(qv::test::areaIn(grabbed, w).center());
    return !top || top == w || w->isAncestorOf(top) || top->isAncestorOf(w);
}

// Every text under `under` that shows whole and in front in the picture stands at least `ratio`
// above its own fill: a label's, a button's or a field's text (enabled). Texts cut by a scroll
// view or covered by a sheet are left out.
inline ::testing::AssertionResult everyTextLegible(const QImage &picture, const QWidget *grabbed, const QWidget *under,
                                                   double ratio = 4.5)
{
    if (!under) return ::testing::AssertionFailure() << "no widget";
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    bool failed = false;
    int seen = 0;
    for (const QWidget *w : under->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(grabbed) || !w->isEnabled()) continue;
        const QString text = w->property("text").toString().trimmed();
        if (text.isEmpty()) continue;
        const QRect area = qv::test::areaIn(grabbed, w);
        if (w->visibleRegion().boundingRect() != w->rect() || !grabbed->rect().contains(area) ||
            !qv::test::inFront(grabbed, w))
            continue;
        ++seen;
        if (const double found = qv::test::drawnContrast(picture, area); found < ratio) {
            if (!failed) result = ::testing::AssertionFailure();
            failed = true;
            result << "\n  \"" << text.toStdString() << "\" (" << qv::test::describe(w) << ") stands " << found
                   << " above its fill " << qv::test::fillOf(picture, area).name().toStdString();
        }
    }
    // Texts the kit paints itself carry no text property: then something in the area must stand
    // out as a text would, or the picture is blank or washed out.
    if (!seen) {
        const QRect area = qv::test::areaIn(grabbed, under) & picture.rect();
        if (const double found = qv::test::drawnContrast(picture, area); found < ratio)
            return ::testing::AssertionFailure()
                << "nothing under " << qv::test::describe(under) << " stands above " << found << " over its fill";
    }
    return result;
}

// Saves the grab of `shown` as `file` and asks every text of `under` (by default the whole
// grab) to be readable in it.
inline ::testing::AssertionResult savedReadable(QWidget *shown, const QString &file, const QWidget *under = nullptr)
{
    const QImage shot = shown->grab().toImage();
    if (!shot.save(file)) return ::testing::AssertionFailure() << "not saved: " << file.toStdString();
    if (auto legibleAll = qv::test::everyTextLegible(shot, shown, under ? under : shown); !legibleAll)
        return ::testing::AssertionFailure() << file.toStdString() << ":" << legibleAll.message();
    return ::testing::AssertionSuccess();
}

// The fill of `card` differs from the fill of the band just outside it.
inline ::testing::AssertionResult standsOut(const QImage &picture, const QWidget *grabbed, const QWidget *card)
{
    if (auto in = qv::test::inside(grabbed, card); !in) return in;
    const QRect area = qv::test::areaIn(grabbed, card);
    const QColor fill = qv::test::fillOf(picture, area.adjusted(2, 2, -2, -2));
    QHash<QRgb, int> counts;
    const QRect ring = area.adjusted(-3, -3, 3, 3) & picture.rect();
    for (int y = ring.top(); y <= ring.bottom(); ++y)
        for (int x = ring.left(); x <= ring.right(); ++x)
            if (!area.contains(x, y)) ++counts[picture.pixel(x, y) | 0xff000000u];
    QRgb around = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) most = it.value(), around = it.key();
    if (most < 0) return ::testing::AssertionFailure() << qv::test::describe(card) << " fills the whole picture";
    const QColor outside = QColor::fromRgb(around);
    const int apartBy = std::abs(fill.red() - outside.red()) + std::abs(fill.green() - outside.green()) +
        std::abs(fill.blue() - outside.blue());
    if (apartBy < 6)
        return ::testing::AssertionFailure() << qv::test::describe(card) << "'s fill " << fill.name().toStdString()
                                             << " is the fill around it, " << outside.name().toStdString();
    return ::testing::AssertionSuccess();
}

// The first visible widget under `root` that shows `text`: a label's or a button's text (its
// mnemonic `&` left out), a `text` property, or else the name it is announced by.
inline QWidget *withText(const QWidget *root, const QString &text)
{
    const QList<QWidget *> all = root->findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (!w->isVisibleTo(root)) continue;
        QString shown = w->property("text").toString();
        if (auto *button = qobject_cast<QAbstractButton *>(w)) shown = button->text().remove(QLatin1Char('&'));
        if (shown == text) return w;
    }
    for (QWidget *w : all)
        if (w->isVisibleTo(root) && w->accessibleName() == text) return w;
    return nullptr;
}

} // namespace qv::test
