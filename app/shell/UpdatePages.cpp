#include "app/shell/UpdatePages.h"

#include "app/channels/MethodChannel.h"
#include "app/connections/tools/ToolConnection.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/SessionTabs.h"
#include "app/shell/views/SettingsPlatform.h"
#include "data/ServerText.h"
#include "data/vault/SyncService.h"
#include "l10n/gen/Texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace shell {

namespace {

constexpr char32_t kSystemUpdateSymbol = 0xe62a; // Material Icons "system_update"
constexpr char32_t kCloseSymbol = 0xe5cd;        // Material Icons "close"

QLabel *textLabel(const QString &text, double size, int weight, kit::ColourRole colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(kit::T::font(size, weight));
    kit::followTokens(label, {{QPalette::WindowText, std::move(colour)}});
    label->setWordWrap(true);
    return label;
}

} // namespace

// --- the host's updater ---------------------------------------------------------------------

MacUpdates::MacUpdates() = default;
MacUpdates::~MacUpdates() = default;

MacUpdates &MacUpdates::instance()
{
    static MacUpdates *updates = new MacUpdates; // lives as long as the process
    return *updates;
}

void MacUpdates::setReady(std::optional<QString> version)
{
    _ready = std::move(version);
    Q_EMIT changed();
}

void MacUpdates::setDismissed(std::optional<QString> version)
{
    _dismissed = std::move(version);
    Q_EMIT changed();
}

void MacUpdates::start(channels::BinaryMessenger *messenger, std::function<app::SessionTabs *()> tabs)
{
    _tabs = std::move(tabs);
    _channel = std::make_unique<channels::MethodChannel>(messenger, QStringLiteral("quorvane/updates"));
    _channel->setMethodCallHandler([this](const channels::MethodCall &call, channels::MethodResult result) {
        if (call.method == QLatin1String("busy")) {
            app::SessionTabs *open = _tabs ? _tabs() : nullptr;
            return result.success(open != nullptr && hasOpenSessions(*open));
        }
        if (call.method == QLatin1String("ready")) {
            setReady(call.arguments.isNull() ? std::nullopt : std::optional<QString>(call.arguments.toString()));
            return result.success();
        }
        result.notImplemented();
    });
    [](MacUpdates *self) -> QCoro::Task<void> {
        const auto method2 = QString::fromLatin1("automatic");
        const auto answer = co_await self->call(method2);
        if (answer && answer->typeId() == QMetaType::Bool) {
            self->_automatic = answer->toBool();
            Q_EMIT self->changed();
        }
    }(this);
    [](MacUpdates *self) -> QCoro::Task<void> {
        const auto method3 = QString::fromLatin1("waiting");
        const auto answer = co_await self->call(method3);
        // A "ready" that came first is newer than this answer.
        if (answer && !answer->isNull() && !self->_ready) self->setReady(answer->toString());
    }(this);
}

QCoro::Task<std::optional<QVariant>> MacUpdates::call(QString method, QVariant arguments)
{
    if (!_channel) co_return std::nullopt;
    try {
        co_return co_await _channel->invokeMethod(method, arguments);
    } catch (const channels::PlatformException &) {
    } catch (const channels::MissingPluginException &) { }
    co_return std::nullopt;
}

