#include "mobile/enrolment/ApprovalParts.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "core_api/ShownText.h"
#include "data/RequestPlace.h"
#include "data/enrolment/CodeWait.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace enrolment {

namespace {

QLabel *partLabel(int pixelSize, int weight, kit::ColourRole colour, const QString &key)
{
    auto *label = new QLabel;
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(key);
    kit::followTokens(label, {{QPalette::WindowText, colour}});
    return label;
}

struct FarTexts {
    QString from, farAway, itsMe;
};

const FarTexts &farTextsOf(const QString &language)
{
    static const FarTexts en{QStringLiteral("The request comes from %1, far from you. Approve only if it is you."),
                             QStringLiteral("The request comes from far away. Approve only if it is you."),
                             QStringLiteral("It's me")};
    static const FarTexts es{QStringLiteral("La solicitud llega desde %1, lejos de ti. Apruébala solo si eres tú."),
                             QStringLiteral("La solicitud llega desde lejos. Apruébala solo si eres tú."),
                             QStringLiteral("Soy yo")};
    static const FarTexts fr{QStringLiteral("La demande vient de %1, loin de vous. N'approuvez que si c'est vous."),
                             QStringLiteral("La demande vient de loin. N'approuvez que si c'est vous."),
                             QStringLiteral("C'est moi")};
    static const FarTexts it{QStringLiteral("La richiesta arriva da %1, lontano da te. Approva solo se sei tu."),
                             QStringLiteral("La richiesta arriva da lontano. Approva solo se sei tu."),
                             QStringLiteral("Sono io")};
    if (language == QLatin1String("es")) return es;
    if (language == QLatin1String("fr")) return fr;
    if (language == QLatin1String("it")) return it;
    return en;
}

std::optional<QString> cleanOrNone(const std::optional<QString> &text)
{
    if (!text) return std::nullopt;
    return core::shownFromServer(*text).simplified();
}

} // namespace

RequestPlaceLine::RequestPlaceLine(qint64 requestedAtMs, std::optional<QString> city,
                                   std::optional<QString> countryCode, QString language, QWidget *parent)
    : QWidget(parent), _at(requestedAtMs), _city(cleanOrNone(city)), _code(cleanOrNone(countryCode)),
      _language(std::move(language))
{
    setObjectName(QStringLiteral("request-place"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addStretch(1);
    if (_city || _code) {
        _icon = partLabel(13, 400, &kit::T::textMuted, QStringLiteral("request-place-icon"));
        _icon->setText(QString::fromUtf8("\u2316"));
        row->addWidget(_icon);
    }
    _text = partLabel(13, 400, &kit::T::textMuted, QStringLiteral("request-place-text"));
    _text->setAlignment(Qt::AlignCenter);
    row->addWidget(_text);
    row->addStretch(1);
    _clock = std::make_unique<ForegroundTimer>(std::chrono::seconds(30), [this] { refresh(); });
    lookUpCountry();
    refresh();
}

RequestPlaceLine::~RequestPlaceLine() = default;

QString RequestPlaceLine::text() const { return _text->text(); }

void RequestPlaceLine::refresh()
{
    _text->setText(appdata::RequestPlace::requestPlaceLine(_language, _city, _code, _country, _at,
                                                           QDateTime::currentDateTimeUtc()));
}

void RequestPlaceLine::lookUpCountry()
{
    if (!_code || _code->isEmpty()) return;
    _country = appdata::RequestPlace::knownCountryName(*_code, _language);
    if (_country) return;
    QPointer<RequestPlaceLine> self(this);
    [](QPointer<RequestPlaceLine> self, QString code, QString language) -> QCoro::Task<void> {
        const auto name = co_await appdata::RequestPlace::rememberedCountryName(code, language);
        if (!self || !name || name->isEmpty()) co_return;
        self->_country = name;
        self->refresh();
    }(self, *_code, _language);
}

void RequestPlaceLine::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _clock->start();
}

void RequestPlaceLine::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _clock->stop();
}

FarRequestWarning::FarRequestWarning(std::optional<QString> countryCode, QString language,
                                     std::function<void()> confirm, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("far-request"));
    const FarTexts &t = farTextsOf(language);
    const std::optional<QString> code = cleanOrNone(countryCode);
    QString country;
    if (code && !code->isEmpty()) country = appdata::RequestPlace::knownCountryName(*code, language).value_or(*code);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    _text = partLabel(13, 600, &kit::T::danger, QStringLiteral("far-request-text"));
    _text->setText(QString::fromUtf8("\u25CE ") + (country.isEmpty() ? t.farAway : t.from.arg(country)));
    column->addWidget(_text);
    // A code the cache cannot name yet shows as it is until the platform names it.
    if (code && !code->isEmpty() && !appdata::RequestPlace::knownCountryName(*code, language)) {
        QPointer<QLabel> text(_text);
        [](QPointer<QLabel> text, QString code, QString language, QString from) -> QCoro::Task<void> {
            const auto name = co_await appdata::RequestPlace::rememberedCountryName(code, language);
            if (!text || !name || name->isEmpty()) co_return;
            text->setText(QString::fromUtf8("\u25CE ") + from.arg(*name));
        }(text, *code, language, t.from);
    }
    auto *confirmButton = new kit::FlatButton(t.itsMe, std::move(confirm), kit::FlatButton::tinted(&kit::T::danger));
    confirmButton->setObjectName(QStringLiteral("far-request-confirm"));
    _confirm = confirmButton;
    _confirmed = partLabel(13, 500, &kit::T::textMuted, QStringLiteral("far-request-confirmed"));
    _confirmed->setText(QString::fromUtf8("\u2713 ") + t.itsMe);
    column->addWidget(_confirm, 0, Qt::AlignRight);
    column->addWidget(_confirmed, 0, Qt::AlignRight);
    setConfirmed(false);
}

void FarRequestWarning::setConfirmed(bool confirmed)
{
    _confirm->setVisible(!confirmed);
    _confirmed->setVisible(confirmed);
}

void FarRequestWarning::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = kit::T::danger();
    fill.setAlphaF(0.12);
    QColor border = kit::T::danger();
    border.setAlphaF(0.45);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(path, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
}

void SheetSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 14, 14);
    painter.fillPath(path, kit::T::sheet());
}

} // namespace enrolment
