#include "app/shell/AboutSettingsPage.h"

#include "app/kit/Toast.h"
#include "app/shell/UpdatePages.h"
#include "app/shell/views/SettingsGroupPage.h"
#include "app/shell/views/SettingsPlatform.h"
#include "data/diagnostics/Product.h"
#include "l10n/gen/Texts.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/ValueRow.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace shell {

AboutSettingsPage::AboutSettingsPage(const QString &language, QWidget *parent)
    : QWidget(parent), _language(language), _product(product::ProductService::current())
{
    setObjectName(QStringLiteral("settings-about"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    const auto later = [this] { QTimer::singleShot(0, this, &AboutSettingsPage::rebuild); };
    connect(&MacUpdates::instance(), &MacUpdates::changed, this, later);
    if (_product) connect(_product, &product::ProductService::changed, this, later);
}

QCoro::Task<void> AboutSettingsPage::check()
{
    QPointer<AboutSettingsPage> self(this);
    // The host's updater says how its check went; without one, the release check of the sync
    // server answers in the section's note.
    if (MacUpdates::instance().automatic()) {
        _checking = true;
        rebuild();
        const QString language = _language;
        const QString said = co_await MacUpdates::instance().checkNow(language);
        if (!self) co_return;
        _checking = false;
        rebuild();
        kit::showToast(this, said);
        co_return;
    }
    const bool taken = co_await MacUpdates::instance().checkWithMacUpdater();
    if (!self || taken || !_product) co_return;
    QPointer<product::ProductService> service = _product;
    co_await service->check();
}

QCoro::Task<void> AboutSettingsPage::getUpdate()
{
    QPointer<AboutSettingsPage> self(this);
    const bool taken = co_await MacUpdates::instance().checkWithMacUpdater();
    if (taken || !self || !_product || !_product->release()) co_return;
    const QUrl url = _product->release()->url;
    openInBrowser(isTrustedDownload(url)
                      ? url
                      : QUrl(QStringLiteral("https://") + makerSiteHost() + QStringLiteral("/download/")));
}

void AboutSettingsPage::rebuild()
{
    const l10n::SettingsTexts t(_language);
    std::optional<product::AppInfo> version;
    try {
        version = product::AppInfo::load();
    } catch (const std::exception &) { }
    mobile::ValueRow::Options versionRow;
    versionRow.value = version ? version->label() : t.versionUnknown();
    versionRow.chevron = false;
    versionRow.key = QStringLiteral("settings-version");
    auto *versionSection = new mobile::Section({new mobile::ValueRow(t.version(), versionRow)}, {});

    const bool checking = _checking || (_product && _product->checking());
    mobile::ActionRow::Options checkLook;
    checkLook.busy = checking;
    checkLook.key = QStringLiteral("settings-check-updates");
    std::function<void()> check;
    if (!checking) check = [this] { this->check(); };
    auto *checkRow = new mobile::ActionRow(t.checkUpdates(), check, checkLook);
    checkRow->setObjectName(QStringLiteral("settings-check-updates"));
    std::vector<QWidget *> rows{checkRow};
    const std::optional<product::UpdateInfo> release = _product ? _product->release() : std::nullopt;
    if (release) {
        mobile::ActionRow::Options getLook;
        getLook.key = QStringLiteral("settings-update-get");
        auto *get = new mobile::ActionRow(
            t.getUpdate(), [this] { getUpdate(); }, getLook);
        get->setObjectName(QStringLiteral("settings-update-get"));
        rows.push_back(get);
    }
    if (const auto automatic = MacUpdates::instance().automatic())
        rows.push_back(
            new SwitchSettingRow(t.autoUpdate(), *automatic, [](bool on) { MacUpdates::instance().setAutomatic(on); },
                                 {t.autoUpdateNote(), QString(), QStringLiteral("settings-mac-auto-update")}));
    mobile::Section::Options updatesOptions;
    if (const auto &ready = MacUpdates::instance().ready()) updatesOptions.footer = t.updateReady(*ready);
    else if (checking) updatesOptions.footer = t.checking();
    else if (release)
        updatesOptions.footer = release->required ? t.updateRequiredText(release->label())
                                                  : t.releaseAvailable(release->label());
    else if (_product && _product->failed()) updatesOptions.footer = t.checkFailedNote();
    else if (_product && _product->upToDate()) updatesOptions.footer = t.latestVersion();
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
