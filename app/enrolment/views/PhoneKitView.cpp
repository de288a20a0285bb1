#include "app/enrolment/views/PhoneKitView.h"

#include "app/enrolment/service/SecretClipboard.h"
#include "app/enrolment/views/KitSaveDialog.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/T.h"
#include "data/enrolment/RecoveryKitPdf.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneText.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Ws.h"

#include <QDebug>
#include <QEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace enrolment {

namespace {

constexpr double kMaxWidth = 440;
constexpr double kSide = 20;
constexpr double kCardPadding = 18;
constexpr double kLogo = 34;
constexpr double kServerLine = 24;
constexpr double kButtonHeight = 50;
constexpr double kLinkHeight = 36;

const QImage &logo()
{
    static const QImage image = QImage(QStringLiteral(":/assets/logo-1024.png"));
    return image;
}

QFont codeFont() { return kit::T::monoFont(15, 600); }

// A code broken to the width, after a dash where one fits.
QStringList codeLines(const QString &code, const QFont &font, double width)
{
    const QFontMetricsF metrics(font);
    QStringList lines;
    QString rest = code;
    while (!rest.isEmpty()) {
        int fits = rest.size();
        while (fits > 1 && metrics.horizontalAdvance(rest.left(fits)) > width) --fits;
        if (fits < rest.size()) {
            const int dash = rest.left(fits).lastIndexOf(QLatin1Char('-'));
            if (dash > 0) fits = dash + 1;
        }
        lines << rest.left(fits);
        rest = rest.mid(fits);
    }
    return lines.isEmpty() ? QStringList{QString()} : lines;
}

} // namespace

struct PhoneKitView::Geometry {
    QRectF content;
    double titleTop = 0, textTop = 0;
    QRectF card;
    double keepAwayTop = 0, noteTop = 0;
    QRectF main, link;
    QStringList keyLines, codeLines;
    double height = 0;
};

PhoneKitView::PhoneKitView(KitInfo kit, const KitTexts &texts, std::function<void()> onContinue, Save save, Copy copy,
                           QWidget *parent)
    : QWidget(parent), _kit(std::move(kit)), _texts(texts), _onContinue(std::move(onContinue)), _save(std::move(save)),
      _copy(std::move(copy))
{
    setObjectName(QStringLiteral("kit-panel"));
    if (!_save)
        _save = [this](KitInfo shown) -> QCoro::Task<bool> {
            const KitTexts &texts = _texts;
            const KitSaveTarget target = systemKitSaveTarget(window());
            co_return co_await RecoveryKitPdf::save(std::move(shown), texts, target);
        };
    if (!_copy) _copy = [](QString text) { return SecretClipboard::copySecret(std::move(text)); };
    // The page is painted: a screen reader reads its title, and the kit as the card shows it.
    setAccessibleName(_texts.saveTitle);
    setAccessibleDescription(
        _texts.saveText + QLatin1Char('\n') +
        _kit.asText(_texts.email, _texts.recoveryCode, _texts.secretKey, _texts.cardTitle, _texts.server) +
        QLatin1Char('\n') + _texts.keepAway);
    refresh();
}

QSize PhoneKitView::sizeHint() const { return QSize(int(kMaxWidth + 2 * kSide), int(geometry().height)); }

