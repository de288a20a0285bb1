#include "mobile/snippets/CommandForm.h"

#include "app/sessions/OpenVault.h"
#include "core_api/ShownText.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Snippet.h"
#include "l10n/gen/Texts.h"
#include "mobile/files/sheets/Spinner.h"
#include "mobile/forms/ServerForm.h"
#include "mobile/hosts/PhoneImport.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/AutoSaveSheetBar.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/SheetHolds.h"
#include "mobile/kit/TextAreaRow.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/snippets/PhoneSnippetTexts.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <any>

namespace mobile::snippets {

struct CommandForm::Values {
    QString label;
    QString script;
    std::optional<QString> package;
    QSet<QString> targets;
};

namespace {

// The script as stored: white space and line breaks at its end removed.
QString withoutTrailingSpace(const QString &script)
{
    qsizetype end = script.size();
    while (end > 0 && script.at(end - 1).isSpace()) --end;
    return script.left(end);
}

} // namespace

CommandForm::CommandForm(app::OpenVault &vault, std::shared_ptr<vault::Snippet> snippet, std::optional<QString> vaultId,
                         QWidget *parent)
    : SettingsPage(QString(), QString(), parent), FormAutoSaving(this), _vault(vault), _snippet(std::move(snippet)),
      _vaultId(std::move(vaultId))
{
    setObjectName(QStringLiteral("command-form"));
    if (_snippet) {
        _label = _snippet->label;
        _script = _snippet->script;
        _package = _snippet->package;
        if (_snippet->targetIds)
            for (const QString &id : *_snippet->targetIds) _targets.insert(id);
        startFormAutoSave(
            [this] {
                return std::any(Values{_label, _script, _package, _targets});
            },
            [this] {
                QStringList ids(_targets.begin(), _targets.end());
                ids.sort();
                nlohmann::json ordered = nlohmann::json::array();
                for (const QString &id : ids) ordered.push_back(id.toStdString());
                return QString::fromStdString(
                    nlohmann::json::array({_label.toStdString(), _script.toStdString(),
                                           _package ? nlohmann::json(_package->toStdString()) : nlohmann::json(),
                                           ordered})
                        .dump());
            },
            [this](const std::any &value) {
                const auto &v = std::any_cast<const Values &>(value);
                _label = v.label;
                _script = v.script;
                _package = v.package;
                _targets = v.targets;
            },
            [this] {
                // A stored command keeps its script rather than losing it to a cleared field.
                if (_script.trimmed().isEmpty()) return false;
                apply();
                return true;
            });
    }
    _hold = new SheetHold(this);
    changed();
    _dirty = false;
}

CommandForm::~CommandForm()
{
    deactivate();
    dispose();
}

void CommandForm::showEvent(QShowEvent *event)
{
    SettingsPage::showEvent(event);
    _hold->apply();
}

void CommandForm::changed()
{
    _dirty = true;
    QPointer<CommandForm> self(this);
    _hold->set(!autoSaver(), [self](SheetHolds::Answer answer) {
        if (!self || !self->_dirty) return answer(true);
        [](QCoro::Task<bool> ask, SheetHolds::Answer answer) -> QCoro::Task<void> {
            answer(co_await ask);
        }(forms::ServerForm::confirmDiscard(self, self->_vault.language()), std::move(answer));
    });
    watchForm();
}

void CommandForm::setLabel(const QString &label)
{
    _label = label;
    changed();
}

void CommandForm::setScript(const QString &script)
{
    _script = script;
    changed();
}

QString CommandForm::targetsText() const
{
    const l10n::P4 p4(_vault.language());
    if (_targets.isEmpty()) return p4.targetsNone();
    int n = 0;
    for (const auto &host : _vault.data().hosts) n += _targets.contains(host->id) ? 1 : 0;
    return p4.targetsShort(QString::number(n));
}

void CommandForm::apply()
{
    vault::AppData &data = _vault.data();
    std::shared_ptr<vault::Snippet> target = _snippet;
    const bool isNew = !target;
    if (isNew) {
        target = std::make_shared<vault::Snippet>();
        target->vaultId = _vaultId;
    }
    target->label = _label.trimmed();
    target->script = withoutTrailingSpace(_script);
    target->package = _package;
    QStringList ids;
    for (const auto &host : data.hosts)
        if (_targets.contains(host->id)) ids << host->id;
    target->targetIds = ids.isEmpty() ? std::nullopt : std::optional<QStringList>(ids);
    if (isNew) {
        data.add(target);
        _snippet = target;
    }
    data.changed();
    data.discardBlankEntries();
    if (isNew && !data.snippet(target->id)) _snippet.reset();
}

FittedSheet *CommandForm::sheet() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *fitted = qobject_cast<FittedSheet *>(w)) return fitted;
    return nullptr;
}

