#include "mobile/kit/CodeLines.h"

#include "app/kit/T.h"
#include "core_api/ShownText.h"
#include "mobile/kit/PhoneText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace mobile {

namespace {

// A screen reader reads the painted lines as static text: the whole text, as it is shown, not
// only the lines that fit.
class CodeLinesAccessible final : public QAccessibleWidget {
public:
    explicit CodeLinesAccessible(CodeLines *lines) : QAccessibleWidget(lines, QAccessible::StaticText) { }

    QString text(QAccessible::Text kind) const override
    {
        const QString given = QAccessibleWidget::text(kind);
        if (kind != QAccessible::Name || !given.isEmpty()) return given;
        QStringList shown;
        for (const QString &line : QString(static_cast<const CodeLines *>(widget())->text())
                                       .remove(QLatin1Char('\r'))
                                       .split(QLatin1Char('\n')))
            shown << core::shownFromServer(line);
        return shown.join(QLatin1Char('\n'));
    }

    static QAccessibleInterface *factory(const QString &, QObject *object)
    {
        // No meta-object of its own: told by its C++ type.
        if (auto *lines = dynamic_cast<CodeLines *>(object)) return new CodeLinesAccessible(lines);
        return nullptr;
    }
};

} // namespace

CodeLines::CodeLines(QString text, int maxLines, const RoleColor &colour, double lineHeight, QWidget *parent)
    : QWidget(parent), _text(std::move(text)), _maxLines(std::max(1, maxLines)), _colour(colour),
      _lineHeight(lineHeight)
{
    static const bool readable = (QAccessible::installFactory(&CodeLinesAccessible::factory), true);
    (void)readable;
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QFont CodeLines::font()
{
    // The monospace face the app installs; a family missing on the system falls back to a proportional one.
    return kit::T::monoFont(13);
}

QStringList CodeLines::shownLines(int width) const
{
    const QFont face = font();
    const double room = std::max(1, width);
    QStringList shown;
    const QStringList lines = QString(_text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const int left = _maxLines - int(shown.size());
        if (left <= 0) {
            shown.last() = QFontMetricsF(face).elidedText(shown.last() + QChar(0x2026), Qt::ElideRight, room);
            break;
        }
        const QStringList wrapped = PhoneText::lines(core::shownFromServer(line), face, room, left);
        shown += wrapped.isEmpty() ? QStringList{QString()} : wrapped;
    }
    return shown;
}

int CodeLines::heightForWidth(int width) const
{
    return int(std::ceil(std::max<qsizetype>(1, shownLines(width).size()) * _lineHeight));
}

QSize CodeLines::sizeHint() const { return {200, heightForWidth(200)}; }

QSize CodeLines::minimumSizeHint() const { return {40, int(std::ceil(_lineHeight))}; }

void CodeLines::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont face = font();
    p.setFont(face);
    p.setPen(_colour.resolve(this));
    const QFontMetricsF metrics(face);
    double top = (_lineHeight - metrics.height()) / 2;
    for (const QString &line : shownLines(width())) {
        p.drawText(QPointF(0, top + metrics.ascent()), line);
        top += _lineHeight;
    }
}

} // namespace mobile
