#include "mobile/sessions/ShellIntegrationSheet.h"

#include "app/sessions/service/ShellSetup.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/sessions/SessionParts.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace mobile {

namespace {

// Texts and controls on the page colour, padded like a section's rows.
QWidget *padded(std::vector<QWidget *> children, const QString &key = {})
{
    auto *box = new QWidget;
    box->setObjectName(key);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(20, 8, 20, 8);
    column->setSpacing(10);
    for (QWidget *child : children) column->addWidget(child);
    return box;
}

TextBlock *text(const QString &value, const RoleColor &colour, const QString &key = {}, int lines = 12)
{
    auto *block = new TextBlock(value, Ws::footnote, colour, lines);
    block->setObjectName(key);
    return block;
}

} // namespace

ShellIntegrationSheet::ShellIntegrationSheet(app::ShellSetup *setup, bool ssh, bool hasIntegration,
                                             const QString &language, QWidget *parent)
    : QWidget(parent), _setup(setup), _ssh(ssh), _hasIntegration(hasIntegration), _language(language)
{
    setObjectName(QStringLiteral("shell-integration-sheet"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    // Queued: a row's press changes the setup, and the rebuild deletes that row. A sheet closed
    // while an add or remove runs is gone with its connection, so the end is dropped.
    connect(_setup, &app::ShellSetup::changed, this, &ShellIntegrationSheet::rebuild, Qt::QueuedConnection);
    rebuild();
}

void ShellIntegrationSheet::rebuild()
{
    const auto t = [&](const char *key, const QHash<QString, QString> &values = {}) {
        return app::shellText(_language, QString::fromLatin1(key), values);
    };
    std::vector<QWidget *> parts;
    if (_hasIntegration)
        parts.push_back(padded({text(t("setupAlready"), Ws::success, QStringLiteral("shell-integration-already"))}));
    const std::optional<wire::ShellSetupPlan> plan = _ssh ? _setup->plan() : std::nullopt;
    if (!plan) {
        parts.push_back(padded({text(t("sshOnly"), Ws::secondary, QStringLiteral("shell-integration-ssh-only"))}));
    } else {
        const QString file = QString::fromStdString(plan->file);
        const bool busy = _setup->busy();
        const QStringList shells = _setup->shells();
        QPointer<app::ShellSetup> setup(_setup);
        auto *choice = new SegmentedChoice(
            shells, int(shells.indexOf(_setup->shell())),
            busy ? std::function<void(int)>()
                 : [setup, shells](int i) {
                       if (!setup || setup->busy()) return;
                       Haptic::select();
                       setup->choose(shells.value(i));
                   },
            QStringLiteral("shell-choice"));
        std::vector<QWidget *> top{
            choice,
            text(t("setupExplain",
                   {{QStringLiteral("file"), file}, {QStringLiteral("shell"), QString::fromStdString(plan->shell)}}),
                 Ws::secondary, QStringLiteral("shell-integration-explain"))};
        if (_setup->shell() == QLatin1String("fish"))
            top.push_back(text(t("setupFish"), Ws::warning, QStringLiteral("shell-integration-fish")));
        parts.push_back(padded(std::move(top)));

        auto *lines = new MonoText(QString::fromStdString(plan->lines), 12.5, 400, Ws::label, 0);
        lines->setObjectName(QStringLiteral("shell-integration-snippet"));
        auto *scroller = new QScrollArea;
        scroller->setObjectName(QStringLiteral("shell-snippet-scroll"));
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Scrolled sideways by swiping; a bar would cover the last line.
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        auto *inner = new QWidget;
        auto *pad = new QVBoxLayout(inner);
        pad->setContentsMargins(16, 12, 16, 12);
        pad->addWidget(lines);
        scroller->setWidget(inner);
        scroller->setFixedHeight(lines->sizeHint().height() + 24);
        Section::Options snippet;
        snippet.header = file;
        parts.push_back(new Section({scroller}, snippet));

        ActionRow::Options addOptions;
        addOptions.centered = true;
        addOptions.busy = busy;
        addOptions.key = QStringLiteral("shell-integration-add");
        auto *add = new ActionRow(t("setupAdd", {{QStringLiteral("file"), file}}),
                                  busy ? std::function<void()>() : [setup] {
                                      if (setup) setup->apply(false);
                                  },
                                  addOptions);
        add->setObjectName(addOptions.key);
        ActionRow::Options removeOptions;
        removeOptions.centered = true;
        removeOptions.destructive = true;
        removeOptions.key = QStringLiteral("shell-integration-remove");
        auto *remove = new ActionRow(t("setupRemove"),
                                     busy ? std::function<void()>() : [setup] {
                                         if (setup) setup->apply(true);
                                     },
                                     removeOptions);
        remove->setObjectName(removeOptions.key);
        Section::Options actions;
        actions.footer = _setup->result().value_or(QString());
        actions.footerIsError = _setup->failed();
        auto *actionSection = new Section({add, remove}, actions);
        if (actionSection->footer()) actionSection->footer()->setObjectName(QStringLiteral("shell-integration-result"));
        parts.push_back(actionSection);

        Section::Options undo;
        undo.header = t("setupUndo");
        parts.push_back(
            new Section({padded({text(_setup->undoText(), Ws::label, QStringLiteral("shell-undo"))})}, undo));
    }

    auto *page = new LargePage(t("sheetTitle"), std::move(parts), {});
    page->setObjectName(QStringLiteral("shell-integration-page"));
    if (_page) {
        _column->removeWidget(_page);
        _page->hide();
        _page->deleteLater();
    }
    _page = page;
    _column->addWidget(page);
}

QCoro::Task<void> showShellIntegrationSheet(QWidget *context, app::ShellSetup *setup, bool ssh, bool hasIntegration,
                                            const QString &language)
{
    FittedSheet *sheet = FittedSheet::open(context, new ShellIntegrationSheet(setup, ssh, hasIntegration, language));
    QPointer<FittedSheet> guard(sheet);
    if (!guard || guard->isClosed()) co_return;
    co_await qCoro(sheet, &FittedSheet::finished);
}

} // namespace mobile
