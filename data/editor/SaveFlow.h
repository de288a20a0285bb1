#pragma once

// The save procedure both editor screens share: it asks every question a save on a server can
// raise (production, a refusal with the owner's names, an owner change, a change on the server
// with a comparison, reload or overwrite) and writes again with the answer. The screen that
// saves is its host through EditorUi; the flow stops as soon as the screen is gone.

#include "data/editor/EditSession.h"
#include "data/files/AccountNames.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace editor {

// How a save with questions ended.
enum class SaveEnd { saved, reloaded, cancelled };

// One answer button of an editor question; an empty label means the text of Cancel.
struct EditorChoice {
    QString id;
    QString label;
    bool primary = false;
    bool danger = false;
    static EditorChoice cancel() { return {QStringLiteral("cancel"), QString(), false, false}; }
    bool operator==(const EditorChoice &) const = default;
};

// What the flow needs of the screen that saves.
class EditorUi {
public:
    virtual ~EditorUi() = default;
    // The object whose destruction ends the flow (the screen).
    virtual QObject *guard() = 0;
    // The screen is still shown.
    virtual bool shown() const = 0;
    virtual QString language() const = 0;
    virtual void toast(const QString &text) = 0;
    // The file's server's user and group names.
    virtual QCoro::Task<files::AccountNames> names() = 0;
    // The chosen choice's id, or none when dismissed.
    virtual QCoro::Task<std::optional<QString>> choose(QString title, QString text, QList<EditorChoice> choices) = 0;
    // Shows the line differences from the old text to the new one; ends when closed.
    virtual QCoro::Task<void> compare(QString newText, QString newLabel, QString oldText, QString oldLabel,
                                      QString title) = 0;
    // The production question: true only when confirmed.
    virtual QCoro::Task<bool> confirmProduction(QString title, QString path, QString detail, QString confirmLabel) = 0;
};

// Saves `text` (or writes `version` back) with every question on the way. `reload` loads the
// file again and puts it into the editor; `restoring` only changes the final message.
QCoro::Task<SaveEnd> saveWithQuestions(EditSession &session, QString text, EditorUi &ui,
                                       std::function<QCoro::Task<void>()> reload, bool restoring = false,
                                       std::optional<FileVersion> version = {});

// The values of a refusal's message: name, folder, owner, group and mode, cleaned for showing.
struct RefusalWords {
    QString name, folder, owner, group, mode;
};
RefusalWords refusalWords(const QString &path, const std::optional<wire::FileItem> &item,
                          const files::AccountNames &names);

// The text of a failed write in a language (the core's message, or why a restore could not read
// the file first).
QString saveFailedText(const QString &language, const SaveFailed &failed, const QString &fileName);

} // namespace editor