PhoneKitView::Geometry PhoneKitView::geometry() const
{
    Geometry g;
    const double width = std::min(kMaxWidth, std::max(200.0, double(this->width()) - 2 * kSide));
    const double left = (double(this->width()) - width) / 2;
    const double inner = width - 2 * kCardPadding;
    g.keyLines = codeLines(_kit.secretKey, codeFont(), inner);
    g.codeLines = codeLines(_kit.recoveryCode, codeFont(), inner);
    const auto block = [](const QString &text, const mobile::TextStyle &style, int weight, double w) {
        return mobile::PhoneText::blockHeight(int(mobile::PhoneText::lines(text, style.font(weight), w, 8).size()),
                                              style);
    };
    const double codeLine = QFontMetricsF(codeFont()).lineSpacing();
    double y = 0;
    g.titleTop = y;
    y += block(_texts.saveTitle, mobile::Ws::title, 700, width) + 8;
    g.textTop = y;
    y += block(_texts.saveText, mobile::Ws::subhead, 400, width) + 22;
    double card = kCardPadding + kLogo;
    if (_kit.email) card += 2;
    if (_kit.server) card += kServerLine;
    card += 16;
    for (const QStringList *lines : {&g.keyLines, &g.codeLines})
        card += mobile::Ws::caption.lineSpacing() + 4 + lines->size() * codeLine + 12;
    card += kCardPadding - 12;
    g.card = QRectF(left, y, width, card);
    y += card + 12;
    g.keepAwayTop = y;
    y += block(_texts.keepAway, mobile::Ws::footnote, 400, width);
    if (_saveFailed) {
        y += 10;
        g.noteTop = y;
        y += block(_texts.saveFailed, mobile::Ws::footnote, 500, width);
    }
    y += 22;
    g.main = QRectF(left, y, width, kButtonHeight);
    y += kButtonHeight + 8;
    g.link = QRectF(left, y, width, kLinkHeight);
    y += kLinkHeight;
    g.height = y + 2 * kSide;
    // Centred in the height when it has room, else from the top.
    const double top = std::max(kSide, (double(height()) - y) / 2);
    const auto shift = [top](QRectF &r) { r.translate(0, top); };
    g.titleTop += top;
    g.textTop += top;
    shift(g.card);
    g.keepAwayTop += top;
    g.noteTop += top;
    shift(g.main);
    shift(g.link);
    g.content = QRectF(left, top, width, y);
    return g;
}

void PhoneKitView::refresh()
{
    // "Save kit" until the kit was kept somewhere, then "Continue".
    delete _main;
    mobile::PhoneButton::Options options;
    options.busy = _saving;
    if (_saved) {
        options.key = QStringLiteral("kit-continue");
        _main = new mobile::PhoneButton(
            _texts.continueLabel,
            [this] {
                if (_onContinue) _onContinue();
            },
            options, this);
    } else {
        options.key = QStringLiteral("kit-save");
        options.icon = kit::AnyIcon::Source(kit::QvGlyph::download);
        _main = new mobile::PhoneButton(
            _texts.saveKit, [this] { save(); }, options, this);
    }
    _main->setObjectName(options.key);
    if (!_copyLink) {
        _copyLink = new kit::FlatButton(
            QString(), [this] { copy(); }, kit::FlatButton::tinted([this] { return mobile::Ws::accent.resolve(this); }),
            this);
        _copyLink->setObjectName(QStringLiteral("kit-copy"));
    }
    _copyLink->setLabel(_saved ? _texts.copyKit : _texts.copyInstead, std::nullopt, 14, 500);
    _copyLink->setEnabled(!_saving);
    const Geometry g = geometry();
    _main->setGeometry(g.main.toRect());
    _copyLink->setGeometry(g.link.toRect());
    _main->show();
    _copyLink->show();
    updateGeometry();
    update();
}

QCoro::Task<void> PhoneKitView::save()
{
    if (_saving) co_return;
    QPointer<PhoneKitView> self(this);
    _saving = true;
    _saveFailed = false;
    refresh();
    bool answered = false;
    bool failed = false;
    try {
        answered = co_await _save(_kit);
    } catch (const std::exception &error) {
        failed = true;
        qDebug().noquote() << QStringLiteral("Recovery kit not saved: ") + QString::fromUtf8(error.what());
    }
    if (!self) co_return;
    _saving = false;
    if (failed) {
        mobile::Haptic::error();
        _saveFailed = true;
    } else if (answered) {
        mobile::Haptic::success();
        _saved = true;
    }
    refresh();
}

QCoro::Task<void> PhoneKitView::copy()
{
    if (_saving) co_return;
    QPointer<PhoneKitView> self(this);
    const QString text = _kit.asText(_texts.email, _texts.recoveryCode, _texts.secretKey, _texts.cardTitle,
                                     _texts.server);
    co_await _copy(text);
    if (!self) co_return;
    mobile::Haptic::success();
    mobile::PhoneToast::show(this, mobile::ToastRequest{_texts.copied});
    _saved = true;
    refresh();
}

