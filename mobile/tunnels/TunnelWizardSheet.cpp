#include "mobile/tunnels/TunnelWizardSheet.h"

#include "app/sessions/OpenVault.h"
#include "app/tunnels/service/TunnelManager.h"
#include "app/tunnels/service/TunnelTexts.h"
#include "core_api/ShownText.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "mobile/files/sheets/Spinner.h"
#include "mobile/forms/PagesKit.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "mobile/snippets/PhoneSnippetTexts.h"
#include "mobile/tunnels/TunnelForm.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

namespace mobile::snippets {

namespace {

// One segment of the step bar: a 4-high bar with corners of 2, the step's name under it.
class StepSegment final : public QWidget {
public:
    StepSegment(QString name, bool reached, bool current) : _name(std::move(name)), _reached(reached), _current(current)
    {
        setAccessibleName(_name);
        setFixedHeight(24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush((_reached ? Ws::accent : Ws::fill).on(Ws::isDark(this)));
        p.drawRoundedRect(QRectF(0, 0, width(), 4), 2, 2);
        QFont font = Ws::caption.sized(12).font();
        font.setWeight(_current ? QFont::DemiBold : QFont::Normal);
        p.setFont(font);
        p.setPen((_current ? Ws::label : Ws::secondary).on(Ws::isDark(this)));
        p.drawText(QRectF(0, 8, width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(_name, Qt::ElideRight, width()));
    }

private:
    QString _name;
    bool _reached, _current;
};

struct DeviceWords {
    const char *language;
    const char *computer;
    const char *phone;
    const char *tablet;
};

// The desktop texts' phrases for this computer and their device forms, longest first.
const DeviceWords deviceWords[] = {
    {"en", "This computer", "This phone", "This tablet"},
    {"en", "this computer", "this phone", "this tablet"},
    {"es", "De este ordenador", "De este teléfono", "De esta tableta"},
    {"es", "este ordenador", "este teléfono", "esta tableta"},
    {"fr", "cet ordinateur", "ce téléphone", "cette tablette"},
    {"it", "questo computer", "questo telefono", "questo tablet"},
};

int portOf(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

QString deviceWording(const QString &text, const QString &language, bool tablet)
{
    QString out = text;
    const QString lang = l10n::TextTable::language(language);
    for (const DeviceWords &w : deviceWords) {
        if (lang != QLatin1String(w.language)) continue;
        const QRegularExpression word(
            QStringLiteral("\\b") + QRegularExpression::escape(QString::fromUtf8(w.computer)) + QStringLiteral("\\b"));
        out.replace(word, QString::fromUtf8(tablet ? w.tablet : w.phone));
    }
    return out;
}

TunnelWizardSheet::TunnelWizardSheet(app::OpenVault &vault, ::tunnels::TunnelManager *manager,
                                     std::function<void()> skip, std::function<void()> close, QWidget *parent)
    : QWidget(parent), _vault(vault), _manager(manager), _skip(std::move(skip)), _close(std::move(close))
{
    setObjectName(QStringLiteral("tunnel-wizard-sheet"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    rebuild();
}

bool TunnelWizardSheet::tablet() const
{
    const QWidget *top = window();
    const QSize size = top && top->width() > 0 ? top->size()
        : QGuiApplication::primaryScreen()     ? QGuiApplication::primaryScreen()->size()
                                               : QSize(390, 844);
    return std::min(size.width(), size.height()) >= 600;
}

QString TunnelWizardSheet::phone(const QString &text) const { return deviceWording(text, _vault.language(), tablet()); }

void TunnelWizardSheet::chooseKind(vault::ForwardKind kind)
{
    _state.chooseKind(kind);
    rebuild();
}

void TunnelWizardSheet::chooseHost(const QString &hostId)
{
    _state.rule.hostId = hostId;
    rebuild();
}

void TunnelWizardSheet::setStartNow(bool on)
{
    _state.startNow = on;
    rebuild();
}

void TunnelWizardSheet::back()
{
    if (_state.step == 0) {
        if (_close) _close();
        return;
    }
    --_state.step;
    rebuild();
}

void TunnelWizardSheet::next()
{
    vault::AppData &data = _vault.data();
    if (!_state.ready(data)) return;
    if (_state.step < 2) {
        ++_state.step;
        rebuild();
        return;
    }
    _state.nameIfUnnamed(::tunnels::TunnelTexts(_vault.language()));
    auto rule = std::make_shared<vault::PortRule>(_state.rule);
    data.add(rule);
    if (_state.startNow && _manager) _manager->start(rule);
    Haptic::success();
    if (_close) _close();
}

void TunnelWizardSheet::refreshBar()
{
    const ::tunnels::TunnelTexts t(_vault.language());
    const PhoneSnippetTexts words(_vault.language());
    QPointer<TunnelWizardSheet> self(this);
    auto *bar = new SheetBar(words.t("newTunnel"),
                             {.onCancel =
                                  [self] {
                                      if (self) self->back();
                                  },
                              .onDone = _state.ready(_vault.data()) ? std::function<void()>([self] {
                                  if (self) self->next();
                              })
                                                                    : std::function<void()>(),
                              .doneLabel = _state.step == 2 ? t.t("wizCreate") : t.t("wizNext"),
                              .cancelLabel = _state.step == 0 ? words.t("cancel") : words.t("back"),
                              .cancelKey = QStringLiteral("wiz-cancel"),
                              .doneKey = QStringLiteral("wiz-next")});
    if (_bar) {
        delete _column->replaceWidget(_bar, bar);
        _bar->hide();
        _bar->deleteLater();
    } else {
        _column->insertWidget(0, bar);
    }
    _bar = bar;
}

QWidget *TunnelWizardSheet::stepBar() const
{
    const ::tunnels::TunnelTexts t(_vault.language());
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("wiz-steps"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 12, 16, 4);
    row->setSpacing(6);
    const char *names[] = {"wizStepKind", "wizStepServer", "wizStepPorts"};
    for (int i = 0; i < 3; ++i) row->addWidget(new StepSegment(t.t(names[i]), i <= _state.step, i == _state.step), 1);
    return strip;
}

std::vector<QWidget *> TunnelWizardSheet::kindStep()
{
    const ::tunnels::TunnelTexts t(_vault.language());
    QPointer<TunnelWizardSheet> self(this);
    std::vector<QWidget *> tiles;
    for (vault::ForwardKind kind :
         {vault::ForwardKind::local, vault::ForwardKind::remote, vault::ForwardKind::dynamic}) {
        const ::tunnels::TunnelKindWords words = ::tunnels::tunnelKindWords(t, kind);
        Tile::Parts parts;
        parts.title = new TextBlock(words.title, Ws::body, Ws::label, 1, 600);
        parts.subtitle = new TextBlock(phone(words.text), Ws::footnote.sized(13), Ws::secondary, 4);
        parts.trailing = forms::checkMark(_state.rule.kind == kind);
        parts.onTap = [self, kind] {
            if (!self) return;
            Haptic::select();
            self->chooseKind(kind);
        };
        const auto name = vault::EnumNames<vault::ForwardKind>::names[size_t(kind)];
        parts.key = QStringLiteral("wiz-kind-") + QString::fromLatin1(name.data(), qsizetype(name.size()));
        tiles.push_back(new Tile(parts));
    }
    const QString example = phone(::tunnels::tunnelKindWords(t, _state.rule.kind).example);
    auto *skip = new ActionRow(
        t.t("wizSkip"),
        [self] {
            if (self && self->_skip) self->_skip();
        },
        ActionRow::Options{.key = QStringLiteral("wiz-skip")});
    return {new Section(tiles, {.footer = example}), new Section({skip}, {})};
}

std::vector<QWidget *> TunnelWizardSheet::serverStep()
{
    const ::tunnels::TunnelTexts t(_vault.language());
    QPointer<TunnelWizardSheet> self(this);
    std::vector<QWidget *> tiles;
    for (const auto &host : ::tunnels::wizardHosts(_vault.data())) {
        const QString id = host->id;
        Tile::Parts parts;
        parts.title = new TextBlock(core::shownFromServer(host->title(_vault.language())), Ws::body, Ws::label, 1);
        parts.subtitle = new TextBlock(core::shownFromServer(host->address), Ws::footnote.sized(13), Ws::secondary, 1);
        parts.trailing = forms::checkMark(_state.rule.hostId == id);
        parts.onTap = [self, id] {
            if (!self) return;
            Haptic::select();
            self->chooseHost(id);
        };
        parts.key = QStringLiteral("wiz-host-") + id;
        tiles.push_back(new Tile(parts));
    }
    auto *name = new FieldRow(PhoneSnippetTexts(_vault.language()).t("name"), _state.rule.label,
                              [self](const QString &text) {
                                  if (self) self->_state.rule.label = text;
                              },
                              {.placeholder = t.t("wizNameHint"), .key = QStringLiteral("wiz-name")});
    return {new Section(tiles, {.header = t.t("wizStepServer"), .footer = t.t("wizServerText")}),
            new Section({name}, {})};
}

std::vector<QWidget *> TunnelWizardSheet::portsStep()
{
    const ::tunnels::TunnelTexts t(_vault.language());
    const PhoneSnippetTexts words(_vault.language());
    QPointer<TunnelWizardSheet> self(this);
    const vault::ForwardKind kind = _state.rule.kind;
    const auto port = [&](const QString &label, int value, std::function<void(int)> set, const QString &key) {
        return new FieldRow(label, value == 0 ? QString() : QString::number(value),
                            [self, set](const QString &text) {
                                if (!self) return;
                                set(portOf(text));
                                self->portsEdited();
                            },
                            {.placeholder = words.t("required"), .keyboard = FieldRow::Keyboard::number, .key = key});
    };
    std::vector<QWidget *> rows;
    rows.push_back(port(
        kind == vault::ForwardKind::remote ? t.t("wizServerPort") : phone(t.t("wizMacPort")), _state.rule.bindPort,
        [self](int n) {
            if (self) self->_state.rule.bindPort = n;
        },
        QStringLiteral("wiz-bind-port")));
    if (kind != vault::ForwardKind::dynamic) {
        rows.push_back(
            new FieldRow(kind == vault::ForwardKind::remote ? phone(t.t("wizMacTarget")) : t.t("wizServerTarget"),
                         _state.rule.destAddress,
                         [self](const QString &text) {
                             if (!self) return;
                             self->_state.rule.destAddress = text;
                             self->portsEdited();
                         },
                         {.placeholder = words.t("required"),
                          .keyboard = FieldRow::Keyboard::url,
                          .key = QStringLiteral("wiz-dest")}));
        rows.push_back(port(
            words.t("port"), _state.rule.destPort,
            [self](int n) {
                if (self) self->_state.rule.destPort = n;
            },
            QStringLiteral("wiz-dest-port")));
    }
    const char *footer = kind == vault::ForwardKind::local ? "wizPortsLocal"
        : kind == vault::ForwardKind::remote               ? "wizPortsRemote"
                                                           : "wizPortsDynamic";
    auto *start = new ValueRow(t.t("wizStartNow"),
                               {.chevron = false,
                                .trailing = new HapticSwitch(
                                    _state.startNow,
                                    [self](bool on) {
                                        if (self) self->setStartNow(on);
                                    },
                                    (Ws::switchOn).on(Ws::isDark(this)), QStringLiteral("wiz-start-switch")),
                                .key = QStringLiteral("wiz-start")});
    auto *second = new Section({start}, {.footer = phone(_state.route(_vault.data(), _vault.language()))});
    _route = qobject_cast<TextBlock *>(second->footer());
    if (_route) _route->setObjectName(QStringLiteral("wiz-route"));
    return {new Section(rows, {.footer = phone(t.t(footer))}), second};
}

void TunnelWizardSheet::portsEdited()
{
    refreshBar();
    if (_route) _route->setText(phone(_state.route(_vault.data(), _vault.language())));
}

void TunnelWizardSheet::rebuild()
{
    refreshBar();
    if (_body) {
        _column->removeWidget(_body);
        _body->hide();
        _body->deleteLater();
    }
    std::vector<QWidget *> parts{stepBar()};
    const std::vector<QWidget *> step = _state.step == 0 ? kindStep() : _state.step == 1 ? serverStep() : portsStep();
    parts.insert(parts.end(), step.begin(), step.end());
    _body = new SheetList(parts, 32);
    _column->addWidget(_body, 1);
}

QCoro::Task<void> openTunnelWizard(QWidget *context, app::OpenVault &vault, ::tunnels::TunnelManager *manager)
{
    if (!context) co_return;
    QPointer<QWidget> alive(context);
    auto sheetRef = std::make_shared<QPointer<FittedSheet>>();
    auto skipped = std::make_shared<bool>(false);
    auto *wizard = new TunnelWizardSheet(
        vault, manager,
        [sheetRef, skipped] {
            *skipped = true;
            if (*sheetRef) (*sheetRef)->close();
        },
        [sheetRef] {
            if (*sheetRef) (*sheetRef)->close();
        });
    FittedSheet *sheet = FittedSheet::open(context, wizard);
    sheet->setObjectName(QStringLiteral("tunnel-wizard-frame"));
    *sheetRef = sheet;
    co_await files::untilClosed(sheet);
    if (!alive || !*skipped) co_return;
    co_await openTunnelForm(alive, vault, manager, nullptr);
}

} // namespace mobile::snippets
