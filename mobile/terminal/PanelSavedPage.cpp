#include "mobile/terminal/PanelSavedPage.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/QvGlyph.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Tabs.h"
#include "app/workspace/views/PanelTexts.h"
#include "app/workspace/views/SavedCommandsPage.h"
#include "core_api/ShownText.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Snippet.h"
#include "mobile/connections/history/PanelHistoryPage.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/CodeLines.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/HoldRow.h"
#include "mobile/kit/ModelSections.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Ws.h"
#include "mobile/snippets/CommandForm.h"
#include "mobile/snippets/PhoneSnippetTexts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mobile::term {

namespace {

using workspace::PanelTexts;

constexpr char32_t savedRunIcon = 0xe039;  // play_circle_outline
constexpr char32_t savedAddIcon = 0xe145;  // add
constexpr char32_t savedPlayIcon = 0xe037; // play_arrow
constexpr char32_t savedEditIcon = 0xe3c9; // edit
constexpr char32_t savedCopyIcon = 0xe14d; // content_copy
constexpr int savedScriptLines = 3;

// A script under its label: at most three lines in the monospace face.
QWidget *savedScript(const QString &script)
{
    auto *text = new CodeLines(script, savedScriptLines, Ws::secondary, 13 * 1.35);
    text->setObjectName(QStringLiteral("tools-saved-script"));
    return text;
}

// The large mark of the empty page: the commands glyph in the tertiary colour.
class SavedEmptyMark final : public QWidget {
public:
    SavedEmptyMark() { setFixedSize(48, 48); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::AnyIcon::paint(p, kit::QvGlyph::commands, QRectF(rect()), Ws::tertiary.resolve(this));
    }
};

SheetAction savedMenuAction(const QString &label, kit::AnyIcon::Source icon, const char *value, bool danger = false)
{
    SheetAction action;
    action.label = label;
    action.icon = icon;
    action.value = QString::fromLatin1(value);
    action.key = QStringLiteral("tools-saved-menu-") + QString::fromLatin1(value);
    action.danger = danger;
    return action;
}

// The label, else the script on one line (its line breaks read as spaces).
QString savedTitle(const vault::Snippet &snippet)
{
    if (!snippet.label.isEmpty()) return core::shownFromServer(snippet.label);
    QString script = snippet.script.trimmed();
    script.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return core::shownFromServer(script);
}

} // namespace

PanelSavedPage::PanelSavedPage(app::OpenVault &vault, const std::shared_ptr<app::TerminalPane> &pane,
                               TerminalPanelHost &panel, Send paste, Send run, QWidget *parent)
    : QWidget(parent), _vault(vault), _pane(pane), _panel(panel), _paste(std::move(paste)), _run(std::move(run))
{
    setObjectName(QStringLiteral("tools-saved"));
    const PanelTexts texts(_vault.language());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The search field with the button for a new command beside it.
    QPointer<PanelSavedPage> self(this);
    auto *top = new QWidget;
    auto *topLine = new QHBoxLayout(top);
    topLine->setContentsMargins(16, 12, 8, 4);
    topLine->setSpacing(4);
    topLine->addWidget(_panel.searchField(texts.t(QStringLiteral("searchSaved")), QStringLiteral("tools-saved-search"),
                                          [self](const QString &text) {
                                              if (self) self->setSearch(text);
                                          }),
                       1);
    auto *add = new BarButton(
        kit::AnyIcon::Source(savedAddIcon), texts.t(QStringLiteral("newCommand")),
        [self] {
            if (self) self->edit();
        },
        std::nullopt, QStringLiteral("tools-saved-add"));
    topLine->addWidget(add);
    column->addWidget(top);

    _stateColumn = new QVBoxLayout;
    _stateColumn->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_stateColumn);
    // A command keeps its row while the vault changes around it (a sync, an edit elsewhere): a
    // press held on it stays put.
    _lists = new ModelSections([this](const kit::RowsModel &rows, int at) { return row(rows, at); });
    column->addWidget(_lists);
    // Room below the last row for the bottom inset of the sheet.
    column->addSpacing(32);
    column->addStretch(1);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    connect(&_vault.data(), &vault::AppData::updated, this, &PanelSavedPage::refresh);
    refresh();
}

