#include "app/shell/AboutSettingsPage.h"

#include "app/kit/Toast.h"
#include "app/shell/SettingsGroupPage.h"
#include "app/shell/UpdatePages.h"
#include "l10n/gen/Texts.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/ValueRow.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace shell {

QString AppVersion::label() const { return version + QStringLiteral(" (") + QString::number(build) + QLatin1Char(')'); }

std::optional<AppVersion> AppVersion::parse(const QString &text)
{
    static const QRegularExpression line(QStringLiteral("^version:\\s*([0-9.]+)\\+([0-9]+)\\s*$"));
    for (const QString &each : text.split(QLatin1Char('\n'))) {
        const auto match = line.match(each);
        if (!match.hasMatch()) continue;
        bool ok = false;
        const int build = match.captured(2).toInt(&ok);
        if (ok) return AppVersion{match.captured(1), build};
    }
    return std::nullopt;
}

std::optional<AppVersion> AppVersion::shipped()
{
    QFile file(QStringLiteral(":/assets/version.txt"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return parse(QString::fromUtf8(file.read(4096)));
}

AboutSettingsPage::AboutSettingsPage(const QString &language, QWidget *parent) : QWidget(parent), _language(language)
{
    setObjectName(QStringLiteral("settings-about"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    connect(&MacUpdates::instance(), &MacUpdates::changed, this,
            [this] { QTimer::singleShot(0, this, &AboutSettingsPage::rebuild); });
}

void AboutSettingsPage::rebuild()
{
    const l10n::SettingsTexts t(_language);
    const auto version = AppVersion::shipped();
    mobile::ValueRow::Options versionRow;
    versionRow.value = version ? version->label() : t.versionUnknown();
    versionRow.chevron = false;
    versionRow.key = QStringLiteral("settings-version");
    auto *versionSection = new mobile::Section({new mobile::ValueRow(t.version(), versionRow)}, {});

    mobile::ActionRow::Options checkLook;
    checkLook.busy = _checking;
    checkLook.key = QStringLiteral("settings-check-updates");
    std::function<void()> check;
    if (!_checking)
        check = [this] {
            [](QPointer<AboutSettingsPage> self) -> QCoro::Task<void> {
                self->_checking = true;
                self->rebuild();
                const QString language = self->_language;
                const QString said = co_await MacUpdates::instance().checkNow(language);
                if (!self) co_return;
                self->_checking = false;
                self->rebuild();
                kit::showToast(self, said);
            }(this);
        };
    auto *checkRow = new mobile::ActionRow(t.checkUpdates(), check, checkLook);
    checkRow->setObjectName(QStringLiteral("settings-check-updates"));
    std::vector<QWidget *> rows{checkRow};
    if (const auto automatic = MacUpdates::instance().automatic())
        rows.push_back(
            new SwitchSettingRow(t.autoUpdate(), *automatic, [](bool on) { MacUpdates::instance().setAutomatic(on); },
                                 {t.autoUpdateNote(), QString(), QStringLiteral("settings-mac-auto-update")}));
    mobile::Section::Options updatesOptions;
    if (const auto &ready = MacUpdates::instance().ready()) updatesOptions.footer = t.updateReady(*ready);
    auto *updates = new mobile::Section(rows, updatesOptions);

    QWidget *old = _body;
    _body = new SettingsGroupPage(t.aboutTitle(), {versionSection, updates}, _language, this);
    layout()->addWidget(_body);
    _body->show();
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

} // namespace shell
