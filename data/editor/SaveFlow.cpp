#include "data/editor/SaveFlow.h"

#include "core_api/ShownText.h"
#include "data/editor/EditorFlow.h"
#include "data/editor/TextDocument.h"
#include "l10n/EditorTexts.h"

#include <QPointer>

namespace editor {

namespace {

QString pathLastPart(const QString &path) { return path.section(QLatin1Char('/'), -1); }

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return path;
    if (slash == 0) return QStringLiteral("/");
    return path.left(slash);
}

} // namespace

RefusalWords refusalWords(const QString &path, const std::optional<wire::FileItem> &item,
                          const files::AccountNames &names)
{
    RefusalWords words;
    words.name = core::shownFromServer(pathLastPart(path));
    words.folder = core::shownFromServer(folderOf(path));
    const QString unknown = QStringLiteral("?");
    words.owner = item && item->uid ? core::shownFromServer(names.user(item->uid)) : unknown;
    words.group = item && item->gid ? core::shownFromServer(names.group(item->gid)) : unknown;
    if (item) {
        QString spelled = modeText(item->mode);
        spelled.replace(QLatin1Char('-'), QChar(0x2011));
        words.mode = spelled + QStringLiteral(" (") +
            QStringLiteral("%1").arg(item->mode & 07777, 3, 8, QLatin1Char('0')) + QLatin1Char(')');
    } else {
        words.mode = unknown;
    }
    return words;
}

QString saveFailedText(const QString &language, const SaveFailed &failed, const QString &fileName)
{
    const ET et(language);
    const QString name = core::shownFromServer(fileName);
    switch (failed.reason) {
    case SaveFailed::Reason::tooLarge:
        return et.t(QStringLiteral("tooLargeText"),
                    {{QStringLiteral("name"), name}, {QStringLiteral("size"), editorSize(failed.size)}});
    case SaveFailed::Reason::notAFile:
        return et.t(QStringLiteral("notAFileText"), {{QStringLiteral("name"), name}});
    case SaveFailed::Reason::core:
        break;
    }
    return failed.error;
}