QCoro::Task<bool> MacUpdates::checkWithMacUpdater()
{
    const auto method = QString::fromLatin1("check");
    const auto answer = co_await call(method);
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

QCoro::Task<QString> MacUpdates::checkNow(QString language)
{
    const l10n::SettingsTexts t(language);
    const QString method = QStringLiteral("checkNow");
    const QVariant none;
    const auto answer = co_await call(method, none);
    if (!answer || answer->typeId() != QMetaType::QVariantMap) co_return t.checkUpdatesFailed();
    const QVariantMap outcome = answer->toMap();
    const QString error = outcome.value(QStringLiteral("error")).toString();
    const QString ready = outcome.value(QStringLiteral("ready")).toString();
    if (!ready.isEmpty()) {
        setReady(ready);
        co_return t.updateAvailable(ready);
    }
    if (!error.isEmpty()) co_return t.checkUpdatesError(appdata::shownFromServer(error));
    co_return t.upToDate();
}

QCoro::Task<void> MacUpdates::setAutomatic(bool value)
{
    _automatic = value;
    Q_EMIT changed();
    const auto method = QString::fromLatin1("setAutomatic");
    const auto answer = co_await call(method, value);
    if (answer && answer->typeId() == QMetaType::Bool) {
        _automatic = answer->toBool();
        Q_EMIT changed();
    }
}

QCoro::Task<void> MacUpdates::restartNow()
{
    const auto method = QString::fromLatin1("restartNow");
    co_await call(method);
}

bool hasOpenSessions(const app::SessionTabs &tabs)
{
    // A side connection for files or tunnels ends with an install as a tab does.
    return !tabs.allTabs().empty() || app::ToolConnection::anyOpen();
}

// --- the required update -------------------------------------------------------------------

UpdateRequiredPage::UpdateRequiredPage(UpdateInfo release, vault::SyncService *sync, app::AppLock *lock,
                                       const QString &language, QWidget *parent)
    : QWidget(parent), _release(std::move(release)), _sync(sync), _lock(lock), _language(language)
{
    setObjectName(QStringLiteral("update-required"));
    const l10n::SettingsTexts t(language);
    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto *column = new QWidget(this);
    column->setMaximumWidth(420);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(14);
    auto *icon = new kit::AnyIcon(kSystemUpdateSymbol, 44, &kit::T::text, QString(), column);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = textLabel(t.updateRequired(), 22, 600, &kit::T::text, column);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    auto *text = textLabel(_release.version.isEmpty() ? t.updateToContinue() : t.updateRequiredText(_release.label()),
                           15, 400, &kit::T::textMuted, column);
    text->setObjectName(QStringLiteral("update-required-text"));
    text->setAlignment(Qt::AlignHCenter);
    layout->addWidget(text);
    layout->addSpacing(6);
    auto *update = new kit::PrimaryButton(
        t.update(), [this] { openUpdate(); }, column);
    update->setObjectName(QStringLiteral("update-required-open"));
    layout->addWidget(update, 0, Qt::AlignHCenter);
    if (_lock) {
        auto *lockNow = new kit::FlatButton(
            t.lockNow(),
            [lock = _lock] {
                if (lock) lock->lockNow();
            },
            column);
        lockNow->setObjectName(QStringLiteral("update-required-lock"));
        layout->addWidget(lockNow, 0, Qt::AlignHCenter);
    }
    if (_sync && _sync->linked()) {
        auto *signOut = new kit::FlatButton(
            t.signOut(), [this] { this->signOut(); }, column);
        signOut->setObjectName(QStringLiteral("update-required-sign-out"));
        layout->addWidget(signOut, 0, Qt::AlignHCenter);
    }
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

QCoro::Task<void> UpdateRequiredPage::openUpdate()
{
    QPointer<UpdateRequiredPage> self(this);
    const QUrl url = _release.url;
    const bool taken = co_await MacUpdates::instance().checkWithMacUpdater();
    if (taken || !self) co_return;
    if (isTrustedDownload(url)) openInBrowser(url);
    else openInBrowser(QUrl(QString::fromLatin1("https://") + makerSiteHost() + QString::fromLatin1("/download/")));
}

QCoro::Task<void> UpdateRequiredPage::signOut()
{
    QPointer<UpdateRequiredPage> self(this);
    const l10n::SettingsTexts t(_language);
    const bool yes = co_await kit::dialogs::askYesNo(this, t.signOutTitle(), t.signOutText(), t.signOut(),
                                                     kit::dialogs::Danger::yes);
    if (!yes || !self || !_sync) co_return;
    co_await _sync->signOut();
}

void UpdateRequiredPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kit::T::paper());
}

// --- the ready card ------------------------------------------------------------------------

MacUpdateReady::MacUpdateReady(const QString &version, std::function<void()> onClose, const QString &language,
                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mac-update-ready"));
    setMaximumWidth(kMostWidth);
    const l10n::SettingsTexts t(language);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 12, 10, 12);
    row->setSpacing(10);
    auto *text = textLabel(t.updateReady(version), 14, 400, &kit::T::text, this);
    text->setMaximumHeight(QFontMetrics(text->font()).lineSpacing() * 2 + 2);
    row->addWidget(text, 1);
    auto *restart = new kit::FlatButton(
        t.restartNow(), [] { MacUpdates::instance().restartNow(); }, this);
    restart->setObjectName(QStringLiteral("mac-update-restart"));
    row->addWidget(restart);
    kit::FlatButton::Options closeLook;
    closeLook.icon = kit::AnyIcon::Source(kCloseSymbol);
    auto *close = new kit::FlatButton(QString(), std::move(onClose), closeLook, this);
    close->setObjectName(QStringLiteral("mac-update-ready-close"));
    close->setToolTip(t.close());
    row->addWidget(close);
}

void MacUpdateReady::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -6);
    for (int i = 4; i >= 1; --i) { // a soft shadow under the card
        QColor shade(0, 0, 0, 10);
        QPainterPath path;
        path.addRoundedRect(box.translated(0, i), 14 + i, 14 + i);
        painter.fillPath(path, shade);
    }
    QPainterPath card;
    card.addRoundedRect(box, 14, 14);
    painter.fillPath(card, kit::T::raised());
    painter.setPen(QPen(kit::T::line(), 1));
    painter.drawPath(card);
}

} // namespace shell
