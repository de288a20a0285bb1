#include "mobile/forms/ChainPage.h"

#include "app/forms/service/JumpChain.h"
#include "data/vault/AppData.h"
#include "data/vault/HostSettings.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"

#include <QAction>
#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace mobile::forms {

namespace {

// The position of a hop in a filled circle.
class HopNumber final : public QWidget {
public:
    explicit HopNumber(int n) : _n(n)
    {
        setFixedSize(22, 22);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Ws::fill.resolve(this));
        p.drawEllipse(rect());
        QFont f = Ws::caption.font(600);
        f.setPixelSize(12);
        p.setFont(f);
        p.setPen(Ws::secondary.resolve(this));
        p.drawText(rect(), Qt::AlignCenter, QString::number(_n));
    }

private:
    int _n;
};

// A small icon button of a row.
class RowIconButton final : public PhonePress {
public:
    RowIconButton(char32_t icon, const RoleColor &colour, const QString &key, const QString &label,
                  std::function<void()> onTap)
        : PhonePress(key), _icon(icon), _colour(colour)
    {
        setFixedSize(40, 44);
        setAccessibleName(label);
        setHighlight(false);
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
            if (onTap) onTap();
        });
    }

protected:
    void paintContent(QPainter &p) override { phoneicon::paint(p, _icon, rect(), 22, _colour.resolve(this)); }

private:
    char32_t _icon;
    RoleColor _colour;
};

// The drag handle: a press and a release over another hop's row moves the hop there.
class DragHandle final : public QWidget {
public:
    DragHandle(const QString &key, std::function<void(int dy)> onDrop) : _onDrop(std::move(onDrop))
    {
        setObjectName(key);
        setFixedSize(44, 44);
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        phoneicon::paint(p, icons::dragHandle, rect(), 22, Ws::tertiary.resolve(this));
    }
    void mousePressEvent(QMouseEvent *event) override { _start = event->globalPosition().y(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (_onDrop) _onDrop(int(event->globalPosition().y() - _start));
    }

private:
    std::function<void(int)> _onDrop;
    double _start = 0;
};

} // namespace

ChainPage::ChainPage(vault::AppData &data, const QString &language, std::optional<QStringList> chain,
                     std::optional<QStringList> inherited, QString hostId, std::optional<QString> vaultId,
                     Changed onChanged, Check check, QWidget *parent)
    : SettingsPage(PagesTexts(language).t("jumpServers"), PagesTexts(language).t("back"), parent), _data(data),
      _t(language), _chain(std::move(chain)), _inherited(std::move(inherited)), _hostId(std::move(hostId)),
      _vaultId(std::move(vaultId)), _onChanged(std::move(onChanged)), _check(std::move(check))
{
    setObjectName(QStringLiteral("chain-page"));
}

ChainPage::Check ChainPage::checkFor(const vault::AppData &data, const QString &hostId, const QString &language)
{
    return [&data, hostId, language](const QStringList &chain) -> std::optional<QString> {
        const auto target = data.host(hostId);
        if (const auto problem = ::forms::JumpChain::check(data, chain, target.get(), language)) return problem->text;
        return std::nullopt;
    };
}

QStringList ChainPage::shownHops() const
{
    QStringList out;
    for (const QString &id : _chain.value_or(QStringList()))
        if (_data.host(id)) out << id;
    return out;
}

void ChainPage::set(std::optional<QStringList> chain)
{
    Haptic::select();
    if (chain && _check) {
        if (auto problem = _check(*chain)) {
            _refusal = *problem;
            rebuild();
            return;
        }
    }
    _refusal.clear();
    _chain = std::move(chain);
    rebuild();
    if (_onChanged) _onChanged(_chain);
}

void ChainPage::moveShown(int from, int to)
{
    const QStringList shown = shownHops();
    if (from < 0 || from >= shown.size() || to < 0 || to >= shown.size() || from == to) return;
    const QStringList stored = _chain.value_or(QStringList());
    // The stored list may hold hops that are not shown (in the trash): the moved hop goes right
    // after (moving down) or right before (moving up) the shown hop whose place it takes.
    const int storedFrom = int(stored.indexOf(shown[from]));
    const int anchor = int(stored.indexOf(shown[to]));
    const int target = to > from ? anchor + 1 : anchor;
    set(vault::HostSettings::chainMove(stored, storedFrom, target));
}