void PhoneKitView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const Geometry g = geometry();
    if (_main) _main->setGeometry(g.main.toRect());
    if (_copyLink) _copyLink->setGeometry(g.link.toRect());
}

void PhoneKitView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) update();
}

void PhoneKitView::paintEvent(QPaintEvent *)
{
    using mobile::Ws;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Ws::page.resolve(this));
    const Geometry g = geometry();
    const double width = g.content.width();
    const double left = g.content.left();
    mobile::PhoneText::paint(p, QRectF(left, g.titleTop, width, 200), _texts.saveTitle, Ws::title, 700,
                             Ws::label.resolve(this), 8, Qt::AlignHCenter);
    mobile::PhoneText::paint(p, QRectF(left, g.textTop, width, 200), _texts.saveText, Ws::subhead, 400,
                             Ws::secondary.resolve(this), 8, Qt::AlignHCenter);

    // The card.
    Ws::paintSurface(p, g.card, Ws::surface(Ws::cell.resolve(this), 14, Ws::separator.resolve(this)));
    const double innerX = g.card.left() + kCardPadding;
    const double inner = g.card.width() - 2 * kCardPadding;
    double y = g.card.top() + kCardPadding;
    const QRectF logoBox(innerX, y, kLogo, kLogo);
    QPainterPath rounded;
    rounded.addRoundedRect(logoBox, 8, 8);
    p.save();
    p.setClipPath(rounded);
    if (!logo().isNull()) p.drawImage(logoBox, logo());
    else p.fillPath(rounded, Ws::accent.resolve(this));
    p.restore();
    const double titleX = innerX + kLogo + 12;
    const double titleWidth = inner - kLogo - 12;
    if (_kit.email) {
        mobile::PhoneText::paint(p, QRectF(titleX, y, titleWidth, 20), _texts.cardTitle, Ws::subhead, 600,
                                 Ws::label.resolve(this), 1, Qt::AlignLeft);
        mobile::PhoneText::paint(p, QRectF(titleX, y + 19, titleWidth, 18), *_kit.email, Ws::footnote, 400,
                                 Ws::secondary.resolve(this), 1, Qt::AlignLeft);
    } else {
        mobile::PhoneText::paint(p, QRectF(titleX, y + 7, titleWidth, 20), _texts.cardTitle, Ws::subhead, 600,
                                 Ws::label.resolve(this), 1, Qt::AlignLeft);
    }
    y += kLogo + (_kit.email ? 2 : 0);
    if (_kit.server) {
        mobile::PhoneText::paint(p, QRectF(innerX, y + 6, inner, kServerLine - 6),
                                 _texts.server + QStringLiteral(": ") + *_kit.server, Ws::footnote, 400,
                                 Ws::secondary.resolve(this), 1, Qt::AlignLeft);
        y += kServerLine;
    }
    y += 16;
    const QFont code = codeFont();
    const double codeLine = QFontMetricsF(code).lineSpacing();
    const auto field = [&](const QString &label, const QStringList &lines) {
        mobile::PhoneText::paint(p, QRectF(innerX, y, inner, 16), label.toUpper(), Ws::caption, 600,
                                 Ws::secondary.resolve(this), 1, Qt::AlignLeft);
        y += Ws::caption.lineSpacing() + 4;
        p.setFont(code);
        p.setPen(Ws::label.resolve(this));
        for (const QString &line : lines) {
            p.drawText(QRectF(innerX, y, inner, codeLine), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += codeLine;
        }
        y += 12;
    };
    field(_texts.secretKey, g.keyLines);
    field(_texts.recoveryCode, g.codeLines);

    mobile::PhoneText::paint(p, QRectF(left, g.keepAwayTop, width, 60), _texts.keepAway, Ws::footnote, 400,
                             Ws::secondary.resolve(this), 4, Qt::AlignHCenter);
    if (_saveFailed)
        mobile::PhoneText::paint(p, QRectF(left, g.noteTop, width, 60), _texts.saveFailed, Ws::footnote, 500,
                                 Ws::danger.resolve(this), 4, Qt::AlignHCenter);
}

} // namespace enrolment
