#include "mobile/recordings/RecordingsPage.h"

#include "app/kit/QvGlyph.h"
#include "app/recordings/page/RecordingFormats.h"
#include "app/recordings/page/RecordingTexts.h"
#include "app/recordings/page/RecordingsPage.h"
#include "app/recordings/service/RecordingService.h"
#include "core_api/ShownText.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SwipeHold.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Ws.h"
#include "mobile/recordings/CheckPage.h"
#include "mobile/recordings/PhoneTexts.h"
#include "mobile/recordings/PlayerPage.h"
#include "mobile/recordings/SettingsPage.h"

#include <QDebug>
#include <QStringList>
#include <QVBoxLayout>

namespace mobile::recordings {

using ::recordings::recordingText;

namespace {
// Material Icons' sliders.
constexpr char32_t kTuneIcon = 0xe429;
} // namespace

QString phoneNote(const QString &language, const wire::RecordingItem &item)
{
    if (item.active) return recordingText(language, "now");
    QStringList parts{::recordings::playerClock(int64_t(item.durationMs)), ::recordings::recordingSize(item.sizeBytes)};
    if (item.part > 1) parts << recordingText(language, "part") + QString::number(item.part);
    parts << (item.redacted ? QString::number(item.hiddenCount) + recordingText(language, "hidden")
                            : recordingText(language, "notHidden"));
    return parts.join(QStringLiteral(", "));
}

RecordingsPage::RecordingsPage(::recordings::RecordingService &service, const vault::AppData &data, QString language,
                               QWidget *parent)
    : QWidget(parent), _service(&service), _data(data), _language(std::move(language))
{
    setObjectName(QStringLiteral("recordings-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    connect(&service, &::recordings::RecordingService::changed, new SwipeHold(this, [this] { rebuild(); }),
            &SwipeHold::request);
    rebuild();
    [](QPointer<::recordings::RecordingService> s) -> QCoro::Task<void> {
        try {
            if (s) co_await s->reload();
        } catch (const std::exception &e) {
            qDebug() << "Recordings not listed:" << e.what();
        }
    }(_service);
}

void RecordingsPage::rebuild()
{
    if (!_service) return;
    const auto &items = _service->recordings();
    std::vector<QWidget *> sections;
    QPointer<RecordingsPage> self(this);
    if (items.empty()) {
        auto *empty = new EmptyView(kit::QvGlyph::recordings, recordingText(_language, "empty"),
                                    recordingText(_language, "emptyText"));
        empty->setObjectName(QStringLiteral("recordings-empty"));
        sections.push_back(empty);
    }
    for (const auto &[title, group] : ::recordings::groupByTitle(items)) {
        std::vector<QWidget *> rows;
        for (const wire::RecordingItem *item : group) {
            Tile::Parts parts;
            parts.title = new TextBlock(::recordings::recordingDate(_language, item->startedAt), Ws::body, Ws::label);
            parts.subtitle = new TextBlock(phoneNote(_language, *item), Ws::subhead, Ws::secondary, 2);
            parts.trailing = new TileChevron;
            const wire::RecordingItem copy = *item;
            if (!item->active) {
                parts.onTap = [self, copy] {
                    if (!self) return;
                    Haptic::select();
                    self->open(copy);
                };
            }
            auto *tile = new Tile(parts);
            std::vector<SwipeAction> actions;
            const QString id = QString::fromStdString(item->id);
            if (!item->active)
                actions.push_back(SwipeAction{phoneText(_language, "delete"), kit::QvGlyph::trash, Ws::danger,
                                              [self, id] {
                                                  if (self) self->askDelete(id);
                                              },
                                              QStringLiteral("recording-delete-") + id});
            auto *row = new SwipeRow(tile, std::move(actions));
            row->setObjectName(QStringLiteral("recording-") + id);
            rows.push_back(row);
        }
        Section::Options options;
        options.header = core::shownFromServer(title);
        sections.push_back(new Section(rows, options));
    }
    ActionRow::Options check;
    check.key = QStringLiteral("recordings-check");
    auto *checkRow = new ActionRow(
        recordingText(_language, "check"),
        [self] {
            if (!self || !self->_service) return;
            if (auto *navigator = PhoneNavigator::of(self))
                navigator->push(new ReportCheckPage(*self->_service, self->_language));
        },
        check);
    sections.push_back(new Section({checkRow}, {}));

    LargePage::Options pageOptions;
    pageOptions.trailing = new BarButton(
        kTuneIcon, recordingText(_language, "settingsTitle"),
        [self] {
            if (!self || !self->_service) return;
            if (auto *navigator = PhoneNavigator::of(self))
                navigator->push(new RecordingSettingsPage(*self->_service, self->_data, self->_language));
        },
        std::nullopt, QStringLiteral("recordings-settings"));
    auto *page = new LargePage(recordingText(_language, "recordings"), sections, pageOptions);
    if (_page) _page->deleteLater();
    _page = page;
    layout()->addWidget(page);
}

void RecordingsPage::open(const wire::RecordingItem &item)
{
    if (!_service) return;
    if (auto *navigator = PhoneNavigator::of(this))
        navigator->push(new RecordingPlayerPage(*_service, item, _language));
}

QCoro::Task<void> RecordingsPage::askDelete(QString id)
{
    QPointer<RecordingsPage> self(this);
    const QString title = recordingText(_language, "deleteTitle");
    const QString message = recordingText(_language, "deleteText");
    const bool yes = co_await PhoneDialogs::confirmRemove(this, title, message);
    if (!yes || !self || !self->_service) co_return;
    try {
        co_await self->_service->remove(id);
    } catch (const std::exception &e) {
        qDebug() << "Recording not deleted:" << e.what();
    }
}

void pushRecordings(PhoneNavigator &navigator, ::recordings::RecordingService &service, const vault::AppData &data,
                    const QString &language)
{
    navigator.push(new RecordingsPage(service, data, language));
}

} // namespace mobile::recordings
