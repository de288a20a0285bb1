#include "app/lock/AppLockSection.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/QvGlyph.h"
#include "app/lock/LockTexts.h"
#include "app/lock/QuickUnlockView.h"
#include "app/lock/service/AppLock.h"
#include "data/DevicePrefs.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/ValueRow.h"

#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

QString choiceName(appdata::AutoLock choice)
{
    static const char *const names[] = {"immediately", "minute1",    "minutes5", "minutes15",
                                        "hour1",       "systemLock", "never"};
    return QString::fromLatin1(names[int(choice)]);
}

mobile::ValueRow *switchRow(const QString &label, bool on, bool enabled, std::function<void(bool)> changed,
                            const QString &key)
{
    auto *toggle = new mobile::HapticSwitch(on, enabled ? std::move(changed) : std::function<void(bool)>{},
                                            std::nullopt, key);
    toggle->setObjectName(key);
    // The row's title is painted: a screen reader reads the switch by it.
    toggle->setAccessibleName(label);
    mobile::ValueRow::Options options;
    options.trailing = toggle;
    options.chevron = false;
    options.key = key + QStringLiteral("-row");
    auto *row = new mobile::ValueRow(label, options);
    return row;
}

} // namespace

AppLockSection::AppLockSection(AppLock &lock, QWidget *parent) : QWidget(parent), _lock(&lock)
{
    setObjectName(QStringLiteral("app-lock-settings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&lock, &AppLock::changed, this, [this] { QTimer::singleShot(0, this, &AppLockSection::rebuild); });
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this,
            [this] { QTimer::singleShot(0, this, &AppLockSection::rebuild); });
    rebuild();
    [](QPointer<AppLock> target) -> QCoro::Task<void> {
        if (!target) co_return;
        try {
            co_await target->refresh();
        } catch (const std::exception &) {
            // The section shows what the lock last knew.
        }
    }(_lock);
}

QString AppLockSection::autoLockLabel(int choice)
{
    const LockTexts &t = LockTexts::current();
    const auto minutes = [&t](int n) {
        return n == 1 ? t.afterMinuteOne
                      : QString(t.afterMinutesOther).replace(QStringLiteral("{n}"), QString::number(n));
    };
    switch (appdata::AutoLock(choice)) {
    case appdata::AutoLock::immediately:
        return t.immediately;
    case appdata::AutoLock::minute1:
        return minutes(1);
    case appdata::AutoLock::minutes5:
        return minutes(5);
    case appdata::AutoLock::minutes15:
        return minutes(15);
    case appdata::AutoLock::hour1:
        return t.afterHour;
    case appdata::AutoLock::systemLock:
        return t.whenSystemLocks;
    case appdata::AutoLock::never:
        return t.never;
    }
    return {};
}

QCoro::Task<void> AppLockSection::run(std::function<QCoro::Task<void>()> action)
{
    QPointer<AppLockSection> self(this);
    _busy = true;
    _error.clear();
    rebuild();
    try {
        auto running = action();
        co_await running;
    } catch (const std::exception &) {
        // The core's detail is not for the user: the settings tell that the change did not go.
        if (self) _error = LockTexts::current().unlockFailed;
    }
    if (!self) co_return;
    _busy = false;
    rebuild();
}

QCoro::Task<void> AppLockSection::pinChosen(std::optional<QString> pin)
{
    if (!pin || !_lock) co_return;
    QPointer<AppLock> lock = _lock;
    const QString chosen = *pin;
    std::function<QCoro::Task<void>()> change = [lock, chosen]() -> QCoro::Task<void> {
        if (lock) co_await lock->setPin(chosen);
    };
    auto running = run(std::move(change));
    co_await running;
}

void AppLockSection::rebuild()
{
    if (!_lock) return;
    const LockTexts &t = LockTexts::current();
    const auto &info = _lock->info();
    const bool pinOn = info && info->pinOn;
    const bool biometricOn = info && info->biometricOn;
    const Biometry biometry = _lock->biometry();
    QPointer<AppLockSection> self(this);
    QPointer<AppLock> lock = _lock;

    std::vector<QWidget *> rows;
    if (biometry != Biometry::none)
        rows.push_back(switchRow(
            t.withMethod(AppLock::methodName(biometry)), biometricOn, !_busy,
            [self, lock](bool on) {
                if (self)
                    self->run([lock, on]() -> QCoro::Task<void> {
                        if (lock) co_await lock->setBiometric(on);
                    });
            },
            QStringLiteral("lock-biometric-switch")));
    rows.push_back(switchRow(
        t.unlockWithPin, pinOn, !_busy,
        [self, lock](bool on) {
            if (!self) return;
            if (on) {
                choosePin(self, [self](std::optional<QString> pin) {
                    if (self) self->pinChosen(pin);
                    else if (pin) pin->fill(QLatin1Char('0'));
                    if (self) self->rebuild();
                });
                return;
            }
            self->run([lock]() -> QCoro::Task<void> {
                if (lock) co_await lock->setPin(std::nullopt);
            });
        },
        QStringLiteral("lock-pin-switch")));
    if (pinOn) {
        mobile::ValueRow::Options change;
        change.key = QStringLiteral("lock-change-pin");
        if (!_busy)
            change.onTap = [self] {
                if (!self) return;
                choosePin(self, [self](std::optional<QString> pin) {
                    if (self) self->pinChosen(pin);
                });
            };
        auto *row = new mobile::ValueRow(t.changePin, change);
        row->setObjectName(QStringLiteral("lock-change-pin"));
        rows.push_back(row);
    }
    if (info && !pinOn && !biometricOn) {
        mobile::ActionRow::Options look;
        look.key = QStringLiteral("lock-turn-off");
        auto *off = new mobile::ActionRow(
            t.turnOff,
            [self, lock] {
                if (self)
                    self->run([lock]() -> QCoro::Task<void> {
                        if (lock) co_await lock->disable();
                    });
            },
            look);
        off->setObjectName(QStringLiteral("lock-turn-off"));
        rows.push_back(off);
    }
    mobile::Section::Options first;
    first.header = t.appLock;
    first.info = t.appLockInfo;
    if (!_error.isEmpty()) {
        first.footer = _error;
        first.footerIsError = true;
    } else if (biometry == Biometry::none) {
        first.footer = t.noBiometry;
    }
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    auto *firstSection = new mobile::Section(rows, first);
    firstSection->setObjectName(QStringLiteral("app-lock-group"));
    column->addWidget(firstSection);
    if (info) {
        mobile::ValueRow::Options autoRow;
        autoRow.info = t.lockAutoInfo;
        autoRow.value = autoLockLabel(int(_lock->autoLock()));
        autoRow.key = QStringLiteral("lock-auto");
        autoRow.onTap = [self] {
            if (self) self->openAutoLock();
        };
        auto *autoLock = new mobile::ValueRow(t.lockAutomatically, autoRow);
        autoLock->setObjectName(QStringLiteral("lock-auto"));
        mobile::ActionRow::Options nowLook;
        nowLook.icon = kit::AnyIcon::Source(kit::QvGlyph::lock);
        nowLook.key = QStringLiteral("lock-now");
        auto *now = new mobile::ActionRow(
            t.lockNow,
            [lock] {
                if (lock) lock->lockNow();
            },
            nowLook);
        now->setObjectName(QStringLiteral("lock-now"));
        column->addWidget(new mobile::Section({autoLock, now}, mobile::Section::Options{}));
    }
    QWidget *old = _body;
    _body = body;
    layout()->addWidget(body);
    body->show();
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

void AppLockSection::openAutoLock()
{
    auto *navigator = mobile::PhoneNavigator::of(this);
    if (!navigator || !_lock) return;
    const LockTexts &t = LockTexts::current();
    std::vector<mobile::Option> options;
    for (appdata::AutoLock choice : AppLock::choices())
        options.push_back(
            {int(choice), autoLockLabel(int(choice)), nullptr, QStringLiteral("auto-") + choiceName(choice)});
    navigator->push(new mobile::OptionsPage(
        t.lockAutomatically, int(_lock->autoLock()), std::move(options),
        [](const QVariant &value) {
            const QString name = choiceName(appdata::AutoLock(value.toInt()));
            appdata::DevicePrefs::shared().change([name](appdata::DevicePrefs &prefs) { prefs.autoLockName = name; });
        },
        t.security, t.lockAutoInfo));
}

} // namespace app
