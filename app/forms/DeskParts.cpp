#include "app/forms/DeskParts.h"

#include "app/forms/ServerEdit.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/FocusedTextField.h"
#include "app/kit/HoverBox.h"
#include "app/kit/T.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/TerminalLook.h"
#include "data/DevicePrefs.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace forms {

namespace {

constexpr char32_t kServerGlyph = 0xe875;

} // namespace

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