PanelSavedPage::~PanelSavedPage() { *_alive = false; }

void PanelSavedPage::showEvent(QShowEvent *)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Ws::page.resolve(this));
    palette.setColor(QPalette::WindowText, Ws::label.resolve(this));
    setPalette(palette);
    setAutoFillBackground(true);
}

void PanelSavedPage::setSearch(const QString &text)
{
    _query = text;
    refresh();
}

void PanelSavedPage::refresh()
{
    _listed.clear();
    const auto pane = _pane.lock();
    const bool none = _vault.data().shownSnippets().empty();
    const PanelTexts texts(_vault.language());
    const workspace::SavedCommandLists lists = none
        ? workspace::SavedCommandLists{}
        : workspace::savedCommandsFor(_vault, pane ? pane->host().get() : nullptr, _query);
    std::vector<ModelSections::Part> parts;
    const auto section = [&](const vault::ItemList<vault::Snippet> &snippets, const QString &header,
                             const QString &key) {
        ModelSections::Part &part = parts.emplace_back();
        part.id = key;
        part.key = key;
        part.header = header;
        for (const auto &snippet : snippets) {
            _listed.push_back(snippet);
            part.rows.push_back(
                {snippet->id,
                 QVariant::fromValue(
                     Line{savedTitle(*snippet), snippet->label.isEmpty() ? QString() : snippet->script.trimmed()})});
        }
    };
    const bool here = !lists.forThisServer.empty();
    if (here)
        section(lists.forThisServer, texts.t(QStringLiteral("forThisServer")), QStringLiteral("tools-saved-here"));
    if (!lists.others.empty())
        section(lists.others, here ? texts.t(QStringLiteral("allCommands")) : QString(),
                QStringLiteral("tools-saved-all"));
    const bool matched = !parts.empty();
    _lists->setSections(std::move(parts));
    _lists->setVisible(matched);
    showState(none ? State::empty : matched ? State::listed : State::nothing);
}

void PanelSavedPage::showState(State state)
{
    if (state == _state) return;
    _state = state;
    if (_stateView) {
        _stateColumn->removeWidget(_stateView);
        _stateView->hide();
        _stateView->setParent(nullptr);
        _stateView->deleteLater();
        _stateView = nullptr;
    }
    if (state == State::empty) {
        _stateView = emptyState();
    } else if (state == State::nothing) {
        const PanelTexts texts(_vault.language());
        auto *none = new TextBlock(texts.t(QStringLiteral("nothingMatches")), Ws::subhead, Ws::secondary, 2, 0,
                                   Qt::AlignHCenter);
        none->setObjectName(QStringLiteral("tools-saved-nothing"));
        _stateView = new QWidget;
        auto *line = new QVBoxLayout(_stateView);
        line->setContentsMargins(24, 32, 24, 24);
        line->addWidget(none);
    }
    if (_stateView) _stateColumn->addWidget(_stateView);
}

