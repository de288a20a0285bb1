#include "app/recordings/page/SettingsPane.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/recordings/service/RecordingService.h"
#include "app/recordings/views/RecordingFormats.h"
#include "app/recordings/views/RecordingTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace recordings {

namespace {

using kit::T;

constexpr int kLimitWidth = 220;
constexpr int kServerChoiceWidth = 180;

kit::KitLabel *paneNote(const QString &text, const QString &key = {})
{
    auto *label = new kit::KitLabel(text, T::font(12.5), &T::textMuted);
    label->setWordWrap(true);
    label->setLineHeight(1.4);
    if (!key.isEmpty()) label->setObjectName(key);
    return label;
}

// Saves started one after another each write the settings as they stand when they run.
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

void limitSoon(QPointer<RecordingService> service, int gb)
{
    [](QPointer<RecordingService> s, int gb) -> QCoro::Task<void> {
        try {
            if (s) co_await s->setLimit(gb);
        } catch (const std::exception &e) {
            qDebug() << "Recording settings not saved:" << e.what();
        }
    }(service, gb);
}

void deleteOldestSoon(QPointer<RecordingService> service, bool on)
{
    [](QPointer<RecordingService> s, bool on) -> QCoro::Task<void> {
        try {
            if (s) co_await s->setDeleteOldest(on);
        } catch (const std::exception &e) {
            qDebug() << "Recording settings not saved:" << e.what();
        }
    }(service, on);
}

// The seven limits; a stored limit outside them is offered too, in its place by size, so the
// drop-down shows what is in force rather than an empty button.
QList<kit::Choice::Option> limitOptions(const QString &language, int stored)
{
    std::vector<int> values(kLimitChoicesGb.begin(), kLimitChoicesGb.end());
    if (std::find(values.begin(), values.end(), stored) == values.end())
        values.insert(std::upper_bound(values.begin(), values.end(), stored), stored);
    QList<kit::Choice::Option> options;
    for (const int gb : values) options.push_back({gb, limitLabel(language, gb)});
    return options;
}

} // namespace

