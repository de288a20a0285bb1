#include "app/kit/QrCodeView.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/IconFont.h"
#include "app/kit/KitTexts.h"
#include "app/kit/QrMatrix.h"
#include "app/kit/T.h"

#include "core_api/CoreErrors.h"
#include "core_api/ShownText.h"

#include <QPainter>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <cmath>

namespace kit {

QrMatrixView::QrMatrixView(wire::QrMatrix matrix, double side, QWidget *parent)
    : QWidget(parent), _matrix(std::move(matrix)), _side(side)
{
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("QR code"));
}

void QrMatrixView::setMatrix(wire::QrMatrix matrix)
{
    _matrix = std::move(matrix);
    update();
}

QSize QrMatrixView::sizeHint() const
{
    const int s = int(std::ceil(_side));
    return QSize(s, s);
}

double QrMatrixView::cellSize() const
{
    // At least the four-module quiet zone scanners need, and never less than the 6 % margin of
    // the rounded card.
    const double n = std::max<double>(1, _matrix.size);
    const double byZone = _side / (n + 2 * quietZone);
    const double byMargin = _side * 0.88 / n;
    return std::min(byZone, byMargin);
}

double QrMatrixView::margin() const { return (_side - cellSize() * _matrix.size) / 2; }

void QrMatrixView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0, 0, _side, _side), 10, 10);
    const uint32_t n = _matrix.size;
    if (n == 0 || _matrix.modules.size() < std::size_t(n) * n) return;
    const double cell = cellSize();
    const double m = margin();
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor dark(0xFF111111);
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j)
            if (_matrix.modules[std::size_t(i) * n + j])
                p.fillRect(QRectF(m + j * cell, m + i * cell, cell + 0.5, cell + 0.5), dark);
}

QrCodeView::MatrixOf &QrCodeView::matrixOf()
{
    static MatrixOf source = [](const std::string &text) { return qrMatrix(text); };
    return source;
}

QrCodeView::QrCodeView(const QString &text, double side, QWidget *parent)
    : QWidget(parent), _text(text), _side(side), _matrixView(new QrMatrixView({}, side, this))
{
    setFixedSize(sizeHint());
    build();
}

QSize QrCodeView::sizeHint() const
{
    const int s = int(std::ceil(_side));
    return QSize(s, s);
}

void QrCodeView::setText(const QString &text)
{
    _text = text;
    build();
}

void QrCodeView::build()
{
    try {
        _matrixView->setMatrix(matrixOf()(_text.toStdString()));
        _error.reset();
        _matrixView->show();
    } catch (const std::exception &e) {
        // A text the core cannot encode shows why, in place of the code.
        _error = core::shownError(e);
        _matrixView->hide();
    }
    setAccessibleDescription(_error.value_or(QString()));
    update();
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    if (!_error) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0.5, 0.5, _side - 1, _side - 1);
    T::paintSurface(p, box, Surface::plain(10, T::line(), 1, T::sheet()));
    const double icon = 22;
    AnyIcon::paint(p, icons::errorOutline, QRectF(_side / 2 - icon / 2, _side * 0.3 - icon / 2, icon, icon),
                   T::danger());
    const QRectF textBox = box.adjusted(14, _side * 0.3 + icon / 2 + 8, -14, -10);
    p.setPen(T::text());
    p.setFont(T::font(13, 600));
    const QString title = KitTexts::of(this).qrFailed;
    const QFontMetricsF fm(p.font());
    const QRectF titleBox = fm.boundingRect(textBox, Qt::AlignHCenter | Qt::TextWordWrap, title);
    p.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, title);
    p.setPen(T::textMuted());
    p.setFont(T::font(12));
    p.drawText(textBox.adjusted(0, titleBox.height() + 4, 0, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               *_error);
}

// --- fitted e-mail ---

namespace {
QStringList graphemes(const QString &text)
{
    QStringList parts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start) parts << text.mid(start, end - start);
        start = end;
    }
    return parts;
}

bool isJoiner(const QString &cluster)
{
    return cluster == QLatin1String(".") || cluster == QLatin1String("_") || cluster == QLatin1String("+") ||
        cluster == QLatin1String("-");
}
} // namespace

QString fitEmail(const QString &address, const std::function<double(const QString &)> &measure, double width)
{
    if (measure(address) <= width) return address;
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    if (at <= 0) return address;
    const QString domain = address.mid(at);
    const QStringList local = graphemes(address.left(at));
    const int n = int(local.size());
    if (n <= 3) return address;
    const QString ellipsis = QStringLiteral("\u2026");
    const auto head = [&local](int k) { return QStringList(local.mid(0, k)).join(QString()); };
    const auto fits = [&](int k) { return measure(head(k) + ellipsis + domain) <= width; };
    if (!fits(3)) return address;
    int low = 3, high = n - 1;
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (!fits(mid)) high = mid - 1;
        else low = mid;
    }
    const int k = low;
    const int tailLength = k >= 9 ? 2 : 0;
    QStringList headParts = local.mid(0, k - tailLength);
    while (!headParts.isEmpty() && isJoiner(headParts.constLast())) headParts.removeLast();
    QStringList tailParts = tailLength ? local.mid(n - tailLength) : QStringList();
    while (!tailParts.isEmpty() && isJoiner(tailParts.constFirst())) tailParts.removeFirst();
    return headParts.join(QString()) + ellipsis + tailParts.join(QString()) + domain;
}

FittedEmail::FittedEmail(const QString &address, QFont font, std::function<QColor()> colour, Qt::Alignment alignment,
                         QWidget *parent)
    : QWidget(parent), _address(address), _font(std::move(font)), _colour(std::move(colour)), _alignment(alignment)
{
    setAccessibleName(address);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString FittedEmail::shownText() const
{
    const QFontMetricsF fm(_font);
    const QString fitted = fitEmail(
        _address, [&fm](const QString &text) { return fm.horizontalAdvance(text); }, width());
    return fm.elidedText(fitted, Qt::ElideRight, width() + 0.5);
}

QSize FittedEmail::sizeHint() const
{
    const QFontMetricsF fm(_font);
    return QSize(int(std::ceil(fm.horizontalAdvance(_address))) + 1, int(std::ceil(fm.height())));
}

QSize FittedEmail::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void FittedEmail::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(_font);
    p.setPen(_colour());
    p.drawText(rect(), _alignment | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

} // namespace kit
