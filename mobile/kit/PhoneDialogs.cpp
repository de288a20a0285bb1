#include "mobile/kit/PhoneDialogs.h"

#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/kit/PhoneTexts.h"
#include "mobile/kit/RolePalette.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace mobile {

namespace {

// A small monospaced box for a command or a path: at most 150 high, scrolling when longer.
class CodeBox final : public QScrollArea {
public:
    static constexpr int kMaxHeight = 150;

    explicit CodeBox(const QString &text)
    {
        setObjectName(QStringLiteral("alert-code"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setMaximumHeight(kMaxHeight);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        viewport()->setAutoFillBackground(false);
        _label = new QLabel(text);
        _label->setObjectName(QStringLiteral("alert-code-text"));
        _label->setTextFormat(Qt::PlainText);
        _label->setWordWrap(true);
        _label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        _label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        _label->setContentsMargins(10, 8, 10, 8);
        QFont mono(QStringLiteral("Source Code Pro"));
        mono.setStyleHint(QFont::Monospace);
        mono.setPixelSize(13); // 12.5, rounded to whole pixels as the kit's fonts are
        _label->setFont(mono);
        _label->setAutoFillBackground(false);
        setWidget(_label);
        followRoles(_label, {{QPalette::WindowText, Ws::label}});
    }

    // As tall as the wrapped text, up to the cap.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return std::min(kMaxHeight, _label->heightForWidth(width)); }
    QSize sizeHint() const override
    {
        const int width = this->width() > 0 ? this->width() : 264;
        return {width, heightForWidth(width)};
    }
    // The scroll area's own minimum (room for its scroll bars) would make it taller than its text.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(viewport());
        Ws::paintSurface(p, QRectF(viewport()->rect()), Ws::surface(Ws::fill.resolve(this), 6));
        QScrollArea::paintEvent(event);
    }

private:
    QLabel *_label;
};

QCoro::Task<QVariant> await(PhoneOverlay *overlay)
{
    QPointer<PhoneOverlay> guard(overlay);
    if (!guard || guard->isFinished()) co_return QVariant();
    const QVariant value = co_await qCoro(overlay, &PhoneOverlay::finished);
    co_return value;
}

} // namespace

QCoro::Task<QVariant> PhoneDialogs::openAlert(QWidget *context, AlertBox *alert, bool dismissible, bool guard)
{
    auto *overlay = PhoneOverlay::open(context, alert, PhoneOverlay::Placement::centre, dismissible, guard);
    if (!overlay) co_return QVariant();
    overlay->setEnterAction([alert] { alert->runEnter(); });
    co_return co_await await(overlay);
}

QCoro::Task<QVariant> PhoneDialogs::chooseAction(QWidget *context, std::vector<SheetAction> actions,
                                                 const QString &title, const QString &message)
{
    auto *sheet = new ActionSheet(std::move(actions), title, message);
    const auto overlay = PhoneOverlay::open(context, sheet, PhoneOverlay::Placement::bottom, true, true);
    co_return co_await await(overlay);
}

QCoro::Task<bool> PhoneDialogs::confirmRemove(QWidget *context, const QString &title, const QString &message)
{
    Haptic::warning();
    const PhoneTexts &texts = PhoneTexts::of(context);
    auto *alert = new AlertBox(title, message,
                               {AlertAction::closingWith(texts.cancel, false),
                                AlertAction{texts.remove,
                                            [](AlertBox &box) {
                                                Haptic::medium();
                                                box.close(true);
                                            },
                                            QStringLiteral("confirm-remove"), true, true}});
    const QVariant answer = co_await openAlert(context, alert);
    co_return answer.isValid() && answer.toBool();
}

QCoro::Task<bool> PhoneDialogs::askBeforeInput(QWidget *context, const QString &title, const QString &input,
                                               const QStringList &warnings, const QString &confirmLabel)
{
    Haptic::warning();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new CodeBox(input));
    for (const QString &line : warnings) {
        auto *warning = new TextBlock(line, Ws::footnote, Ws::danger, 200);
        warning->setObjectName(QStringLiteral("alert-warning"));
        column->addWidget(warning);
    }
    const PhoneTexts &texts = PhoneTexts::of(context);
    auto *alert = new AlertBox(
        title, content,
        {AlertAction::closingWith(texts.cancel, false, QStringLiteral("guard-cancel"), true),
         AlertAction::closingWith(confirmLabel, true, QStringLiteral("guard-accept"), false, true)});
    // Unguarded: a confirmation before input always shows.
    const QVariant answer = co_await openAlert(context, alert, false, false);
    co_return answer.isValid() && answer.toBool();
}

QCoro::Task<void> PhoneDialogs::showMessage(QWidget *context, const QString &title, const QString &text,
                                            std::optional<HapticKind> feel)
{
    if (feel) Haptic::play(*feel);
    auto *alert = new AlertBox(title, text, {AlertAction::closingWith(PhoneTexts::of(context).close, true, {}, true)});
    co_await openAlert(context, alert);
}

QCoro::Task<std::optional<QString>> PhoneDialogs::askText(QWidget *context, const QString &title,
                                                          const QString &placeholder, const QString &initial,
                                                          const QString &accept, TextAlert::Validate validate)
{
    auto *alert = new TextAlert(title, placeholder, initial, accept, std::move(validate));
    // A stray tap beside the field must not throw the typed text away.
    auto *overlay = PhoneOverlay::open(context, alert, PhoneOverlay::Placement::centre, false, true);
    if (!overlay) co_return std::nullopt;
    overlay->setEnterAction([alert] { alert->submit(); });
    alert->field()->setFocus(Qt::OtherFocusReason);
    const QVariant value = co_await await(overlay);
    if (!value.isValid()) co_return std::nullopt;
    co_return value.toString();
}

} // namespace mobile
