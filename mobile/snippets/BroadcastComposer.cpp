#include "mobile/snippets/BroadcastComposer.h"

#include "app/kit/IconFont.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/Tabs.h"
#include "app/snippets/service/SendToAll.h"
#include "mobile/kit/Haptic.h"
#include "mobile/snippets/PhoneSnippetTexts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace mobile::snippets {

namespace {

constexpr char32_t kSpeakerIcon = 0xe050; // volume_up

QString colour(const QColor &c) { return c.name(QColor::HexArgb); }

} // namespace

BroadcastComposer::BroadcastComposer(Services services, DockColors colors, std::function<void()> done,
                                     const QString &language, QWidget *parent)
    : QWidget(parent), _services(services), _tabs(services.get<app::SessionTabs>()), _colors(colors),
      _done(std::move(done)), _language(language)
{
    setObjectName(QStringLiteral("broadcast-composer"));
    setFixedHeight(composerHeight);
    const PhoneSnippetTexts t(language);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 0, 12, 12);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(44);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    _icon = new QLabel(kit::iconText(kSpeakerIcon), header);
    _icon->setFont(kit::iconFont(16));
    headerRow->addWidget(_icon);
    _title = new QLabel(header);
    _title->setObjectName(QStringLiteral("overview-writing-title"));
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(kit::T::font(15, 600));
    headerRow->addWidget(_title, 1);
    auto *doneButton = new QPushButton(t.t("composerDone"), header);
    doneButton->setObjectName(QStringLiteral("overview-writing-done"));
    doneButton->setFlat(true);
    doneButton->setFont(kit::T::font(16, 600));
    doneButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                                  .arg(colour(_colors.accent)));
    connect(doneButton, &QPushButton::clicked, this, [this] {
        Haptic::light();
        if (_done) _done();
    });
    headerRow->addWidget(doneButton);
    column->addWidget(header);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    _field = new QLineEdit(this);
    _field->setObjectName(QStringLiteral("broadcast-field"));
    _field->setPlaceholderText(t.t("composerPlaceholder"));
    _field->setFont(kit::T::monoFont(15));
    _field->setMinimumHeight(44);
    _field->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhPreferLatin);
    _field->installEventFilter(this);
    row->addWidget(_field, 1);
    auto *sendButton = new QPushButton(t.t("composerSend"), this);
    sendButton->setObjectName(QStringLiteral("broadcast-send-all"));
    sendButton->setAccessibleName(t.t("composerSend"));
    sendButton->setFixedHeight(44);
    sendButton->setFont(kit::T::font(15, 600));
    connect(sendButton, &QPushButton::clicked, this, [this] { send(); });
    _send = sendButton;
    row->addWidget(sendButton);
    column->addLayout(row);

    // Return sends; the keyboard stays up.
    connect(_field, &QLineEdit::returnPressed, this, [this] { send(); });
    connect(_field, &QLineEdit::textChanged, this, &BroadcastComposer::follow);
    app::SessionTabs &tabs = services;
    connect(&tabs.tabsNotifier(), &app::Notifier::changed, this, &BroadcastComposer::follow);
    follow();
}

std::vector<app::TerminalPane *> BroadcastComposer::hearing() const
{
    if (!_tabs) return {};
    app::TabLayouts &layouts = _services;
    if (!layouts.togetherScope().on) return {};
    return layouts.panesHearing(layouts.togetherScope());
}

void BroadcastComposer::follow()
{
    const std::vector<app::TerminalPane *> panes = hearing();
    app::TabLayouts &layouts = _services;
    _production = std::any_of(panes.begin(), panes.end(),
                              [&layouts](app::TerminalPane *pane) { return layouts.isProductionPane(*pane); });
    const PhoneSnippetTexts t(_language);
    const int n = int(panes.size());
    _title->setText(t.t(n == 1 ? "composerTitleOne" : "composerTitle", {{QStringLiteral("n"), QString::number(n)}}));
    const QColor tint = _production ? _colors.danger : _colors.accent;
    _icon->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour(tint)));
    _title->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(colour(_production ? _colors.danger : _colors.text)));
    const bool focused = _field->hasFocus();
    _field->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %2; border: %3px solid %4;"
                                         " border-radius: 10px; padding: 0 10px; selection-background-color: %5; }")
                              .arg(colour(_colors.text), colour(_colors.key),
                                   focused ? QStringLiteral("1.5") : QStringLiteral("0.5"),
                                   colour(focused ? tint : _colors.hairline), colour(tint)));
    QPalette palette = _field->palette();
    palette.setColor(QPalette::PlaceholderText, _colors.muted);
    palette.setColor(QPalette::Text, _colors.text);
    _field->setPalette(palette);
    const bool enabled = !_field->text().trimmed().isEmpty();
    _send->setEnabled(enabled);
    _send->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 10px;"
                       " padding: 0 16px; }")
            .arg(colour(enabled ? (_colors.dark ? QColor(0x24, 0x1a, 0x0c) : QColor(Qt::white)) : _colors.muted),
                 colour(enabled ? tint : _colors.hairline)));
    update();
}

QCoro::Task<void> BroadcastComposer::send()
{
    if (_field->text().trimmed().isEmpty() || _sending) co_return;
    QPointer<BroadcastComposer> self(this);
    _sending = true;
    const QString line = _field->text();
    const QPointer<QObject> caller(this);
    auto sending = ::snippets::sendCommandToAll(caller, _services, hearing(), line);
    const bool sent = co_await sending;
    if (!self) co_return;
    self->_sending = false;
    if (!sent) co_return;
    self->_field->setFocus(Qt::OtherFocusReason);
    Haptic::success();
    self->_field->clear();
    self->follow();
}

bool BroadcastComposer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) follow();
    return QWidget::eventFilter(watched, event);
}

void BroadcastComposer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), _colors.background);
    painter.fillRect(QRectF(0, 0, width(), 1), _colors.hairline);
}

} // namespace mobile::snippets