void CommandForm::closeSheet()
{
    _hold->set(false);
    if (FittedSheet *fitted = sheet()) fitted->close();
    else if (PhoneNavigator *navigator = PhoneNavigator::of(this)) navigator->pop();
}

void CommandForm::done()
{
    if (vault::AutoSaver *saver = autoSaver()) saver->flush();
    else apply();
    _dirty = false;
    closeSheet();
}

void CommandForm::cancel()
{
    // The hold asks before edits are dropped.
    if (FittedSheet *fitted = sheet()) fitted->close();
    else if (PhoneNavigator *navigator = PhoneNavigator::of(this)) navigator->pop();
}

QCoro::Task<void> CommandForm::chooseFolder()
{
    QPointer<CommandForm> self(this);
    const l10n::P4 p4(_vault.language());
    const PhoneSnippetTexts t(_vault.language());
    std::vector<SheetAction> rows;
    const auto row = [&rows](const QString &label, const QString &value, const QString &key) {
        SheetAction action;
        action.label = label;
        action.value = value;
        action.key = key;
        rows.push_back(std::move(action));
    };
    row(p4.noFolder(), QStringLiteral("none"), QStringLiteral("package-none"));
    for (const QString &name : _vault.data().snippetPackages())
        row(name, QStringLiteral("folder:") + name, QStringLiteral("package-") + name);
    row(p4.newFolder(), QStringLiteral("new"), QStringLiteral("package-new"));
    const QString title = p4.folder();
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, std::move(rows), title);
    if (!self || !chosen.isValid()) co_return;
    const QString value = chosen.toString();
    if (value == QLatin1String("none")) {
        _package.reset();
    } else if (value.startsWith(QLatin1String("folder:"))) {
        _package = value.mid(7);
    } else {
        const QString newTitle = p4.newFolder(), hint = p4.folderHint(), save = t.t("save"), initial;
        const std::optional<QString> typed = co_await PhoneDialogs::askText(this, newTitle, hint, initial, save);
        if (!self || !typed || typed->trimmed().isEmpty()) co_return;
        _package = typed->trimmed();
    }
    changed();
    rebuild();
}

QCoro::Task<void> CommandForm::chooseTargets()
{
    QPointer<CommandForm> self(this);
    const l10n::P4 p4(_vault.language());
    TargetsSheet::Options options{p4.defaultTargets(), PhoneSnippetTexts(_vault.language()).t("done"),
                                  p4.targetsFooter()};
    const std::optional<QSet<QString>> chosen = co_await pickTargets(this, _vault, _targets, std::move(options));
    if (!self || !chosen) co_return;
    _targets = *chosen;
    changed();
    rebuild();
}

QWidget *CommandForm::makeBar()
{
    const PhoneSnippetTexts t(_vault.language());
    return formSheetBar(this, &CommandForm::done, &CommandForm::cancel,
                        {.autoSavingTitle = t.t("editCommand"),
                         .title = _snippet ? t.t("editCommand") : t.t("newCommand"),
                         .doneLabel = t.t("done"),
                         .cancelLabel = t.t("cancel"),
                         .keyStem = QStringLiteral("command")});
}

std::vector<QWidget *> CommandForm::build()
{
    QPointer<CommandForm> self(this);
    const PhoneSnippetTexts t(_vault.language());
    const l10n::P4 p4(_vault.language());
    std::vector<QWidget *> sections;
    sections.push_back(new Section(
        {new FieldRow(t.t("name"), _label,
                      [self](const QString &text) {
                          if (self) self->setLabel(text);
                      },
                      {.placeholder = t.t("required"), .autofocus = !_snippet, .key = QStringLiteral("command-name")})},
        {}));
    auto *script = new TextAreaRow(
        _script,
        [self](const QString &text) {
            if (self) self->setScript(text);
        },
        QStringLiteral("uptime"), 5);
    script->setObjectName(QStringLiteral("command-script"));
    sections.push_back(new Section({script}, {.header = t.t("command")}));
    std::vector<QWidget *> rows;
    rows.push_back(new ValueRow(p4.folder(),
                                {.value = _package ? *_package : p4.noFolder(),
                                 .onTap =
                                     [self] {
                                         if (self) self->chooseFolder();
                                     },
                                 .key = QStringLiteral("command-package")}));
    rows.push_back(new ValueRow(p4.defaultTargets(),
                                {.value = targetsText(),
                                 .onTap =
                                     [self] {
                                         if (self) self->chooseTargets();
                                     },
                                 .key = QStringLiteral("command-targets")}));
    sections.push_back(new Section(rows, {.footer = p4.targetsFooter()}));
    return sections;
}

