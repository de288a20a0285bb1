#pragma once

#include <QRegion>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace kit {

class KitLabel;

// The desktop dialog's card: a raised rounded surface with a title, the content and a row of
// buttons at its end (the quieter button first, the main one last).
class DialogCard final : public QWidget {
    Q_OBJECT

public:
    DialogCard(const QString &title, QWidget *content, const std::vector<QWidget *> &actions,
               QWidget *parent = nullptr);

    KitLabel *title() const { return _title; }
    // The card's corner radius; its fill is opaque everywhere but the rounded corners, which
    // reach 1.28 radii along each edge (T::shape).
    static constexpr double kRadius = 14;
    // The part of a card at `geometry` its opaque fill covers whole, a pixel in from its edges.
    static QRegion opaqueInside(const QRect &geometry);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitLabel *_title;
};

// A message paragraph of a dialog: 13 px muted text, line height 1.45, at a fixed width.
KitLabel *dialogMessage(const QString &text, int width, bool selectable = false);
// Closes the dialog a widget sits in with a value (the route of the nearest modal layer).
void closeDialogWith(QWidget *inside, const QVariant &value);
// A window of its own (the system's file dialog) shown over its parent's window: when it would
// be wider or taller than that window (a phone's screen), it covers the window instead, so its
// buttons stay on the screen.
void fitToParentWindow(QWidget &dialog);

namespace dialogs {

enum class Danger { no, yes };

// Confirms input before it is sent, run or saved: the input in a code box, the warning lines in
// the danger colour. True only for the confirm button; Enter cancels. Never guarded.
QCoro::Task<bool> askBeforeInput(QWidget *context, const QString &title, const QString &input,
                                 const QStringList &warnings, const QString &confirmLabel);
// True only on accept; Enter accepts unless the question is dangerous. The refusing button says
// `refuse`, or Cancel when it is empty.
QCoro::Task<bool> askYesNo(QWidget *context, const QString &title, const QString &message, const QString &accept,
                           Danger danger = Danger::no, const QString &refuse = {});
// A question that waits for an answer: neither Escape nor the barrier closes it; true only on
// accept, and Enter accepts unless the question is dangerous.
QCoro::Task<bool> askRequired(QWidget *context, const QString &title, const QString &message, const QString &refuse,
                              const QString &accept, Danger danger = Danger::no);
// True only on Remove.
QCoro::Task<bool> confirmRemove(QWidget *context, const QString &title, const QString &message);
// The text as typed, or none when cancelled or dismissed.
QCoro::Task<std::optional<QString>> askName(QWidget *context, const QString &title, const QString &initial);
// Completes when the dialog is closed, however it was closed.
QCoro::Task<void> tell(QWidget *context, const QString &title, const QString &message);

// An unknown or changed server key.
struct HostKeyAsk {
    QString host;
    int port = 22;
    QString algorithm;
    QString fingerprint;
    // The language of the dialogs' texts; empty: the context's locale.
    QString language;
};
struct SavedKey {
    QString algorithm;
    QString fingerprint;
};
// Whether to trust the key; a changed key is asked a second time. Neither Escape nor the barrier
// closes the dialog. onHelp opens the help page about server keys.
QCoro::Task<bool> askHostKey(QWidget *context, HostKeyAsk question, bool changed, std::optional<SavedKey> saved,
                             std::function<void()> onHelp = {});

// A login prompt of the server or of a jump host.
struct PromptAsk {
    QString name;
    QString instructions;
    struct Item {
        QString prompt;
        bool echo = false;
    };
    std::vector<Item> prompts;
    QString origin;
    bool viaJump = false;
    // When set, a switch "Remember it for next time", on at first, with this note under it.
    std::optional<QString> rememberNote;
    // The language of the dialog's texts; empty: the context's locale.
    QString language;
};
// The answers in prompt order, or none when the user closes the dialog.
QCoro::Task<std::optional<QStringList>> askPrompts(QWidget *context, PromptAsk question);
struct PromptReply {
    QStringList answers;
    bool remember = false; // the switch was on (false without one)
};
// As askPrompts, with the state of the remember switch.
QCoro::Task<std::optional<PromptReply>> askPromptsToKeep(QWidget *context, PromptAsk question);

// The prompt dialog's title and the server's text line for a language (the fallback when the
// origin is empty; none for an empty name).
QString promptTitle(const QString &language, const QString &origin, bool viaJump);
std::optional<QString> promptServerText(const QString &language, const QString &name);

} // namespace dialogs
} // namespace kit
