#include "mobile/recordings/SettingsPage.h"

#include "app/recordings/service/RecordingService.h"
#include "app/recordings/views/RecordingFormats.h"
#include "app/recordings/views/RecordingTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"

#include <QDebug>
#include <QVBoxLayout>

namespace mobile::recordings {

namespace {

using ::recordings::RecordingService;

// Saves run one after another in the service; each writes the settings as they stand then.
void saveSoon(QPointer<RecordingService> service)
{
    [](QPointer<RecordingService> s) -> QCoro::Task<void> {
        try {
            if (s) co_await s->saveSettings();
        } catch (const std::exception &e) {
            qDebug() << "Recording settings not saved:" << e.what();
        }
    }(service);
}

QString serverChoiceText(const QString &language, const std::map<QString, QString> &servers, const QString &id)
{
    const auto it = servers.find(id);
    if (it == servers.end()) return ::recordings::recordingText(language, "setAsAbove");
    return ::recordings::recordingText(language, it->second == QLatin1String("always") ? "setAlways" : "setNever");
}

} // namespace

RecordingSettingsPage::RecordingSettingsPage(RecordingService &service, const vault::AppData &data, QString language,
                                             QWidget *parent)
    : QWidget(parent), _service(&service), _data(data), _language(std::move(language))
{
    setObjectName(QStringLiteral("recording-settings-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    connect(&service, &RecordingService::changed, this, &RecordingSettingsPage::rebuild);
    rebuild();
}

void RecordingSettingsPage::rebuild()
{
    if (!_service) return;
    const appdata::RecordingSettings &s = _service->settings();
    QPointer<RecordingService> service = _service;
    std::vector<QWidget *> sections;
    auto switchSection = [&](const char *label, const char *footer, bool value, std::function<void(bool)> set,
                             const QString &key) {
        ValueRow::Options row;
        row.chevron = false;
        row.trailing = new HapticSwitch(value, std::move(set), std::nullopt, key);
        Section::Options options;
        options.footer = ::recordings::recordingText(_language, footer);
        sections.push_back(new Section({new ValueRow(::recordings::recordingText(_language, label), row)}, options));
    };
    switchSection(
        "setAll", "setAllNote", s.always,
        [service](bool on) {
            if (!service) return;
            service->settings().always = on;
            saveSoon(service);
        },
        QStringLiteral("record-all"));
    switchSection(
        "setRedact", "setRedactNote", s.redact,
        [service](bool on) {
            if (!service) return;
            service->settings().redact = on;
            saveSoon(service);
        },
        QStringLiteral("record-hide"));
    switchSection(
        "setTyped", "setTypedNote", s.typedInput,
        [service](bool on) {
            if (!service) return;
            service->settings().typedInput = on;
            saveSoon(service);
        },
        QStringLiteral("record-typed"));

    QPointer<RecordingSettingsPage> self(this);
    ValueRow::Options limit;
    limit.value = ::recordings::limitLabel(_language, s.limitGb);
    limit.onTap = [self] {
        if (self) self->pickLimit();
    };
    limit.key = QStringLiteral("record-limit");
    ValueRow::Options oldest;
    oldest.chevron = false;
    oldest.trailing = new HapticSwitch(
        s.deleteOldest,
        [service](bool on) {
            [](QPointer<RecordingService> s, bool on) -> QCoro::Task<void> {
                try {
                    if (s) co_await s->setDeleteOldest(on);
                } catch (const std::exception &e) {
                    qDebug() << "Recording settings not saved:" << e.what();
                }
            }(service, on);
        },
        std::nullopt, QStringLiteral("record-delete-oldest"));
    Section::Options room;
    room.footer = ::recordings::recordingText(_language, "setLimitNote") + QStringLiteral("\n\n") +
        ::recordings::recordingText(_language, "setOldestNote");
    sections.push_back(new Section({new ValueRow(::recordings::recordingText(_language, "setLimit"), limit),
                                    new ValueRow(::recordings::recordingText(_language, "setOldest"), oldest)},
                                   room));

    std::vector<QWidget *> servers;
    for (const auto &host : _data.hosts) {
        const QString id = host->id;
        const QString title = host->title();
        ValueRow::Options row;
        row.value = serverChoiceText(_language, s.servers, id);
        row.onTap = [self, id, title] {
            if (self) self->pickServer(id, title);
        };
        row.key = QStringLiteral("record-server-") + id;
        servers.push_back(new ValueRow(title, row));
    }
    if (!servers.empty()) {
        Section::Options options;
        options.header = ::recordings::recordingText(_language, "setByServer");
        sections.push_back(new Section(std::move(servers), options));
    }
    auto *note = new TextBlock(::recordings::recordingText(_language, "setPageNote"), Ws::footnote, Ws::secondary, 6);
    note->setObjectName(QStringLiteral("record-note"));
    note->setContentsMargins(16, 4, 16, 16);
    sections.push_back(note);

    LargePage::Options pageOptions;
    pageOptions.back = ::recordings::recordingText(_language, "recordings");
    auto *page = new LargePage(::recordings::recordingText(_language, "settingsTitle"), sections, pageOptions);
    if (_page) _page->deleteLater();
    _page = page;
    layout()->addWidget(page);
}

void RecordingSettingsPage::pickLimit()
{
    auto *navigator = PhoneNavigator::of(this);
    if (!navigator || !_service) return;
    std::vector<Option> options;
    for (const int gb : ::recordings::kLimitChoicesGb)
        options.push_back(
            {gb, ::recordings::limitLabel(_language, gb), nullptr, QStringLiteral("record-limit-%1").arg(gb)});
    QPointer<RecordingService> service = _service;
    navigator->push(new OptionsPage(
        ::recordings::recordingText(_language, "setLimit"), _service->settings().limitGb, std::move(options),
        [service](const QVariant &value) {
            [](QPointer<RecordingService> s, int gb) -> QCoro::Task<void> {
                try {
                    if (s) co_await s->setLimit(gb);
                } catch (const std::exception &e) {
                    qDebug() << "Recording settings not saved:" << e.what();
                }
            }(service, value.toInt());
        },
        ::recordings::recordingText(_language, "settingsTitle")));
}

void RecordingSettingsPage::pickServer(const QString &hostId, const QString &title)
{
    auto *navigator = PhoneNavigator::of(this);
    if (!navigator || !_service) return;
    const auto &servers = _service->settings().servers;
    const auto it = servers.find(hostId);
    const QString selected = it == servers.end() ? QString() : it->second;
    std::vector<Option> options{{QString(), ::recordings::recordingText(_language, "setAsAbove"), nullptr,
                                 QStringLiteral("record-choice-above")},
                                {QStringLiteral("always"), ::recordings::recordingText(_language, "setAlways"), nullptr,
                                 QStringLiteral("record-choice-always")},
                                {QStringLiteral("never"), ::recordings::recordingText(_language, "setNever"), nullptr,
                                 QStringLiteral("record-choice-never")}};
    QPointer<RecordingService> service = _service;
    navigator->push(new OptionsPage(
        title, selected, std::move(options),
        [service, hostId](const QVariant &value) {
            if (!service) return;
            const QString choice = value.toString();
            if (choice.isEmpty()) service->settings().servers.erase(hostId);
            else service->settings().servers[hostId] = choice;
            saveSoon(service);
        },
        ::recordings::recordingText(_language, "settingsTitle")));
}

} // namespace mobile::recordings