QWidget *PanelSavedPage::emptyState()
{
    const PanelTexts texts(_vault.language());
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("tools-saved-empty-state"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(32, 40, 32, 24);
    column->setSpacing(14);
    column->addWidget(new SavedEmptyMark, 0, Qt::AlignHCenter);
    auto *text = new TextBlock(texts.t(QStringLiteral("savedEmpty")), Ws::subhead, Ws::secondary, 4, 0,
                               Qt::AlignHCenter);
    text->setObjectName(QStringLiteral("tools-saved-empty"));
    column->addWidget(text);
    QPointer<PanelSavedPage> self(this);
    PhoneButton::Options options;
    options.icon = kit::AnyIcon::Source(savedAddIcon);
    options.kind = PhoneButtonKind::tinted;
    options.height = 44;
    options.expand = false;
    options.key = QStringLiteral("tools-saved-new");
    auto *make = new PhoneButton(
        texts.t(QStringLiteral("newCommand")),
        [self] {
            if (self) self->edit();
        },
        options);
    column->addWidget(make, 0, Qt::AlignHCenter);
    return box;
}

QWidget *PanelSavedPage::row(const kit::RowsModel &rows, int at)
{
    const PanelTexts texts(_vault.language());
    const QString id = rows.at(at).id;
    const Line line = rows.value<Line>(at);
    QPointer<PanelSavedPage> self(this);
    // The row acts on the command as the vault holds it when pressed: one gone meanwhile is left
    // alone.
    const auto current = [self, id]() -> std::shared_ptr<vault::Snippet> {
        return self ? self->_vault.data().snippet(id) : nullptr;
    };
    return new HoldRow(
        [&](HoldRow::Consume consume) -> QWidget * {
            Tile::Parts parts;
            auto *title = new TextBlock(line.title, Ws::body, Ws::label);
            title->setObjectName(QStringLiteral("tools-saved-title"));
            parts.title = title;
            if (!line.script.isEmpty()) parts.subtitle = savedScript(line.script);
            parts.trailing = new BarButton(
                kit::AnyIcon::Source(savedRunIcon), texts.t(QStringLiteral("run")),
                [self, current] {
                    if (const auto snippet = current()) self->run(*snippet);
                },
                std::nullopt, QStringLiteral("tools-saved-run-") + id);
            parts.padding = QMargins(16, 6, 4, 6);
            parts.key = QStringLiteral("tools-saved-") + id;
            parts.onTap = [self, current, consume] {
                // The release that ends a hold is not a tap.
                if (consume() || !self) return;
                if (const auto snippet = current()) self->paste(*snippet);
            };
            return new Tile(parts);
        },
        [self, current] {
            if (const auto snippet = current()) self->menu(snippet);
        });
}

void PanelSavedPage::handOff(const QString &script, bool running)
{
    // Closing the panel may take the page with it: the action and the script are held first.
    const Send send = running ? _run : _paste;
    const QString text = script;
    Haptic::light();
    _panel.close();
    if (send) send(text);
}

void PanelSavedPage::paste(const vault::Snippet &snippet) { handOff(snippet.script, false); }

void PanelSavedPage::run(const vault::Snippet &snippet) { handOff(snippet.script, true); }

QCoro::Task<void> PanelSavedPage::menu(std::shared_ptr<vault::Snippet> snippet)
{
    const PanelTexts texts(_vault.language());
    const bool writable = _vault.data().canWriteIn(snippet->vaultId);
    std::vector<SheetAction> actions{savedMenuAction(texts.t(QStringLiteral("run")), savedPlayIcon, "run")};
    if (writable) actions.push_back(savedMenuAction(texts.t(QStringLiteral("edit")), savedEditIcon, "edit"));
    actions.push_back(savedMenuAction(texts.t(QStringLiteral("duplicate")), savedCopyIcon, "duplicate"));
    if (writable)
        actions.push_back(savedMenuAction(texts.t(QStringLiteral("delete")), kit::QvGlyph::trash, "delete", true));
    const auto alive = _alive;
    const QString title = savedTitle(*snippet);
    // The hold menu: a medium haptic, then the sheet titled with the command.
    Haptic::medium();
    auto choosing = PhoneDialogs::chooseAction(this, std::move(actions), title);
    const QString chosen = (co_await choosing).toString();
    if (!*alive || chosen.isEmpty()) co_return;
    if (chosen == QLatin1String("run")) run(*snippet);
    else if (chosen == QLatin1String("edit")) co_await edit(snippet);
    else if (chosen == QLatin1String("duplicate")) workspace::duplicateSavedCommand(_vault, *snippet);
    else if (chosen == QLatin1String("delete")) co_await remove(snippet);
}

QCoro::Task<void> PanelSavedPage::edit(std::shared_ptr<vault::Snippet> snippet)
{
    auto opening = snippets::openCommandForm(this, _vault, std::move(snippet));
    co_await opening;
}

QCoro::Task<void> PanelSavedPage::remove(std::shared_ptr<vault::Snippet> snippet)
{
    const snippets::PhoneSnippetTexts t(_vault.language());
    const auto alive = _alive;
    const QString title = t.t("removeTitle");
    const QString text = snippet->label.isEmpty()
        ? t.t("removeTrash")
        : t.t("removeNamed", {{QStringLiteral("label"), core::shownFromServer(snippet->label)}});
    const bool yes = co_await PhoneDialogs::confirmRemove(this, title, text);
    if (!yes || !*alive) co_return;
    if (_vault.data().snippet(snippet->id)) _vault.data().trash(snippet);
}

} // namespace mobile::term
