#include "app/teams/views/FingerprintGrid.h"

#include "app/kit/T.h"
#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"
#include "mobile/kit/Ws.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace teams {

namespace {

struct BoxLook {
    QMargins padding;
    double radius;
    double numberSize;
    double groupSize;
    int gap;
    int height;
};

BoxLook lookOf(FingerprintGrid::Form form)
{
    if (form == FingerprintGrid::Form::phone) return {{8, 5, 8, 7}, 10, 12, 17, 8, 5 + 16 + 2 + 22 + 7};
    return {{6, 4, 6, 6}, 6, 10, 15, 6, 4 + 13 + 2 + 20 + 6};
}

// One group: its number above, its characters below in the monospaced face.
class GroupBox final : public QWidget {
public:
    GroupBox(int number, QString group, FingerprintGrid::Form form, QWidget *parent)
        : QWidget(parent), _number(number), _group(std::move(group)), _form(form)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const BoxLook look = lookOf(_form);
        const bool phone = _form == FingerprintGrid::Form::phone;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(phone ? mobile::Ws::separator.resolve(this) : kit::T::line(), 1));
        p.setBrush(phone ? mobile::Ws::fill.resolve(this) : kit::T::field());
        p.drawRoundedRect(box, look.radius, look.radius);
        const QRectF inner = QRectF(rect()).marginsRemoved(QMarginsF(look.padding));
        p.setPen(phone ? mobile::Ws::tertiary.resolve(this) : kit::T::textMuted());
        p.setFont(kit::T::font(look.numberSize));
        const QFontMetricsF numberMetrics(p.font());
        p.drawText(QRectF(inner.left(), inner.top(), inner.width(), numberMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::number(_number));
        QFont mono(QStringLiteral("Source Code Pro"));
        mono.setPixelSize(int(look.groupSize));
        mono.setWeight(QFont::DemiBold);
        mono.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        mono.setStyleHint(QFont::Monospace);
        p.setFont(mono);
        p.setPen(phone ? mobile::Ws::label.resolve(this) : kit::T::text());
        p.drawText(QRectF(inner.left(), inner.top() + numberMetrics.height() + 2, inner.width(),
                          inner.height() - numberMetrics.height() - 2),
                   Qt::AlignLeft | Qt::AlignVCenter, _group);
    }

private:
    int _number;
    QString _group;
    FingerprintGrid::Form _form;
};

} // namespace

FingerprintGrid::FingerprintGrid(const QString &fingerprint, const QString &language, Form form, QWidget *parent)
    : QWidget(parent), _form(form)
{
    setObjectName(QStringLiteral("fingerprint-grid"));
    const TeamTexts texts(language);
    int number = 0;
    for (const QString &group : fingerprintGroups(fingerprint)) {
        ++number;
        auto *box = new GroupBox(number, group, form, this);
        box->setObjectName(QStringLiteral("print-group-") + QString::number(number));
        box->setAccessibleName(groupAccessibleName(texts, number, group));
        _boxes.push_back(box);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int FingerprintGrid::boxWidth(int available) const
{
    if (_form == Form::desktop) return 64;
    return std::clamp((available - 24) / 4, 56, 120);
}

int FingerprintGrid::place(int width, bool move) const
{
    if (_boxes.empty()) return 0;
    const BoxLook look = lookOf(_form);
    const int w = boxWidth(width);
    int x = 0, y = 0;
    for (QWidget *box : _boxes) {
        if (x > 0 && x + w > width) {
            x = 0;
            y += look.height + look.gap;
        }
        if (move) box->setGeometry(x, y, w, look.height);
        x += w + look.gap;
    }
    return y + look.height;
}

int FingerprintGrid::heightForWidth(int width) const { return place(width, false); }

QSize FingerprintGrid::sizeHint() const
{
    const int w = _form == Form::desktop ? 8 * (64 + 6) : 344;
    return {w, heightForWidth(w)};
}

QSize FingerprintGrid::minimumSizeHint() const { return {boxWidth(0), heightForWidth(boxWidth(0))}; }

void FingerprintGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(width(), true);
}

} // namespace teams
