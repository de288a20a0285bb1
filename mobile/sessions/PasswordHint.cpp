#include "mobile/sessions/PasswordHint.h"

#include "app/kit/Motion.h"
#include "app/sessions/service/PasswordAnswer.h"
#include "app/sessions/service/PromptTexts.h"
#include "data/vault/Host.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/TextAlert.h"
#include "mobile/kit/TextBlock.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <chrono>

#include <qcoro/qcorosignal.h>

namespace mobile {

namespace {

// Material Icons: the padlock on every chip, the filled exclamation mark of the refused warning.
constexpr char32_t padlockIcon = 0xe897;
constexpr char32_t refusedGlyph = 0xe000;

constexpr std::chrono::milliseconds arrival{240};
// The new content starts this share of its height below its place.
constexpr double arrivalDrop = 0.3;

// The boxed warning above the update chip: a 14 px mark in the danger colour and the text, in a
// box of radius 10 with a hairline border. Without the page's colours the kit's follow the
// brightness at paint time.
class RefusedNotice final : public QWidget {
public:
    RefusedNotice(const QString &text, std::optional<PasswordHint::Colours> colours, QWidget *parent = nullptr)
        : QWidget(parent), _colours(std::move(colours))
    {
        setObjectName(QStringLiteral("pw-hint-refused"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 7, 10, 7);
        row->setSpacing(6);
        auto *mark = new QWidget(this);
        mark->setFixedSize(14, 14);
        mark->installEventFilter(this);
        _mark = mark;
        row->addWidget(mark, 0, Qt::AlignTop);
        const RoleColor textColour = _colours ? RoleColor{_colours->text, _colours->text} : Ws::label;
        _text = new TextBlock(text, Ws::footnote, textColour, 3);
        row->addWidget(_text, 1);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _mark && event->type() == QEvent::Paint) {
            QPainter painter(_mark);
            const QColor danger = _colours ? _colours->danger : Ws::danger.resolve(this);
            phoneicon::paint(painter, refusedGlyph, QRectF(0, 0, 14, 14), 14, danger);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(_colours ? _colours->hairline : Ws::separator.resolve(this), 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 10, 10);
    }

private:
    std::optional<PasswordHint::Colours> _colours;
    QWidget *_mark;
    TextBlock *_text;
};

} // namespace

PasswordHint::PasswordHint(vault::AppData &data, std::function<std::shared_ptr<vault::Host>()> host,
                           std::function<QString()> language, QWidget *parent)
    : QWidget(parent), _data(data), _watch(data, std::move(host)), _language(std::move(language))
{
    setObjectName(QStringLiteral("pw-hint"));
    ask = [this](QWidget *context, QString title, QString note, bool canSave) {
        return askPhonePassword(context, std::move(title), std::move(note), canSave, this->language());
    };
    _arrive = new QVariantAnimation(this);
    _arrive->setStartValue(0.0);
    _arrive->setEndValue(1.0);
    _arrive->setEasingCurve(kit::Motion::easing());
    connect(_arrive, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        _below = arrivalDrop * (1.0 - t);
        if (_fade) _fade->setOpacity(t);
        place();
    });
    // Arrived, the content is drawn as it is again.
    connect(_arrive, &QVariantAnimation::finished, this, [this] {
        if (_content && _fade) _content->setGraphicsEffect(nullptr);
        _fade = nullptr;
    });
    connect(&_watch, &app::PasswordPromptWatch::shownChanged, this, &PasswordHint::rebuild, Qt::QueuedConnection);
    connect(&_watch, &app::PasswordPromptWatch::passwordTyped, this, [] { Haptic::light(); });
    rebuild();
}

QString PasswordHint::language() const { return _language ? _language() : QStringLiteral("en"); }

void PasswordHint::setColours(const Colours &colours)
{
    if (_colours == colours) return;
    _colours = colours;
    rebuild();
}

void PasswordHint::rebuild()
{
    // The old content leaves at once.
    _arrive->stop();
    delete _content;
    _content = nullptr;
    _fade = nullptr;
    const app::PasswordHint state = app::passwordHint(_watch);
    _content = new QWidget(this);
    if (state == app::PasswordHint::none) {
        _content->setObjectName(QStringLiteral("pw-hint-none"));
        _below = 0;
        hide();
        return;
    }
    const bool refused = state == app::PasswordHint::refused;
    _content->setObjectName(refused ? QStringLiteral("pw-hint-true") : QStringLiteral("pw-hint-false"));
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    PhoneButton::Options o;
    o.kind = PhoneButtonKind::tinted;
    o.height = 36;
    o.expand = false;
    o.icon = kit::AnyIcon::Source(padlockIcon);
    const QString language = this->language();
    const app::PromptTexts t(language);
    QString label;
    std::function<void()> action = [this] { askAndType(); };
    switch (state) {
    case app::PasswordHint::refused:
        column->addWidget(new RefusedNotice(t.t(QStringLiteral("refused")), _colours, _content));
        label = t.t(QStringLiteral("update"));
        o.key = QStringLiteral("pw-hint-update");
        break;
    case app::PasswordHint::saved:
        label = t.t(QStringLiteral("saved"), {{QStringLiteral("host"), _watch.host()->title(language)}});
        o.key = QStringLiteral("pw-hint-saved");
        action = [this] { _watch.typeSaved(); };
        break;
    default:
        label = t.t(QStringLiteral("ask"));
        o.key = QStringLiteral("pw-hint-ask");
        break;
    }
    auto *chip = new PhoneButton(label, std::move(action), o, _content);
    chip->setObjectName(o.key);
    column->addWidget(chip, 0, Qt::AlignHCenter);
    _fade = new QGraphicsOpacityEffect(_content);
    _content->setGraphicsEffect(_fade);
    _content->show();
    show();
    raise();
    updateGeometry();
    if (kit::Motion::reduced()) {
        _below = 0;
        _content->setGraphicsEffect(nullptr);
        _fade = nullptr;
        place();
        return;
    }
    _below = arrivalDrop;
    _fade->setOpacity(0.0);
    place();
    _arrive->setDuration(int(arrival.count()));
    _arrive->start();
}

bool PasswordHint::arriving() const { return _arrive->state() == QAbstractAnimation::Running; }

QSize PasswordHint::sizeHint() const
{
    if (!_content || !_content->layout()) return QSize(0, 0);
    const int w = width() > 0 ? width() : _content->sizeHint().width();
    return QSize(_content->sizeHint().width(), contentHeight(w) + 12);
}

int PasswordHint::contentHeight(int width) const
{
    if (!_content) return 0;
    return _content->hasHeightForWidth() ? _content->heightForWidth(width) : _content->sizeHint().height();
}

void PasswordHint::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// Across the hint's width, aligned to its bottom, lowered by what is left of the arrival.
void PasswordHint::place()
{
    if (!_content) return;
    const int h = contentHeight(width());
    const int y = height() - 6 - h + int(_below * h);
    _content->setGeometry(0, y, width(), h);
}

QCoro::Task<void> PasswordHint::askAndType()
{
    const auto key = _watch.promptKey();
    if (app::passwordHint(_watch) == app::PasswordHint::none || !key || _asking || !ask) co_return;
    const bool save = app::passwordCanSave(_data, _watch);
    const QString language = this->language();
    const QString title = app::passwordAskTitle(_watch, language);
    const QString note = app::passwordAskNote(_watch, save, language);
    QPointer<PasswordHint> self(this);
    _asking = true;
    const Answer answer = co_await ask(this, title, note, save);
    if (!self) co_return;
    _asking = false;
    if (!answer || answer->first.isEmpty()) co_return;
    if (!app::typeAskedPassword(_data, _watch, key, answer->first, answer->second && save)) {
        ToastRequest toast;
        toast.text = app::PromptTexts(language).t(QStringLiteral("gone"));
        PhoneToast::show(this, std::move(toast));
        co_return;
    }
    rebuild();
}

QCoro::Task<PasswordHint::Answer> askPhonePassword(QWidget *context, QString title, QString note, bool canSave,
                                                   QString language)
{
    QPointer<QWidget> view(context);
    const app::PromptTexts t(language);
    auto *alert = new TextAlert(title, t.t(QStringLiteral("hint")), {}, t.t(QStringLiteral("enter")),
                                [empty = t.t(QStringLiteral("empty"))](const QString &text) -> std::optional<QString> {
                                    if (text.isEmpty()) return empty;
                                    return std::nullopt;
                                });
    alert->field()->setEchoMode(QLineEdit::Password);
    auto *overlay = PhoneOverlay::open(context, alert, PhoneOverlay::Placement::centre);
    overlay->setEnterAction([alert] { alert->submit(); });
    alert->field()->setFocus(Qt::OtherFocusReason);
    QPointer<PhoneOverlay> guard(overlay);
    QVariant value;
    if (guard && !guard->isFinished()) value = co_await qCoro(overlay, &PhoneOverlay::finished);
    if (!value.isValid() || !view) co_return std::nullopt;
    QString password = value.toString();
    bool keep = false;
    if (canSave) {
        auto *box = new AlertBox(
            t.t(QStringLiteral("saveAsk")), note,
            {AlertAction::closingWith(t.t(QStringLiteral("typeOnly")), false, QStringLiteral("pw-type-only")),
             AlertAction::closingWith(t.t(QStringLiteral("save")), true, QStringLiteral("pw-save"), true)});
        const QVariant chosen = co_await PhoneDialogs::openAlert(view, box);
        // Cancelling the second question still types the password, unsaved.
        keep = chosen.isValid() && chosen.toBool();
    }
    co_return std::pair(password, keep);
}

} // namespace mobile
