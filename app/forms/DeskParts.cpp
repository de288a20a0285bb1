#include "app/forms/DeskParts.h"

#include "app/forms/DeskTexts.h"
#include "app/forms/ServerEdit.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/FocusedTextField.h"
#include "app/kit/HoverBox.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/TerminalLook.h"
#include "data/DevicePrefs.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

namespace forms {

namespace {

constexpr char32_t kChevron = 0xe5cf; // Material "expand_more"
constexpr char32_t kServerGlyph = 0xe875;
constexpr int kLeft = 14, kRight = 12, kVertical = 11;

QFont titleFont() { return kit::T::font(13, 600); }
QFont summaryFont() { return kit::T::font(12); }
QFont badgeFont() { return kit::T::font(11.5, 600); }

} // namespace

// --- the more bar ---

QString FormMoreBar::formMoreSummary(const QString &language, const QStringList &changed,
                                     const std::optional<QString> &summary)
{
    if (!changed.isEmpty()) return changed.join(QStringLiteral(", "));
    if (summary) return *summary;
    return DeskTexts(language).t("moreSummary");
}

FormMoreBar::FormMoreBar(const QString &language, bool open, QStringList changed, std::function<void()> onTap,
                         std::optional<QString> summary, QWidget *parent)
    : QWidget(parent), _language(language), _open(open), _changed(std::move(changed)), _onTap(std::move(onTap)),
      _summary(std::move(summary)), _turn(open ? 0.5 : 0.0), _motion(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _turn = value.toDouble();
        update();
    });
}

void FormMoreBar::setState(bool open, QStringList changed)
{
    if (open == _open && changed == _changed) return;
    if (open != _open && _motion->state() != QAbstractAnimation::Running) _turn = open ? 0.5 : 0.0;
    _open = open;
    _changed = std::move(changed);
    updateGeometry();
    update();
}

QString FormMoreBar::title() const { return DeskTexts(_language).t(_open ? "showLess" : "showMore"); }

QString FormMoreBar::summaryText() const { return _open ? QString() : formMoreSummary(_language, _changed, _summary); }

QString FormMoreBar::badgeText() const
{
    if (_open || _changed.isEmpty()) return {};
    return DeskTexts(_language).count("settingsChanged", _changed.size());
}

int FormMoreBar::heightForWidth(int width) const
{
    const int title = QFontMetrics(titleFont()).height();
    if (_open) return kVertical * 2 + std::max(title, 18);
    const QFontMetrics metrics(summaryFont());
    const int badge = badgeText().isEmpty() ? 0 : QFontMetrics(badgeFont()).horizontalAdvance(badgeText()) + 14 + 8;
    const int textWidth = std::max(40, width - kLeft - kRight);
    const QRect box = metrics.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap,
                                           QString(badge / std::max(1, metrics.averageCharWidth()), QLatin1Char(' ')) +
                                               summaryText());
    return kVertical * 2 + std::max(title, 18) + 4 + int(box.height() * 1.1);
}

QSize FormMoreBar::sizeHint() const { return {320, heightForWidth(width() > 0 ? width() : 320)}; }

void FormMoreBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(kit::T::line(), 1));
    p.setBrush(_hover ? kit::mix(kit::T::sheet(), kit::T::hover(), 0.6) : kit::T::sheet());
    p.drawRoundedRect(card, 10, 10);
    const int titleHeight = std::max(QFontMetrics(titleFont()).height(), 18);
    const QRect titleRow(kLeft, kVertical, width() - kLeft - kRight, titleHeight);
    p.setFont(titleFont());
    p.setPen(kit::T::text());
    p.drawText(titleRow.adjusted(0, 0, -24, 0), Qt::AlignLeft | Qt::AlignVCenter, title());
    // The chevron turns half a turn while open.
    p.save();
    const QRectF chevron(titleRow.right() - 18, titleRow.center().y() - 9 + 1, 18, 18);
    p.translate(chevron.center());
    p.rotate(_turn * 360.0);
    p.translate(-chevron.center());
    kit::AnyIcon::paint(p, kChevron, chevron, kit::T::textMuted());
    p.restore();
    if (_open) return;
    int x = kLeft;
    const int y = titleRow.bottom() + 1 + 4;
    const QFontMetrics metrics(summaryFont());
    if (const QString badge = badgeText(); !badge.isEmpty()) {
        const QFontMetrics badgeMetrics(badgeFont());
        const QRectF pill(x, y + (metrics.height() - badgeMetrics.height() - 3) / 2.0,
                          badgeMetrics.horizontalAdvance(badge) + 14, badgeMetrics.height() + 3);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::withAlpha(kit::T::amber(), 0.14));
        p.drawRoundedRect(pill, 6, 6);
        p.setFont(badgeFont());
        p.setPen(kit::T::amber());
        p.drawText(pill, Qt::AlignCenter, badge);
        x += int(pill.width()) + metrics.horizontalAdvance(QStringLiteral("  "));
    }
    p.setFont(summaryFont());
    p.setPen(kit::T::textMuted());
    const QString text = metrics.elidedText(summaryText(), Qt::ElideRight, width() - x - kRight);
    p.drawText(QRect(x, y, width() - x - kRight, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void FormMoreBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    const double target = _open ? 0.0 : 0.5;
    const auto duration = kit::Motion::of(std::chrono::milliseconds(240));
    if (duration.count() > 0) {
        _motion->stop();
        _motion->setStartValue(_turn);
        _motion->setEndValue(target);
        _motion->setDuration(int(duration.count()));
        _motion->setEasingCurve(kit::Motion::easing());
        _motion->start();
    }
    if (auto tap = _onTap) tap();
}

void FormMoreBar::enterEvent(QEnterEvent *)
{
    _hover = true;
    update();
}

void FormMoreBar::leaveEvent(QEvent *)
{
    _hover = false;
    update();
}

// --- the footer button ---

FooterButton::FooterButton(const QString &label, kit::AnyIcon::Source icon, std::function<void()> onPressed,
                           kit::ColourRole color, bool secondary, QWidget *parent)
    : QWidget(parent), _label(label), _icon(icon)
{
    kit::FlatButton::Options options;
    options.icon = icon;
    options.height = 30;
    options.colour = std::move(color);
    options.tone = secondary ? kit::ButtonTone::secondary : kit::ButtonTone::ghost;
    _button = new kit::FlatButton(label, std::move(onPressed), options, this);
    _button->setToolTip(label);
    _labelledWidth = _button->sizeHint().width() + 8;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 8, 0);
    row->addWidget(_button);
    setToolTip(label);
    // The footer shares its width among its buttons; each decides from what it gets.
    setMinimumWidth(30 + 8);
}

