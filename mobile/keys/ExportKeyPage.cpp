#include "mobile/keys/ExportKeyPage.h"

#include "app/keys/service/ExportTargets.h"
#include "app/kit/QvGlyph.h"
#include "core_api/ShownText.h"
#include "data/keys/KeyTexts.h"
#include "data/keys/KeychainView.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/VaultEnums.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneMarks.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

namespace mobile::keys {

using ::keys::KeyTexts;

ExportKeyPage::ExportKeyPage(const vault::AppData &data, const QString &language,
                             std::function<void(std::shared_ptr<vault::Host>)> onChosen, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("export-page"));
    const KeyTexts t(language);
    const ::keys::KeychainView view(data, language);
    const auto hosts = ::keys::exportTargets(data, QString(), language);
    std::vector<QWidget *> tiles;
    QPointer<ExportKeyPage> self(this);
    for (const auto &host : hosts) {
        Tile::Parts parts;
        parts.leading = new EnvironmentSquare(
            static_cast<Environment>(static_cast<int>(vault::parseEnvironment(data.effectiveEnvironment(*host)))), 30,
            kit::QvGlyph::server);
        parts.leadingSize = 30;
        QString title = core::shownFromServer(host->title(language));
        if (const auto badge = view.vaultBadge(host->vaultId)) title += QStringLiteral(" · ") + *badge;
        parts.title = new TextBlock(title, Ws::body, Ws::label, 1);
        if (!host->label.isEmpty())
            parts.subtitle = new TextBlock(core::shownFromServer(host->address), Ws::footnote, Ws::secondary, 1);
        parts.trailing = new TileChevron;
        parts.key = QStringLiteral("export-to-") + host->id;
        parts.onTap = [self, host, onChosen] {
            if (!self) return;
            Haptic::select();
            Q_EMIT self->chosen(host);
            if (onChosen) onChosen(host);
        };
        auto *tile = new Tile(parts);
        tile->setObjectName(parts.key);
        tiles.push_back(tile);
    }
    Section::Options options;
    options.footer = hosts.empty() ? t.t("exportNone") : t.t("exportText");
    auto *section = new Section(tiles, options);
    section->setObjectName(QStringLiteral("export-section"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 44, 0, 0);
    column->addWidget(section);
    column->addStretch(1);
    LargePage::Options pageOptions;
    pageOptions.back = t.t("back");
    auto *page = new LargePage(t.t("addToServer"), {body}, pageOptions);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
}

ExportKeyPage::~ExportKeyPage() { Q_EMIT closing(); }

QCoro::Task<std::shared_ptr<vault::Host>> ExportKeyPage::ask(PhoneNavigator &navigator, const vault::AppData &data,
                                                             QString language)
{
    auto answer = std::make_shared<std::shared_ptr<vault::Host>>();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QPointer<PhoneNavigator> at(&navigator);
    auto *page = new ExportKeyPage(data, language, [answer, at](std::shared_ptr<vault::Host> host) {
        *answer = std::move(host);
        if (at) at->pop();
    });
    // Popped either way: by a choice above, or by the user going back.
    QObject::connect(page, &ExportKeyPage::closing, [promise] { promise->finish(); });
    navigator.push(page);
    QFuture<void> closed = promise->future();
    co_await closed;
    co_return *answer;
}

} // namespace mobile::keys
