#include "app/forms/ChainEditor.h"

#include "app/forms/FieldParts.h"
#include "app/forms/FieldTexts.h"
#include "app/forms/service/JumpChain.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/HoverBox.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "data/vault/AppData.h"
#include "data/vault/HostSettings.h"
#include "data/vault/Inherited.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace forms {

using kit::T;
using vault::HostSettings;

namespace {

std::shared_ptr<vault::Host> liveHost(const vault::AppData &data, const QString &id)
{
    for (const auto &host : data.hosts)
        if (host->id == id && !host->trashedAt) return host;
    return nullptr;
}

// One hop: a rounded card with its position, title and the move and remove buttons.
class HopRow final : public QWidget {
public:
    HopRow(QWidget *parent) : QWidget(parent) { setFixedHeight(30); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(T::line(), 1));
        p.setBrush(T::field());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

} // namespace

ChainEditor::ChainEditor(const QString &language, app::OpenVault &controller, std::optional<QStringList> chain,
                         std::optional<QStringList> inherited, Changed onChanged, const vault::Host *self,
                         std::optional<QString> vaultId, QWidget *parent)
    : QWidget(parent), _language(language), _controller(controller), _chain(std::move(chain)),
      _onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("chain-editor"));
    const FieldTexts t(language);
    const vault::AppData &data = controller.data();
    const QStringList inheritedIds = inherited.value_or(QStringList());
    const QString inheritedNames = vault::Inherited(data, std::nullopt).chainNames(inheritedIds);

    // Hosts that would bring the chain back to the edited host or pass a server twice are not
    // offered: a chain that loops is refused before it is stored.
    for (const auto &host : HostSettings::hopChoices(data, _chain, self ? self->id : QString(), vaultId)) {
        if (host->trashedAt) continue;
        if (!JumpChain::check(data, HostSettings::chainAdd(_chain, host->id), self, language)) _choices << host->id;
    }
    std::vector<std::shared_ptr<vault::Host>> hops;
    for (const QString &id : _chain.value_or(QStringList()))
        if (auto host = liveHost(data, id)) hops.push_back(host);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new FieldLabel(t.t("jumpServers"), this));

    auto report = [this](std::optional<QStringList> next) {
        if (_onChanged) _onChanged(std::move(next));
    };
    if (hops.empty()) {
        QString text;
        if (!_chain || inheritedIds.isEmpty())
            text = inheritedNames.isEmpty() ? t.t("direct") : t.fromGroup(inheritedNames);
        else text = t.t("connectsDirectly");
        column->addWidget(keyed(note(text, std::nullopt, this), QStringLiteral("chain-note")));
    } else {
        auto *rows = new QVBoxLayout;
        rows->setSpacing(2);
        for (size_t i = 0; i < hops.size(); ++i) {
            const auto &host = hops[i];
            const QString id = host->id;
            const QString title = host->title(t.language());
            auto *row = keyed(new HopRow(this), QStringLiteral("chain-hop-") + id);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(10, 0, 4, 0);
            line->setSpacing(4);
            auto *position = new kit::ElidedText(
                QString::number(i + 1), T::monoFont(12), [] { return T::textFaint(); }, row);
            position->setFixedWidth(18);
            line->addWidget(position);
            line->addWidget(new kit::ElidedText(
                                title, T::font(13), [] { return T::text(); }, row),
                            1);
            // Moves swap two shown hops where they stand in the stored chain, so ids of hosts
            // that are gone keep their places.
            auto swapWith = [this, report, id](int step, const std::vector<QString> &shown) {
                const auto at = std::find(shown.begin(), shown.end(), id) - shown.begin();
                const auto other = at + step;
                if (other < 0 || other >= qsizetype(shown.size())) return;
                QStringList next = _chain.value_or(QStringList());
                next.swapItemsAt(next.indexOf(id), next.indexOf(shown[size_t(other)]));
                report(next);
            };
            std::vector<QString> shown;
            for (const auto &h : hops) shown.push_back(h->id);
            std::function<void()> up, down;
            if (i > 0) up = [swapWith, shown] { swapWith(-1, shown); };
            if (i + 1 < hops.size()) down = [swapWith, shown] { swapWith(1, shown); };
            line->addWidget(
                keyed(iconButton(glyphs::arrowUp, t.t("moveUp", {{QStringLiteral("name"), title}}), up, row),
                      QStringLiteral("chain-up-") + id));
            line->addWidget(
                keyed(iconButton(glyphs::arrowDown, t.t("moveDown", {{QStringLiteral("name"), title}}), down, row),
                      QStringLiteral("chain-down-") + id));
            line->addWidget(keyed(iconButton(
                                      glyphs::close, t.t("remove", {{QStringLiteral("name"), title}}),
                                      [this, report, id] { report(HostSettings::chainRemove(_chain, id)); }, row),
                                  QStringLiteral("chain-remove-") + id));
            rows->addWidget(row);
        }
        column->addLayout(rows);
        // A stored chain (an import, an older edit) that loops is named, so it can be mended.
        if (const auto problem = JumpChain::check(data, _chain.value_or(QStringList()), self, language)) {
            column->addSpacing(6);
            column->addWidget(keyed(warningNote(problem->text, this), QStringLiteral("chain-problem")));
        }
    }
    column->addSpacing(6);

    auto *controls = new QWidget(this);
    auto *flow = new FlowLayout(controls, 6, 4);
    const bool active = !_choices.isEmpty();
    const QString addText = active ? t.t("addJump") : t.t("noHopChoices");
    _add = keyed(new kit::ButtonFrame(kit::ButtonTone::secondary, nullptr, 28, controls), QStringLiteral("chain-add"));
    _add->setPadding(QMarginsF(10, 0, 10, 0));
    _add->setCorners(6, 6, 6, 6);
    const QFont font = T::font(13);
    const double textWidth = std::min(QFontMetricsF(font).horizontalAdvance(addText) + 2, 320.0);
    _add->setContentPainter(
        [active, addText, font](QPainter &p, const QRectF &box, const QColor &) {
            const QColor colour = active ? T::text() : T::textMuted();
            double x = box.left();
            if (active) {
                kit::AnyIcon::paint(p, glyphs::add, QRectF(x, box.center().y() - 7, 14, 14), colour);
                x += 14 + 6;
            }
            p.setFont(font);
            p.setPen(colour);
            const QRectF textBox(x, box.top(), box.right() - x, box.height());
            p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetricsF(font).elidedText(addText, Qt::ElideRight, textBox.width()));
        },
        QSizeF(textWidth + (active ? 20 : 0), 16));
    _add->setToolTip(t.t("addJump"));
    _add->setSemanticLabel(addText);
    if (active) _add->setOnPressed([this] { openAddMenu(); });
    flow->addWidget(_add);
    if (!_chain && !inheritedIds.isEmpty())
        flow->addWidget(keyed(new kit::FlatButton(
                                  t.t("connectDirectly"), [report] { report(QStringList()); }, controls),
                              QStringLiteral("chain-direct")));
    if (_chain && _chain->isEmpty() && !inheritedIds.isEmpty())
        flow->addWidget(keyed(new kit::FlatButton(
                                  t.t("useGroupJumps"), [report] { report(std::nullopt); }, controls),
                              QStringLiteral("chain-use-group")));
    column->addWidget(controls);
}

QMenu *ChainEditor::openAddMenu()
{
    if (_choices.isEmpty() || !_add) return nullptr;
    const FieldTexts t(_language);
    QMenu *menu = kit::makeMenu(this);
    menu->setObjectName(QStringLiteral("chain-menu"));
    QPointer<ChainEditor> self(this);
    for (const QString &id : _choices) {
        const auto host = liveHost(_controller.data(), id);
        if (!host) continue;
        QAction *action = kit::addMenuItem(menu, id, host->title(t.language()), true,
                                           QStringLiteral("chain-pick-") + id);
        connect(action, &QAction::triggered, this, [self, id] {
            if (self && self->_onChanged) self->_onChanged(HostSettings::chainAdd(self->_chain, id));
        });
    }
    menu->popup(_add->mapToGlobal(QPoint(3, _add->height())));
    return menu;
}

} // namespace forms