std::vector<QWidget *> ChainPage::build()
{
    std::vector<QWidget *> sections;
    QPointer<ChainPage> self(this);
    const QStringList inherited = _inherited.value_or(QStringList());
    QStringList names;
    for (const QString &id : inherited)
        if (const auto host = _data.host(id)) names << host->title(_t.language());
    const QString inheritedNames = names.join(QStringLiteral(" > "));
    const QStringList shown = shownHops();

    std::vector<QWidget *> rows;
    if (!shown.isEmpty()) {
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("chain-list"));
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (int i = 0; i < shown.size(); ++i) {
            const auto host = _data.host(shown[i]);
            const QString id = host->id;
            const QString title = host->title(_t.language());
            auto *row = new QWidget;
            row->setObjectName(QStringLiteral("chain-hop-") + id);
            row->setMinimumHeight(52);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(4, 6, 4, 6);
            line->setSpacing(6);
            line->addWidget(new RowIconButton(icons::removeCircle, Ws::danger, QStringLiteral("chain-remove-") + id,
                                              _t.t("remove", {{QStringLiteral("name"), title}}), [self, id] {
                                                  if (self)
                                                      self->set(vault::HostSettings::chainRemove(self->_chain, id));
                                              }));
            line->addWidget(new HopNumber(i + 1));
            auto *texts = new QVBoxLayout;
            texts->setSpacing(1);
            texts->addWidget(new TextBlock(title, Ws::body, Ws::label, 1));
            if (!host->label.isEmpty())
                texts->addWidget(new TextBlock(host->address, Ws::footnote.sized(13), Ws::secondary, 1));
            line->addLayout(texts, 1);
            const int count = int(shown.size());
            line->addWidget(new DragHandle(QStringLiteral("chain-handle-") + id, [self, i, count](int dy) {
                if (!self) return;
                const int steps = dy / 52;
                self->moveShown(i, std::clamp(i + steps, 0, count - 1));
            }));
            if (i > 0) {
                auto *up = new QAction(_t.t("moveUp", {{QStringLiteral("name"), title}}), row);
                up->setObjectName(QStringLiteral("chain-up-") + id);
                connect(up, &QAction::triggered, row, [self, i] {
                    if (self) self->moveShown(i, i - 1);
                });
                row->addAction(up);
            }
            if (i < count - 1) {
                auto *down = new QAction(_t.t("moveDown", {{QStringLiteral("name"), title}}), row);
                down->setObjectName(QStringLiteral("chain-down-") + id);
                connect(down, &QAction::triggered, row, [self, i] {
                    if (self) self->moveShown(i, i + 1);
                });
                row->addAction(down);
            }
            column->addWidget(row);
        }
        rows.push_back(list);
    } else {
        QString state;
        if (_chain && _chain->isEmpty() && !inherited.isEmpty()) state = _t.t("chainSkipsGroup");
        else if (inheritedNames.isEmpty()) state = _t.t("directConnection");
        else state = _t.fromGroup(inheritedNames);
        auto *line = new TextBlock(state, Ws::body, Ws::secondary, 3);
        line->setObjectName(QStringLiteral("chain-state"));
        line->setContentsMargins(16, 12, 16, 12);
        rows.push_back(line);
    }
    sections.push_back(new Section(rows, {.footer = _t.t("chainFooter")}));

    if (!inherited.isEmpty() && shown.isEmpty()) {
        const bool direct = _chain && _chain->isEmpty();
        Tile::Parts parts;
        parts.title = new TextBlock(_t.t("connectDirectly"), Ws::body, Ws::label, 1);
        parts.trailing = new HapticSwitch(
            direct,
            [self](bool on) {
                if (!self) return;
                if (on) self->set(QStringList());
                else self->set(std::nullopt);
            },
            Ws::switchOn.resolve(this), QStringLiteral("chain-direct"));
        sections.push_back(new Section({new Tile(std::move(parts))}, {}));
    }

    std::vector<QWidget *> adds;
    for (const auto &host : vault::HostSettings::hopChoices(_data, _chain, _hostId, _vaultId)) {
        const QString id = host->id;
        adds.push_back(new PlusRow(
            host->title(_t.language()), host->address,
            [self, id] {
                if (self) self->set(vault::HostSettings::chainAdd(self->_chain, id));
            },
            QStringLiteral("chain-add-") + id));
    }
    Section::Options addOptions{.header = _t.t("addJump")};
    if (adds.empty()) addOptions.footer = _t.t("noJumpChoice");
    if (!_refusal.isEmpty()) {
        addOptions.footer = _refusal;
        addOptions.footerIsError = true;
    }
    sections.push_back(new Section(adds, addOptions));
    return sections;
}

} // namespace mobile::forms
