#include "app/connections/NearbyDialog.h"

#include "app/connections/service/LoginsTexts.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace connections {

namespace {

constexpr char32_t kServerIcon = 0xe875; // Material "dns"

// Closes the modal route the widget sits in with a value, or without one.
void finishRoute(QWidget *inside, std::optional<QVariant> value)
{
    for (QWidget *w = inside; w; w = w->parentWidget())
        if (auto *layer = qobject_cast<kit::ModalLayer *>(w)) {
            for (const auto &route : kit::ModalHost::of(layer)->routes())
                if (route && route->layer() == layer) {
                    if (value) route->close(*value);
                    else route->dismiss();
                    return;
                }
        }
}

QWidget *deviceRow(const NearbyDevice &device, int index, std::function<void()> onTap)
{
    auto *box = new kit::HoverBox(kit::HoverBox::Actions{std::move(onTap), {}, {}, true});
    box->setObjectName(QStringLiteral("nearby-row-") + QString::number(index));
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(10);
    row->addWidget(new kit::AnyIcon(kServerIcon, 18, std::nullopt), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new kit::ElidedText(device.name, kit::T::font(13, 600), [] { return kit::T::text(); }));
    QString detail = device.host + QLatin1Char(':') + QString::number(device.port);
    if (!device.types.contains(QStringLiteral("ssh"))) detail += QStringLiteral("  SFTP");
    auto *line = new kit::ElidedText(detail, kit::T::monoFont(11.5), [] { return kit::T::textMuted(); });
    line->setObjectName(QStringLiteral("nearby-detail-") + QString::number(index));
    texts->addWidget(line);
    row->addLayout(texts, 1);
    box->setContent(content);
    return box;
}

} // namespace

NearbyDialog::NearbyDialog(const QString &language, Scanner scanner, QWidget *parent)
    : QWidget(parent), _language(language), _search(new NearbySearch(std::move(scanner), this))
{
    setObjectName(QStringLiteral("nearby-dialog"));
    setFixedSize(460, 300);
    _body = new QVBoxLayout(this);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(12);
    const LoginsTexts t(language);
    auto *note = kit::dialogMessage(t.t("nearbyNote"), 460);
    note->setObjectName(QStringLiteral("nearby-note"));
    _body->addWidget(note);
    connect(_search, &NearbySearch::changed, this, &NearbyDialog::refresh);
    _search->start();
}

void NearbyDialog::refresh()
{
    const LoginsTexts t(_language);
    const auto &devices = _search->devices();
    if (_content) {
        _body->removeWidget(_content);
        _content->hide();
        _content->deleteLater();
    }
    if (!devices) {
        _content = new QWidget;
        auto *column = new QVBoxLayout(_content);
        column->setContentsMargins(0, 8, 0, 0);
        column->setSpacing(8);
        auto *progress = new QProgressBar;
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(160, 4);
        column->addWidget(progress);
        auto *looking = new kit::ElidedText(t.t("nearbyLooking"), kit::T::font(13), [] { return kit::T::textMuted(); });
        looking->setObjectName(QStringLiteral("nearby-looking"));
        column->addWidget(looking);
        column->addStretch(1);
    } else if (devices->empty()) {
        auto *none = new kit::KitLabel(t.t("nearbyNone"), kit::T::font(13), [] { return kit::T::textMuted(); });
        none->setWordWrap(true);
        none->setObjectName(QStringLiteral("nearby-none"));
        _content = new QWidget;
        auto *column = new QVBoxLayout(_content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(none);
        column->addStretch(1);
    } else {
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        for (std::size_t i = 0; i < devices->size(); ++i) {
            const NearbyDevice device = (*devices)[i];
            QPointer<NearbyDialog> self(this);
            column->addWidget(deviceRow(device, int(i), [self, device] {
                if (self) Q_EMIT self->picked(device);
            }));
        }
        column->addStretch(1);
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(list);
        _content = scroll;
    }
    _body->addWidget(_content, 1);
    if (_again) _again->setOnPressed(devices ? kit::ButtonFrame::Action([this] { _search->scanAgain(); }) : nullptr);
}

QCoro::Task<std::optional<NearbyDevice>> pickNearbyMac(QWidget *context)
{
    const QString language = context ? context->locale().name() : QString();
    const LoginsTexts t(l10n::TextTable::languageOfTag(language));
    auto *dialog = new NearbyDialog(t.language(), Nearby::scanner());
    auto *again = new kit::FlatButton(t.t("nearbyAgain"), nullptr);
    again->setObjectName(QStringLiteral("nearby-again"));
    dialog->_again = again;
    auto *cancel = new kit::FlatButton(t.t("cancel"), nullptr);
    cancel->setObjectName(QStringLiteral("nearby-cancel"));
    cancel->setOnPressed([cancel] { finishRoute(cancel, std::nullopt); });
    auto picked = std::make_shared<std::optional<NearbyDevice>>();
    QObject::connect(dialog, &NearbyDialog::picked, dialog, [dialog, picked](const NearbyDevice &device) {
        *picked = device;
        finishRoute(dialog, QVariant(true));
    });
    dialog->refresh();
    auto *card = new kit::DialogCard(t.t("nearbyTitle"), dialog, {again, cancel});
    card->setObjectName(QStringLiteral("nearby-card"));
    const kit::ModalOptions options;
    const auto result = co_await kit::openDialog(context, card, options);
    if (!result) co_return std::nullopt;
    co_return *picked;
}

} // namespace connections
