#include "app/diagnostics/QuickSurveyCard.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/T.h"
#include "data/diagnostics/Consent.h"
#include "data/diagnostics/QuickSurvey.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace diagnostics {

namespace {

// A face for a score from 1 (very dissatisfied) to 5 (very satisfied), or the close cross; hot
// while the pointer is over it or pressed.
class FaceButton final : public QWidget {
public:
    FaceButton(int score, int size, std::function<QColor()> hot, std::function<void()> action, QWidget *parent)
        : QWidget(parent), _score(score), _hot(std::move(hot)), _action(std::move(action))
    {
        setFixedSize(size, size);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = _isHot || hasFocus() ? _hot() : kit::T::textMuted();
        const qreal s = width();
        QPen pen(colour, std::max(1.6, s / 16.0), Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        if (_score == 0) {
            const qreal m = s * 0.3;
            p.drawLine(QPointF(m, m), QPointF(s - m, s - m));
            p.drawLine(QPointF(s - m, m), QPointF(m, s - m));
            return;
        }
        const QRectF face(s * 0.08, s * 0.08, s * 0.84, s * 0.84);
        p.drawEllipse(face);
        p.setBrush(colour);
        const qreal eye = s * 0.055;
        p.drawEllipse(QPointF(s * 0.37, s * 0.4), eye, eye);
        p.drawEllipse(QPointF(s * 0.63, s * 0.4), eye, eye);
        p.setBrush(Qt::NoBrush);
        // The mouth bends from a frown (1) through a line (3) to a wide smile (5).
        const qreal bend = (_score - 3) * s * 0.09;
        const qreal y = s * 0.64 - bend * 0.3;
        QPainterPath mouth(QPointF(s * 0.33, y));
        mouth.quadTo(QPointF(s * 0.5, y + bend), QPointF(s * 0.67, y));
        p.drawPath(mouth);
    }
    void enterEvent(QEnterEvent *) override { setHot(true); }
    void leaveEvent(QEvent *) override { setHot(false); }
    void mousePressEvent(QMouseEvent *) override { setHot(true); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        setHot(false);
        if (rect().contains(event->position().toPoint()) && _action) _action();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && _action) _action();
        else QWidget::keyPressEvent(event);
    }

private:
    void setHot(bool hot)
    {
        _isHot = hot;
        update();
    }

    int _score;
    std::function<QColor()> _hot;
    std::function<void()> _action;
    bool _isHot = false;
};

} // namespace

QuickSurveyCard::QuickSurveyCard(product::QuickSurvey &survey, bool compact, const QString &language, QWidget *parent)
    : QWidget(parent), _survey(survey), _compact(compact), _language(language)
{
    setObjectName(QStringLiteral("quick-survey"));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(compact ? 22 : 16);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 80));
    setGraphicsEffect(shadow);
    if (!compact) setFixedWidth(320);
    build();
}