SettingsPane::SettingsPane(RecordingService &service, const vault::AppData *data, QString language, QWidget *parent)
    : QWidget(parent), _service(&service), _data(data), _language(std::move(language))
{
    setObjectName(QStringLiteral("recordings-settings-pane"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const appdata::RecordingSettings &s = service.settings();
    QPointer<RecordingService> guard = _service;
    const auto text = [this](const char *key) { return recordingText(_language, key); };

    column->addWidget(paneNote(text("setPageNote"), QStringLiteral("record-note")));
    auto *all = new kit::ToggleRow(
        text("setAll"), text("setAllNote"), s.always,
        [guard](bool on) {
            if (!guard) return;
            guard->settings().always = on;
            saveSoon(guard);
        },
        QStringLiteral("record-all"));
    _all = all->toggle();
    column->addWidget(all);
    auto *hide = new kit::ToggleRow(
        text("setRedact"), text("setRedactNote"), s.redact,
        [guard](bool on) {
            if (!guard) return;
            guard->settings().redact = on;
            saveSoon(guard);
        },
        QStringLiteral("record-hide"));
    _hide = hide->toggle();
    column->addWidget(hide);
    auto *typed = new kit::ToggleRow(
        text("setTyped"), text("setTypedNote"), s.typedInput,
        [guard](bool on) {
            if (!guard) return;
            guard->settings().typedInput = on;
            saveSoon(guard);
        },
        QStringLiteral("record-typed"));
    _typed = typed->toggle();
    column->addWidget(typed);

    _limitSlot = new QVBoxLayout;
    _limitSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_limitSlot);
    placeLimit(s.limitGb);
    column->addWidget(paneNote(text("setLimitNote"), QStringLiteral("record-limit-note")));
    auto *oldest = new kit::ToggleRow(
        text("setOldest"), text("setOldestNote"), s.deleteOldest, [guard](bool on) { deleteOldestSoon(guard, on); },
        QStringLiteral("record-delete-oldest"));
    _oldest = oldest->toggle();
    column->addWidget(oldest);

    if (_data && !_data->hosts.empty()) {
        auto *heading = new kit::KitLabel(text("setByServer"), T::font(12, 600), &T::text);
        heading->setObjectName(QStringLiteral("record-by-server"));
        column->addSpacing(4);
        column->addWidget(heading);
        for (const auto &host : _data->hosts) column->addWidget(serverLine(host->id, host->title()));
    }
    connect(&service, &RecordingService::changed, this, &SettingsPane::refresh);
    refresh();
}

void SettingsPane::placeLimit(int limitGb)
{
    if (_limit) {
        _limitSlot->removeWidget(_limit);
        _limit->hide();
        _limit->deleteLater();
    }
    QPointer<RecordingService> guard = _service;
    _limit = new kit::Choice(recordingText(_language, "setLimit"), limitGb, limitOptions(_language, limitGb),
                             [guard](const QVariant &value) { limitSoon(guard, value.toInt()); });
    _limit->setObjectName(QStringLiteral("record-limit"));
    _limit->setFixedWidth(kLimitWidth);
    _limitSlot->addWidget(_limit);
    _limit->show();
    _limitShown = limitGb;
}

void SettingsPane::refresh()
{
    if (!_service) return;
    const appdata::RecordingSettings &s = _service->settings();
    _all->setValue(s.always);
    _hide->setValue(s.redact);
    _typed->setValue(s.typedInput);
    _oldest->setValue(s.deleteOldest);
    // The options hold a stored limit outside the seven only while it is the one in force.
    if (s.limitGb != _limitShown) placeLimit(s.limitGb);
    for (const ServerChoice &server : _servers) {
        const auto it = s.servers.find(server.hostId);
        const QString entry = it == s.servers.end() ? QString() : it->second;
        // Any text other than "always" or "never" follows "Record every server", as no entry does.
        const size_t chosen = entry == QLatin1String("always") ? 1 : entry == QLatin1String("never") ? 2 : 0;
        for (size_t i = 0; i < server.segments.size(); ++i)
            server.segments[i]->setTone(i == chosen ? kit::ButtonTone::primary : kit::ButtonTone::secondary);
    }
}

QWidget *SettingsPane::serverLine(const QString &hostId, const QString &title)
{
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("record-server-") + hostId);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new kit::ElidedText(title, T::font(13), [] { return T::text(); }), 1);

    auto *segments = new QWidget;
    segments->setFixedWidth(kServerChoiceWidth);
    auto *segmentLine = new QHBoxLayout(segments);
    segmentLine->setContentsMargins(0, 0, 0, 0);
    segmentLine->setSpacing(0);
    struct Segment {
        const char *label;
        QString value;
        const char *suffix;
    };
    const std::array<Segment, 3> choices{{{"setAsAbove", QString(), "-above"},
                                          {"setAlways", QStringLiteral("always"), "-always"},
                                          {"setNever", QStringLiteral("never"), "-never"}}};
    QPointer<RecordingService> guard = _service;
    ServerChoice server{hostId, {}};
    for (size_t i = 0; i < choices.size(); ++i) {
        const QString value = choices[i].value;
        auto *b = new kit::ButtonFrame(
            kit::ButtonTone::secondary,
            [guard, hostId, value] {
                if (!guard) return;
                auto &map = guard->settings().servers;
                if (value.isEmpty()) map.erase(hostId);
                else map[hostId] = value;
                saveSoon(guard);
            },
            26);
        // Three segments share 180 px: a small label and little padding keep "As above" whole.
        b->setLabel(recordingText(_language, choices[i].label), std::nullopt, 11, 500);
        b->setPadding(QMarginsF(2, 0, 2, 0));
        b->setExpand(true);
        b->setObjectName(QStringLiteral("record-server-") + hostId + QLatin1String(choices[i].suffix));
        segmentLine->addWidget(b, 1);
        server.segments[i] = b;
    }
    _servers.push_back(server);
    row->addWidget(segments);
    return line;
}

} // namespace recordings