QSize FooterButton::sizeHint() const { return {std::max(120, _labelledWidth), _button->sizeHint().height()}; }

void FooterButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The label only whole: a button too narrow for it shows its icon, the label in its tooltip.
    const bool wide = width() >= std::max(120, _labelledWidth);
    if (wide == _showsLabel) return;
    _showsLabel = wide;
    _button->setLabel(wide ? _label : QString(), _icon);
}

// --- the system mark ---

SystemMark::SystemMark(std::optional<kit::AnyIcon::Source> logo, const QString &tooltip, Choices choices,
                       std::optional<QString> value, std::function<void(std::optional<QString>)> onChanged,
                       QWidget *parent)
    : QWidget(parent), _logo(std::move(logo)), _choices(std::move(choices)), _value(std::move(value)),
      _onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("host-system-mark"));
    setToolTip(tooltip);
    setFixedSize(32, 28);
    setCursor(Qt::PointingHandCursor);
}

void SystemMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect().center().x() - 7.5, rect().center().y() - 7.5, 15, 15);
    kit::AnyIcon::paint(p, _logo.value_or(kit::AnyIcon::Source(kServerGlyph)), box, kit::T::textMuted());
}

QMenu *SystemMark::open()
{
    QMenu *menu = kit::makeMenu(this);
    menu->setObjectName(QStringLiteral("system-menu"));
    const auto onChanged = _onChanged;
    for (const auto &[id, label] : _choices) {
        QAction *action = kit::addMenuItem(menu, id.value_or(QString()), label);
        action->setCheckable(true);
        action->setChecked(id == _value);
        QObject::connect(action, &QAction::triggered, menu, [onChanged, id] {
            if (onChanged) onChanged(id && !id->isEmpty() ? id : std::nullopt);
        });
    }
    menu->popup(mapToGlobal(QPoint(0, height())));
    return menu;
}

void SystemMark::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
}

// --- the auto-saver wiring ---

vault::AutoSaver *serverAutoSaver(ServerEdit &edit, app::Uses<app::OpenVault, app::TerminalLook> services,
                                  QObject *owner, std::function<bool()> isDisposed, std::function<void()> refresh)
{
    if (!appdata::DevicePrefs::shared().autoSave || edit.isNew()) return nullptr;
    if (edit.saver()) return edit.saver();
    const app::Guarded<app::OpenVault> alive(services.get<app::OpenVault>());
    app::TerminalLook *look = &services.get<app::TerminalLook>();
    QPointer<QObject> mounted(owner);
    auto whenShown = [mounted, isDisposed, refresh] {
        if (mounted && !isDisposed() && refresh) refresh();
    };
    auto save = [alive, look, &edit, whenShown]() -> bool {
        if (!alive) return false;
        const bool saved = edit.save(alive->data());
        if (saved) look->setTheme(look->theme());
        whenShown();
        return saved;
    };
    vault::AutoSaver *saver = edit.attachSaver(std::move(save), &kit::focusedTextField, owner);
    kit::watchFocus(saver);
    return saver;
}

void dropServerAutoSaver(ServerEdit &edit) { edit.dropSaver(); }

QVariant optionalValue(const std::optional<QString> &value) { return value ? QVariant(*value) : QVariant(); }

std::optional<QString> fromVariant(const QVariant &value)
{
    return value.isValid() && !value.toString().isEmpty() ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace forms
