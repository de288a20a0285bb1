#include "mobile/editor/page/EditorKeys.h"

#include "app/kit/T.h"
#include "data/BarKey.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/Ws.h"

#include <QPainter>
#include <QPainterPath>

namespace mobile {

QStringList editorKeyIds(const QStringList &keyBar)
{
    static const QStringList named{QStringLiteral("tab"),   QStringLiteral("esc"), QStringLiteral("left"),
                                   QStringLiteral("right"), QStringLiteral("up"),  QStringLiteral("down"),
                                   QStringLiteral("home"),  QStringLiteral("end")};
    QStringList ids;
    for (const QString &id : keyBar)
        if ((named.contains(id) || appdata::BarKey::isSymbol(id)) && !ids.contains(id)) ids.append(id);
    for (const QChar c : QStringLiteral("=#{}[]<>;")) {
        const QString id = appdata::BarKey::symbol(c);
        if (!ids.contains(id)) ids.append(id);
    }
    return ids;
}

EditorBarKey::EditorBarKey(Parts parts, QWidget *parent)
    : PhonePress(QStringLiteral("editor-key-") + parts.id, parent), _parts(std::move(parts))
{
    setHighlight(false);
    setAutoRepeat(false);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(_parts.semanticLabel.isEmpty() ? _parts.label : _parts.semanticLabel);
    setEnabled(bool(_parts.onTap));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_parts.onTap) _parts.onTap();
    });
}

void EditorBarKey::setOnTap(std::function<void()> onTap)
{
    _parts.onTap = std::move(onTap);
    setEnabled(bool(_parts.onTap));
    update();
}

QSize EditorBarKey::sizeHint() const
{
    int content = 18;
    if (!_parts.icon) {
        const QFont font = _parts.mono ? kit::T::monoFont(16) : kit::T::font(14, 500);
        content = QFontMetrics(font).horizontalAdvance(_parts.label);
    }
    // 6 of inner space and 2 of outer space at each side, 6 above and below the 36 high face.
    return {std::max(40, content + 12) + 4, 48};
}

void EditorBarKey::paintContent(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(rect()).adjusted(2, 6, -2, -6);
    QPainterPath shape;
    shape.addRoundedRect(face, 6, 6);
    if (isDown()) {
        QColor fill = Ws::fill.resolve(this);
        fill.setAlphaF(fill.alphaF() * 0.5f);
        p.fillPath(shape, fill);
    } else if (!_parts.plain) {
        p.fillPath(shape.translated(0, 1), QColor(0, 0, 0, 26));
        p.fillPath(shape, Ws::raised.resolve(this));
    }
    const QColor colour = isEnabled() ? Ws::label.resolve(this) : Ws::tertiary.resolve(this);
    if (_parts.icon) {
        phoneicon::paint(p, *_parts.icon, QRectF(face.center().x() - 9, face.center().y() - 9, 18, 18), colour);
        return;
    }
    p.setPen(colour);
    p.setFont(_parts.mono ? kit::T::monoFont(16) : kit::T::font(14, 500));
    p.drawText(face, Qt::AlignCenter | Qt::TextSingleLine, _parts.label);
}

} // namespace mobile
