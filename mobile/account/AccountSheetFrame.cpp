#include "mobile/account/AccountSheetFrame.h"

#include "app/kit/TypingPlace.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/SheetHolds.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <qcoro/qcorosignal.h>

namespace mobile::accountpage {

namespace {

class AccountBusyMark final : public QWidget {
public:
    AccountBusyMark() : _turn(new QVariantAnimation(this))
    {
        setObjectName(QStringLiteral("account-sheet-busy"));
        setFixedHeight(44);
        _turn->setStartValue(0.0);
        _turn->setEndValue(1.0);
        _turn->setDuration(1000);
        _turn->setLoopCount(-1);
        connect(_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            _at = v.toDouble();
            update();
        });
        _turn->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintSpinner(p, QRectF(rect()).center(), 10, _at, Ws::secondary.resolve(this));
    }

private:
    QVariantAnimation *_turn;
    double _at = 0;
};

class SetupKeyText final : public QWidget {
public:
    explicit SetupKeyText(QString text) : _text(std::move(text))
    {
        setObjectName(QStringLiteral("totp-secret"));
        _font = QFont(QStringLiteral("JetBrains Mono"));
        _font.setStyleHint(QFont::Monospace);
        _font.setPixelSize(16);
        _font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        setAccessibleName(_text);
    }
    const QString &text() const { return _text; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return QFontMetrics(_font).boundingRect(QRect(0, 0, std::max(width, 40), 10000), flags, _text).height() + 4;
    }
    QSize sizeHint() const override { return {240, heightForWidth(240)}; }
    QSize minimumSizeHint() const override { return {40, heightForWidth(320)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(_font);
        p.setPen(Ws::label.resolve(this));
        p.drawText(rect().adjusted(0, 2, 0, -2), flags, _text);
    }

private:
    static constexpr int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
    QString _text;
    QFont _font;
};

class IconMark final : public QWidget {
public:
    explicit IconMark(kit::AnyIcon::Source icon) : _icon(std::move(icon)) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::AnyIcon::paint(p, _icon, QRectF(rect()), Ws::secondary.resolve(this));
    }

private:
    kit::AnyIcon::Source _icon;
};

} // namespace

QWidget *explainLine(const kit::AnyIcon::Source &icon, const QString &text, const QString &key)
{
    auto *row = new QWidget;
    row->setObjectName(key);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 16, 10);
    line->setSpacing(12);
    line->addWidget(new IconMark(icon), 0, Qt::AlignTop);
    line->addWidget(new TextBlock(text, Ws::subhead, Ws::label, 6), 1);
    return row;
}

QWidget *busyMark() { return new AccountBusyMark; }

QWidget *setupKeyText(const QString &key) { return new SetupKeyText(key); }

AccountSheetFrame::AccountSheetFrame(QWidget *parent)
    : QWidget(parent), _layout(new QVBoxLayout(this)), _hold(new mobile::SheetHold(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
}

AccountSheetFrame::~AccountSheetFrame() { *_alive = false; }

QCoro::Task<bool> AccountSheetFrame::run(QWidget *context, AccountSheetFrame *sheet)
{
    const std::shared_ptr<bool> result = sheet->_result;
    QPointer<mobile::FittedSheet> frame(mobile::FittedSheet::open(context, sheet));
    sheet->_sheet = frame;
    sheet->_hold->apply();
    if (frame) co_await qCoro(frame.data(), &mobile::FittedSheet::finished);
    co_return *result;
}

void AccountSheetFrame::finish(bool result)
{
    if (_closed) return;
    _closed = true;
    *_result = result;
    _hold->set(false);
    if (_sheet) _sheet->close();
}

void AccountSheetFrame::hold(bool on) { _hold->set(on); }

void keepingFocus(QWidget *scope, const std::function<void()> &build)
{
    const kit::TypingPlace typing = kit::TypingPlace::in(scope);
    build();
    typing.retake({scope});
}

void AccountSheetFrame::place(QWidget *bar, std::vector<QWidget *> sections)
{
    keepingFocus(this, [&] {
        for (QWidget *old : {_bar, _body}) {
            if (!old) continue;
            old->hide();
            old->setObjectName(QString());
            old->deleteLater();
        }
        _bar = bar;
        _body = new mobile::SheetList(std::move(sections), 24);
        _layout->addWidget(_bar);
        _layout->addWidget(_body, 1);
    });
}

} // namespace mobile::accountpage