QCoro::Task<void> openCommandForm(QWidget *context, app::OpenVault &vault, std::shared_ptr<vault::Snippet> snippet)
{
    QPointer<QWidget> alive(context);
    if (!context) co_return;
    CommandForm *form = nullptr;
    if (snippet) {
        if (!vault.data().canWriteIn(snippet->vaultId)) co_return;
        form = new CommandForm(vault, std::move(snippet), std::nullopt);
    } else {
        const QString title = PhoneSnippetTexts(vault.language()).t("newCommand");
        const auto chosen = co_await hosts::pickVaultPhone(context, vault, title);
        if (!alive || !chosen) co_return;
        form = new CommandForm(vault, nullptr, chosen->vaultId);
    }
    FittedSheet *sheet = FittedSheet::open(context, form);
    sheet->setObjectName(QStringLiteral("command-form-sheet"));
    co_await files::untilClosed(sheet);
}

// --- the servers sheet ---

TargetsSheet::TargetsSheet(app::OpenVault &vault, QSet<QString> chosen, Options options,
                           std::function<void(std::optional<QSet<QString>>)> answer, QWidget *parent)
    : QWidget(parent), _vault(vault), _chosen(std::move(chosen)), _options(std::move(options)),
      _answer(std::move(answer))
{
    setObjectName(QStringLiteral("targets-sheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const PhoneSnippetTexts t(_vault.language());
    QPointer<TargetsSheet> self(this);
    column->addWidget(new SheetBar(_options.title,
                                   {.onCancel =
                                        [self] {
                                            if (self && self->_answer) self->_answer(std::nullopt);
                                        },
                                    .onDone =
                                        [self] {
                                            if (self && self->_answer) self->_answer(self->_chosen);
                                        },
                                    .doneLabel = _options.doneLabel,
                                    .cancelLabel = t.t("cancel"),
                                    .cancelKey = QStringLiteral("targets-cancel"),
                                    .doneKey = QStringLiteral("targets-done")}));
    rebuild();
}

std::vector<std::shared_ptr<vault::Host>> TargetsSheet::offered() const
{
    const vault::AppData &data = _vault.data();
    std::vector<std::shared_ptr<vault::Host>> out;
    for (const auto &host : data.hosts)
        if (host->protocol == vault::HostProtocol::ssh && !host->address.trimmed().isEmpty()) out.push_back(host);
    return out;
}

void TargetsSheet::toggle(const QString &hostId)
{
    if (!_chosen.remove(hostId)) _chosen.insert(hostId);
    rebuild();
}

void TargetsSheet::rebuild()
{
    if (_list) {
        layout()->removeWidget(_list);
        _list->hide();
        _list->deleteLater();
    }
    QPointer<TargetsSheet> self(this);
    std::vector<QWidget *> tiles;
    for (const auto &host : offered()) {
        const QString id = host->id;
        Tile::Parts parts;
        parts.title = new TextBlock(core::shownFromServer(host->title(_vault.language())), Ws::body, Ws::label, 1);
        parts.trailing = forms::checkMark(_chosen.contains(id));
        parts.onTap = [self, id] {
            if (!self) return;
            Haptic::select();
            self->toggle(id);
        };
        parts.key = QStringLiteral("target-") + id;
        tiles.push_back(new Tile(parts));
    }
    std::vector<QWidget *> sections;
    sections.push_back(new Section(tiles, {.footer = _options.footer}));
    _list = new SheetList(sections, 24);
    static_cast<QVBoxLayout *>(layout())->addWidget(_list, 1);
}

QCoro::Task<std::optional<QSet<QString>>> pickTargets(QWidget *context, app::OpenVault &vault, QSet<QString> chosen,
                                                      TargetsSheet::Options options)
{
    if (!context) co_return std::nullopt;
    auto result = std::make_shared<std::optional<QSet<QString>>>();
    auto sheetRef = std::make_shared<QPointer<FittedSheet>>();
    auto *page = new TargetsSheet(vault, std::move(chosen), std::move(options),
                                  [result, sheetRef](std::optional<QSet<QString>> answer) {
                                      *result = std::move(answer);
                                      if (*sheetRef) (*sheetRef)->close();
                                  });
    FittedSheet *sheet = FittedSheet::open(context, page);
    *sheetRef = sheet;
    co_await files::untilClosed(sheet);
    co_return *result;
}

} // namespace mobile::snippets
