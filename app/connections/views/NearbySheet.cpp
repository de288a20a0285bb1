#include "app/connections/views/NearbySheet.h"

#include "app/connections/service/LoginsTexts.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/T.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace connections {

namespace {
constexpr char32_t kComputer = 0xe30a; // Material "computer"
}

NearbySheet::NearbySheet(const QString &language, NavBar navBar, Scanner scanner, QWidget *parent)
    : QWidget(parent), _language(language), _navBar(std::move(navBar)),
      _search(new NearbySearch(std::move(scanner), this))
{
    setObjectName(QStringLiteral("nearby-sheet"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    connect(_search, &NearbySearch::changed, this, &NearbySheet::refresh);
    _search->start();
}

void NearbySheet::refresh()
{
    const LoginsTexts t(_language);
    for (QWidget *old : {_bar, _body})
        if (old) {
            _column->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    QPointer<NearbySheet> self(this);
    const bool scanning = _search->scanning();
    const auto &devices = _search->devices();
    _bar = _navBar ? _navBar(this, scanning ? std::function<void()>() : std::function<void()>([self] {
                                 if (self) self->_search->scanAgain();
                             }),
                             scanning)
                   : nullptr;
    if (_bar) _column->addWidget(_bar);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(16, 12, 16, 12);
    rows->setSpacing(8);
    auto *note = new kit::KitLabel(t.t("nearbyNote"), kit::T::font(13), [] { return kit::T::textMuted(); });
    note->setWordWrap(true);
    rows->addWidget(note);
    if (scanning) {
        auto *progress = new QProgressBar;
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(120, 4);
        rows->addWidget(progress);
        rows->addWidget(
            new kit::ElidedText(t.t("nearbyLooking"), kit::T::font(13), [] { return kit::T::textMuted(); }));
    } else if (devices->empty()) {
        auto *none = new kit::KitLabel(t.t("nearbyNone"), kit::T::font(13), [] { return kit::T::textMuted(); });
        none->setWordWrap(true);
        none->setObjectName(QStringLiteral("nearby-none"));
        rows->addWidget(none);
    } else {
        for (std::size_t i = 0; i < devices->size(); ++i) {
            const NearbyDevice device = (*devices)[i];
            auto *box = new kit::HoverBox(kit::HoverBox::Actions{[self, device] {
                                                                     if (self) Q_EMIT self->picked(device);
                                                                 },
                                                                 {},
                                                                 {},
                                                                 true});
            box->setObjectName(QStringLiteral("nearby-row-") + QString::number(i));
            auto *content = new QWidget;
            auto *line = new QHBoxLayout(content);
            line->setContentsMargins(8, 8, 8, 8);
            line->setSpacing(12);
            line->addWidget(new kit::AnyIcon(kComputer, 22, std::nullopt), 0, Qt::AlignVCenter);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(new kit::ElidedText(device.name, kit::T::font(15, 600), [] { return kit::T::text(); }));
            // The phone shows no SFTP mark.
            auto *detail = new kit::ElidedText(device.host + QLatin1Char(':') + QString::number(device.port),
                                               kit::T::monoFont(12), [] { return kit::T::textMuted(); });
            detail->setObjectName(QStringLiteral("nearby-detail-") + QString::number(i));
            texts->addWidget(detail);
            line->addLayout(texts, 1);
            box->setContent(content);
            rows->addWidget(box);
        }
    }
    rows->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(list);
    _body = scroll;
    _column->addWidget(_body, 1);
}

} // namespace connections
