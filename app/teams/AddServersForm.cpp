#include "app/teams/AddServersForm.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/teams/TeamParts.h"
#include "app/teams/views/TeamIcons.h"
#include "data/account/UntrustedName.h"
#include "data/teams/AddServers.h"
#include "data/teams/TeamTexts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace teams {

namespace {

constexpr char32_t folderIcon = 0xe2c7; // "folder"
constexpr char32_t serverIcon = 0xe875; // "dns"

QWidget *serverRow(const QString &key, char32_t glyph, const QString &title, const QString &second,
                   std::function<void(bool)> ticked)
{
    auto *row = new QWidget;
    row->setObjectName(key);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 6, 8, 6);
    line->setSpacing(10);
    auto *box = new QCheckBox;
    box->setObjectName(key + QStringLiteral("-tick"));
    // The box has no text of its own; a screen reader names it by the server or group it ticks.
    box->setAccessibleName(title);
    QObject::connect(box, &QCheckBox::toggled, row, [ticked](bool on) { ticked(on); });
    line->addWidget(box);
    line->addWidget(new kit::AnyIcon(kit::AnyIcon::Source(glyph), 16, &kit::T::textMuted));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(new kit::ElidedText(title, kit::T::font(13), &kit::T::text));
    if (!second.isEmpty()) texts->addWidget(new kit::ElidedText(second, kit::T::font(12), &kit::T::textMuted));
    line->addLayout(texts, 1);
    return row;
}

} // namespace

AddServersForm::AddServersForm(app::OpenVault &vault, QWidget *parent) : QWidget(parent), _vault(vault)
{
    setObjectName(QStringLiteral("add-servers"));
    const TeamTexts t(vault.language());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *why = new kit::KitLabel(t.t("addServersText"), kit::T::font(13), &kit::T::textMuted);
    why->setWordWrap(true);
    column->addWidget(why);
    const PersonalServers listed = personalServers(vault.data());
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    QPointer<AddServersForm> self(this);
    if (listed.empty()) {
        auto *none = new kit::KitLabel(t.t("noPersonalServers"), kit::T::font(13), &kit::T::textMuted);
        none->setAlignment(Qt::AlignCenter);
        none->setObjectName(QStringLiteral("add-servers-none"));
        rows->addStretch(1);
        rows->addWidget(none);
    }
    for (const auto &group : listed.groups) {
        const QString key = QStringLiteral("add-group-") + group->id;
        rows->addWidget(serverRow(key, folderIcon, account::untrustedText(group->label), {}, [self, key](bool on) {
            if (self) self->tick(key, on);
        }));
    }
    for (const auto &host : listed.hosts) {
        const QString key = QStringLiteral("add-host-") + host->id;
        const QString second = host->label.isEmpty() ? QString() : host->address;
        rows->addWidget(serverRow(key, serverIcon, host->title(vault.language()), second, [self, key](bool on) {
            if (self) self->tick(key, on);
        }));
    }
    rows->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    scroll->setFixedSize(460, 360);
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    column->addWidget(scroll);
    _cancel = formCancel(this, t.t("cancel"), QStringLiteral("add-servers-cancel"));
    _next = new kit::PrimaryButton(t.t("next"), nullptr);
    _next->setObjectName(QStringLiteral("add-servers-next"));
    refresh();
}

std::vector<QWidget *> AddServersForm::actions() const { return {_cancel, _next}; }

void AddServersForm::tick(const QString &key, bool on)
{
    static const QString hostKey = QStringLiteral("add-host-");
    static const QString groupKey = QStringLiteral("add-group-");
    QSet<QString> &set = key.startsWith(hostKey) ? _hosts : _groups;
    const QString id = key.mid(key.startsWith(hostKey) ? hostKey.size() : groupKey.size());
    if (on) set.insert(id);
    else set.remove(id);
    refresh();
}

vault::TransferSelection AddServersForm::selection() const
{
    return serversSelection(_hosts, _groups, personalServers(_vault.data()));
}

void AddServersForm::refresh()
{
    _next->setOnPressed(nextable() ? kit::ButtonFrame::Action([this] {
        if (_onNext) _onNext(selection());
        kit::closeDialogWith(this, true);
    })
                                   : kit::ButtonFrame::Action());
}

QCoro::Task<void> showAddServersDialog(QWidget *context, app::OpenVault &vault,
                                       std::function<void(QWidget *context, vault::TransferSelection)> next)
{
    const TeamTexts t(vault.language());
    QPointer<QWidget> where(context);
    auto *form = new AddServersForm(vault);
    // A copy of what was ticked, taken as Next closes the dialog.
    auto chosen = std::make_shared<vault::TransferSelection>();
    form->setOnNext([chosen](vault::TransferSelection selection) { *chosen = std::move(selection); });
    auto *card = new kit::DialogCard(t.t("addServersTeam"), form, form->actions());
    const kit::ModalOptions modal;
    auto opening = kit::openDialog(context, card, modal);
    const auto answer = co_await std::move(opening);
    if (!answer || !answer->toBool() || !where || !next) co_return;
    next(where, *chosen);
}

} // namespace teams