QCoro::Task<SaveEnd> saveWithQuestions(EditSession &sessionRef, QString text, EditorUi &ui,
                                       std::function<QCoro::Task<void>()> reload, bool restoring,
                                       std::optional<FileVersion> version)
{
    QPointer<EditSession> session(&sessionRef);
    QPointer<QObject> screen(ui.guard());
    const auto gone = [&] { return !session || !screen || !ui.shown(); };
    const ET et(ui.language());
    const QString name = core::shownFromServer(session->fileName());
    const auto choice = [](const char *id, const QString &label, bool primary, bool danger = false) {
        return EditorChoice{QString::fromLatin1(id), label, primary, danger};
    };
    // With a version, the later attempts write its decoded text in the file's current format.
    const auto takeVersionText = [&]() -> QCoro::Task<void> {
        if (!version) co_return;
        try {
            const std::optional<QString> decoded = co_await session->versionText(*version);
            if (decoded) text = *decoded;
        } catch (const std::exception &) {
            // Unreadable now: the last attempt said so already; the editor's text is written.
        }
    };

    if (session->needsProductionConfirm()) {
        const QString detail = et.t(QStringLiteral("productionDetail"),
                                    {{QStringLiteral("server"), core::shownFromServer(session->serverLabel)}});
        const QString title = et.t(QStringLiteral("productionTitle"));
        const QString path = core::shownFromServer(session->path);
        const QString confirmLabel = et.t(QStringLiteral("save"));
        const bool confirmed = co_await ui.confirmProduction(title, path, detail, confirmLabel);
        if (!confirmed || gone()) co_return SaveEnd::cancelled;
        session->productionConfirmed = true;
    }

    SaveWay way = SaveWay::replace;
    bool force = false;
    for (;;) {
        SaveResult result;
        if (!version || force || way != SaveWay::replace) {
            auto [bytes, nextFormat] = encodeText(text, session->nextFormat);
            const std::optional<QString> written = text;
            const std::optional<TextFormat> writtenFormat = nextFormat;
            result = co_await session->saveBytes(bytes, force, way, written, writtenFormat);
        } else {
            result = co_await session->restore(*version);
        }
        if (gone()) co_return SaveEnd::cancelled;

        if (std::holds_alternative<SaveDone>(result)) {
            ui.toast(et.t(restoring ? QStringLiteral("restored") : QStringLiteral("saved")));
            co_return SaveEnd::saved;
        }
        if (const auto *failed = std::get_if<SaveFailed>(&result)) {
            ui.toast(et.t(QStringLiteral("saveFailed"),
                          {{QStringLiteral("error"), saveFailedText(ui.language(), *failed, session->fileName())}}));
            co_return SaveEnd::cancelled;
        }
        if (const auto *refused = std::get_if<SaveRefused>(&result)) {
            const files::AccountNames names = co_await ui.names();
            if (gone()) co_return SaveEnd::cancelled;
            const RefusalWords w = refusalWords(session->path, refused->item, names);
            const l10n::TextTable::Pairs values{{QStringLiteral("name"), w.name},
                                                {QStringLiteral("folder"), w.folder},
                                                {QStringLiteral("owner"), w.owner},
                                                {QStringLiteral("group"), w.group},
                                                {QStringLiteral("mode"), w.mode}};
            const QString title = et.t(QStringLiteral("deniedTitle"));
            if (!refused->folder || way == SaveWay::inPlace) {
                const QString body = et.t(QStringLiteral("deniedFileText"), values);
                const QList<EditorChoice> choices{choice("ok", et.t(QStringLiteral("close")), true)};
                co_await ui.choose(title, body, choices);
                co_return SaveEnd::cancelled;
            }
            const QString body = et.t(QStringLiteral("deniedFolderText"), values);
            const QList<EditorChoice> choices{EditorChoice::cancel(),
                                              choice("inplace", et.t(QStringLiteral("writeInPlace")), true)};
            const std::optional<QString> answer = co_await ui.choose(title, body, choices);
            if (gone() || answer != QStringLiteral("inplace")) co_return SaveEnd::cancelled;
            co_await takeVersionText();
            if (gone()) co_return SaveEnd::cancelled;
            version.reset();
            way = SaveWay::inPlace;
            continue;
        }
        if (const auto *owner = std::get_if<SaveOwnerWouldChange>(&result)) {
            const files::AccountNames names = co_await ui.names();
            if (gone()) co_return SaveEnd::cancelled;
            const QString ownerName = owner->uid ? core::shownFromServer(names.user(owner->uid)) : QStringLiteral("?");
            const QString title = et.t(QStringLiteral("ownerTitle"));
            const QString body = et.t(QStringLiteral("ownerText"),
                                      {{QStringLiteral("name"), name}, {QStringLiteral("owner"), ownerName}});
            const QList<EditorChoice> choices{EditorChoice::cancel(),
                                              choice("mine", et.t(QStringLiteral("saveAsMine")), false),
                                              choice("inplace", et.t(QStringLiteral("writeInPlace")), true)};
            const std::optional<QString> answer = co_await ui.choose(title, body, choices);
            if (gone()) co_return SaveEnd::cancelled;
            if (answer == QStringLiteral("mine")) way = SaveWay::replaceAnyOwner;
            else if (answer == QStringLiteral("inplace")) way = SaveWay::inPlace;
            else co_return SaveEnd::cancelled;
            co_await takeVersionText();
            if (gone()) co_return SaveEnd::cancelled;
            version.reset();
            continue;
        }
        const auto &conflict = std::get<SaveConflict>(result);
        for (;;) {
            QList<EditorChoice> choices{EditorChoice::cancel()};
            if (!conflict.gone) choices.append(choice("reload", et.t(QStringLiteral("reload")), false));
            if (conflict.serverText) choices.append(choice("compare", et.t(QStringLiteral("compare")), false));
            choices.append(choice("overwrite", et.t(QStringLiteral("overwrite")), true, true));
            const QString title = et.t(QStringLiteral("conflictTitle"), {{QStringLiteral("name"), name}});
            const QString body = et.t(conflict.gone ? QStringLiteral("conflictGoneText")
                                                    : QStringLiteral("conflictText"));
            const std::optional<QString> answer = co_await ui.choose(title, body, choices);
            if (gone()) co_return SaveEnd::cancelled;
            if (answer == QStringLiteral("compare") && conflict.serverText) {
                QString mine = text;
                if (version) {
                    mine.clear();
                    try {
                        const FileVersion restoring = *version;
                        const std::optional<QString> decoded = co_await session->versionText(restoring);
                        mine = decoded.value_or(QString());
                    } catch (const std::exception &) { }
                    if (gone()) co_return SaveEnd::cancelled;
                }
                const QString mineLabel = et.t(QStringLiteral("compareNew"));
                const QString serverText = *conflict.serverText;
                const QString serverLabel = et.t(QStringLiteral("compareOld"));
                const QString title = et.t(QStringLiteral("compareTitle"));
                co_await ui.compare(mine, mineLabel, serverText, serverLabel, title);
                if (gone()) co_return SaveEnd::cancelled;
                continue;
            }
            if (answer == QStringLiteral("reload") && !conflict.gone) {
                co_await reload();
                co_return SaveEnd::reloaded;
            }
            if (answer == QStringLiteral("overwrite")) break;
            co_return SaveEnd::cancelled;
        }
        if (version) {
            try {
                const std::optional<QString> decoded = co_await session->versionText(*version);
                if (decoded) text = *decoded;
            } catch (const std::exception &) { }
            if (gone()) co_return SaveEnd::cancelled;
        }
        force = true;
    }
}

} // namespace editor