void QuickSurveyCard::build()
{
    const product::ConsentTexts t(_language);
    const product::SurveyStep step = _survey.step().value_or(product::SurveyStep::ask);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 10, 14);
    layout->setSpacing(10);
    auto *head = new QHBoxLayout;
    auto *title = new QLabel(step == product::SurveyStep::ask          ? t.text("surveyAsk")
                                 : step == product::SurveyStep::review ? t.text("surveyThanks")
                                                                       : t.text("surveyImprove"),
                             this);
    title->setObjectName(QStringLiteral("quick-title"));
    QFont font = title->font();
    font.setPixelSize(_compact ? 16 : 14);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    title->setWordWrap(true);
    _title = title;
    colourTitle();
    const QPointer<product::QuickSurvey> survey(&_survey);
    auto *close = new FaceButton(
        0, 24, [] { return kit::T::text(); },
        [survey] {
            if (survey) survey->close();
        },
        this);
    close->setObjectName(QStringLiteral("quick-close"));
    close->setAccessibleName(t.text("close"));
    head->addWidget(title, 1);
    head->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(head);
    if (step == product::SurveyStep::ask) {
        auto *faces = new QHBoxLayout;
        faces->setContentsMargins(0, 0, 6, 0);
        for (int score = 1; score <= 5; ++score) {
            auto *face = new FaceButton(
                score, _compact ? 34 : 30, [] { return kit::T::amber(); },
                [survey, score] {
                    if (survey) survey->rate(score);
                },
                this);
            face->setObjectName(QStringLiteral("quick-face-%1").arg(score));
            face->setAccessibleName(t.outOf5(score));
            faces->addWidget(face);
            if (score < 5) faces->addStretch(1);
        }
        layout->addLayout(faces);
        return;
    }
    kit::Field::Options options;
    options.hint = t.text(step == product::SurveyStep::review ? "surveyReviewHint" : "surveyImproveHint");
    options.maxLines = 4;
    auto *field = new kit::Field(options, this);
    field->setObjectName(QStringLiteral("quick-text"));
    layout->addWidget(field);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 6, 0);
    row->addStretch(1);
    QPointer<kit::Field> text(field);
    auto *send = new kit::FlatButton(t.text("send"), nullptr, kit::FlatButton::tinted(&kit::T::amber), this);
    send->setObjectName(QStringLiteral("quick-send"));
    const auto refresh = [send, text, survey] {
        const bool typed = text && !text->text().trimmed().isEmpty();
        send->setOnPressed(typed ? kit::ButtonFrame::Action([survey, text] {
            if (text && survey) survey->sendText(text->text());
        })
                                 : kit::ButtonFrame::Action());
    };
    refresh();
    connect(field, &kit::Field::changed, send, refresh);
    row->addWidget(send);
    layout->addLayout(row);
}

void QuickSurveyCard::colourTitle()
{
    QPalette palette = _title->palette();
    palette.setColor(QPalette::WindowText, kit::T::text());
    _title->setPalette(palette);
}

void QuickSurveyCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && _title) colourTitle();
}

void QuickSurveyCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(_compact ? Qt::NoPen : QPen(kit::T::line()));
    p.setBrush(kit::T::sheet());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _compact ? 16 : 12, _compact ? 16 : 12);
}

bool quietMoment(const QWidget *shell, qint64 lastTypedMs)
{
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
    if (!shell || !shell->isVisible() || !shell->isActiveWindow()) return false;
    return QDateTime::currentMSecsSinceEpoch() - lastTypedMs >= 5000;
}

QuickSurveyHost::QuickSurveyHost(product::QuickSurvey &survey, QWidget *over, bool compact, int bottom,
                                 QString language)
    : QObject(over), _survey(&survey), _over(over), _compact(compact), _bottom(bottom), _language(std::move(language))
{
    over->installEventFilter(this);
    connect(&survey, &product::QuickSurvey::changed, this,
            [this] { QTimer::singleShot(0, this, &QuickSurveyHost::rebuild); });
    QTimer::singleShot(0, this, &QuickSurveyHost::rebuild);
}

void QuickSurveyHost::rebuild()
{
    if (!_over) return;
    if (!_survey) {
        delete _card;
        return;
    }
    const int step = _survey->step() ? int(*_survey->step()) : -1;
    const bool shown = _survey->onScreen();
    if (!shown || step != _cardStep) {
        delete _card;
        _cardStep = -1;
    }
    if (shown && !_card) {
        _card = new QuickSurveyCard(*_survey, _compact, _language, _over);
        _cardStep = step;
        place();
        _card->show();
        _card->raise();
    }
    // With nothing on screen, the survey looks for its moment once this pass is drawn.
    if (!_survey->step())
        QTimer::singleShot(0, this, [this] {
            if (_survey) _survey->consider();
        });
}

void QuickSurveyHost::place()
{
    if (!_card || !_over) return;
    const int width = _compact ? _over->width() - 24 : _card->width();
    const int height = _card->heightForWidth(width) > 0 ? _card->heightForWidth(width) : _card->sizeHint().height();
    const int x = _compact ? 12 : _over->width() - 16 - width;
    _card->setGeometry(x, _over->height() - _bottom - height, width, height);
}

bool QuickSurveyHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _over && event->type() == QEvent::Resize) place();
    return QObject::eventFilter(watched, event);
}

} // namespace diagnostics
