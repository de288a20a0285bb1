#include "app/hosts/ServerAuditView.h"

#include "app/hosts/TilesTexts.h"
#include "app/hosts/service/AuditFindings.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/ServerWatch.h"
#include "app/shell/SecuritySettingsPage.h"
#include "data/agents/DT.h"
#include "data/vault/Host.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace hosts {

using kit::T;

namespace {

// Banners are one line; error texts a few sentences at most.
constexpr int bannerLimit = 255;
constexpr int errorLimit = 600;

kit::ColourRole toneColour(AuditCell::Tone tone)
{
    switch (tone) {
    case AuditCell::Tone::danger:
        return &T::danger;
    case AuditCell::Tone::warning:
        return &T::warning;
    case AuditCell::Tone::good:
        return &T::good;
    case AuditCell::Tone::plain:
        break;
    }
    return &T::text;
}

// The thin bar beside a finding, in the colour of its severity.
class SeverityBar final : public QWidget {
public:
    explicit SeverityBar(int severity) : _severity(severity)
    {
        setFixedSize(3, 34);
        setObjectName(QStringLiteral("audit-bar"));
    }
    QColor colour() const { return _severity == 2 ? T::danger() : _severity == 1 ? T::warning() : T::line(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour());
        p.drawRoundedRect(QRectF(rect()), 1.5, 1.5);
    }

private:
    int _severity;
};

kit::KitLabel *wrapped(const QString &text, QFont font, kit::ColourRole colour, const QString &name = {})
{
    auto *label = new kit::KitLabel(text, std::move(font), std::move(colour));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

void closeRoute(QWidget *inside)
{
    for (QWidget *w = inside; w; w = w->parentWidget())
        if (auto *layer = qobject_cast<kit::ModalLayer *>(w)) {
            for (const auto &route : kit::ModalHost::of(layer)->routes())
                if (route && route->layer() == layer) {
                    route->close(true);
                    return;
                }
        }
}

} // namespace

AuditCell auditCellOf(const app::ServerWatch &servers, const QString &hostId)
{
    const TilesTexts t(servers.language());
    const auto found = servers.audits().find(hostId);
    if (found == servers.audits().end()) return {t.t(QStringLiteral("notChecked"))};
    const app::HostAudit &audit = *found;
    if (audit.running) return {t.t(QStringLiteral("checking"))};
    if (!audit.error.isEmpty() || !audit.result) return {t.t(QStringLiteral("couldNotCheck"))};
    const int serious = audit.count(2), review = audit.count(1);
    if (serious > 0)
        return {t.t(QStringLiteral("serious"), {{QStringLiteral("n"), QString::number(serious)}}),
                AuditCell::Tone::danger, true};
    if (review > 0)
        return {t.t(QStringLiteral("toReview"), {{QStringLiteral("n"), QString::number(review)}}),
                AuditCell::Tone::warning, true};
    return {t.t(QStringLiteral("noIssues")), AuditCell::Tone::good, true};
}

QWidget *securityCell(app::ServerWatch &servers, const std::shared_ptr<vault::Host> &host)
{
    const AuditCell cell = auditCellOf(servers, host->id);
    if (!cell.opens) {
        auto *text = new kit::CellText(cell.text);
        text->setObjectName(QStringLiteral("security-") + host->id);
        return text;
    }
    auto *text = new kit::ElidedText(cell.text, T::font(13, 500), toneColour(cell.tone));
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    app::Guarded<app::ServerWatch> c(servers);
    auto *box = new kit::HoverBox(kit::HoverBox::Actions{[text, c, host] {
                                                             if (c) showAudit(text, *c, host);
                                                         },
                                                         {},
                                                         {},
                                                         false});
    box->setObjectName(QStringLiteral("security-") + host->id);
    box->setContent(text);
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return box;
}

QWidget *auditContent(const app::ServerWatch &servers, const vault::Host &host)
{
    const auto found = servers.audits().find(host.id);
    if (found == servers.audits().end()) return nullptr;
    const app::HostAudit audit = *found;
    const TilesTexts t(servers.language());
    const agents::DT danger(servers.language());
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("audit-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (!audit.running) {
        if (!audit.error.isEmpty())
            column->addWidget(wrapped(shownServerText(audit.error, errorLimit), T::font(13), &T::danger,
                                      QStringLiteral("audit-error")));
        if (audit.result) {
            auto *banner = wrapped(shownServerText(QString::fromStdString(audit.result->banner), bannerLimit),
                                   T::monoFont(11.5), &T::textMuted, QStringLiteral("audit-banner"));
            banner->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(banner);
            if (audit.result->items.empty())
                column->addWidget(wrapped(t.t(QStringLiteral("nothingToReview")), T::font(13), &T::text,
                                          QStringLiteral("audit-nothing")));
            int index = 0;
            for (const wire::AuditItem &item : sortedFindings(audit.result->items)) {
                auto *row = new QWidget;
                row->setObjectName(QStringLiteral("audit-finding-") + QString::number(index++));
                auto *layout = new QHBoxLayout(row);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->setSpacing(10);
                layout->addWidget(new SeverityBar(item.severity), 0, Qt::AlignTop);
                auto *texts = new QVBoxLayout;
                texts->setSpacing(2);
                texts->addWidget(wrapped(auditTitle(danger, item), T::font(13, 600), &T::text));
                // The core's explanations are the English wording of the reason codes.
                texts->addWidget(wrapped(auditExplanation(danger, item), T::font(12), &T::textMuted));
                layout->addLayout(texts, 1);
                column->addWidget(row);
            }
        }
    }
    column->addWidget(
        wrapped(t.t(QStringLiteral("auditAbout")), T::font(12), &T::textMuted, QStringLiteral("audit-about")));
    return content;
}

QCoro::Task<void> showAudit(QWidget *context, app::ServerWatch &servers, std::shared_ptr<vault::Host> host)
{
    if (!host) co_return;
    QWidget *content = auditContent(servers, *host);
    if (!content) co_return;
    const TilesTexts t(servers.language());
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("audit-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // On the card's own surface.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    content->setAutoFillBackground(false);
    content->setFixedWidth(460);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setFixedWidth(472);
    scroll->setMaximumHeight(440);
    scroll->setMinimumHeight(std::min(440, content->sizeHint().height()));
    auto *close = new kit::PrimaryButton(t.t(QStringLiteral("close")), nullptr);
    close->setObjectName(QStringLiteral("audit-close"));
    close->setOnPressed([close] { closeRoute(close); });
    const QString name = host->title(servers.language());
    auto *card = new kit::DialogCard(t.t(QStringLiteral("securityOf"), {{QStringLiteral("name"), name}}), scroll,
                                     {close});
    card->setObjectName(QStringLiteral("audit-dialog"));
    const kit::ModalOptions options;
    co_await kit::openDialog(context, card, options);
}

void checkServers(app::ServerWatch &servers, const std::vector<std::shared_ptr<vault::Host>> &hosts)
{
    shell::ServerCheckQueue::of(servers).check(hosts);
}

} // namespace hosts
