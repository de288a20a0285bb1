#pragma once

#include <QObject>
#include <QString>

#include <any>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>

class QTimer;

namespace vault {

enum class AutoSaveState { idle, waiting, saved };

// The text field that has the focus, as the form's view reports it: its text holder and focus
// node by identity, whether it hides its text (secret), and its current text.
struct FocusedField {
    const void *controller = nullptr;
    const void *focusNode = nullptr;
    bool secret = false;
    QString text;
};

// Saves one form by itself while auto-save is on: 1.2 s after typing stops in a text field, at
// once for any other change, and for a secret field only when the focus leaves it. Every save can
// be undone, newest first, up to 50 steps. The view reports the focused field and its moves; the
// form's functions print, save, capture and restore its values.
class AutoSaver final : public QObject {
    Q_OBJECT

public:
    using Snapshot = std::function<QString()>;
    using Save = std::function<bool()>;
    using Capture = std::function<std::any()>;
    using Restore = std::function<void(const std::any &)>;
    using Focus = std::function<std::optional<FocusedField>()>;

    static constexpr std::chrono::milliseconds kDefaultDelay{1200};
    static constexpr int kHistoryLimit = 50;

    AutoSaver(Capture capture, Snapshot snapshot, Restore restore, Save save, Focus focus, QObject *parent = nullptr);
    ~AutoSaver() override;

    void setDelay(std::chrono::milliseconds delay) { _delay = delay; }

    void start();
    // Called after every rebuild of the form: compares and schedules or saves.
    void check();
    // Called by the view whenever the primary focus moves.
    void focusMoved();
    // Saves a pending change at once, also one waiting for focus loss; false when the form's
    // save refused the values.
    bool flush() { return write(true); }
    bool undo();
    bool pending() const;
    bool canUndo() const { return !_history.empty(); }
    void dispose();

    AutoSaveState state() const { return _state; }
    int saveCount() const { return _saveCount; }

Q_SIGNALS:
    void changed();

private:
    void remember(const std::optional<FocusedField> &field);
    void rememberAfterFrame();
    void fire() { write(false); }
    bool write(bool force);
    void setState(AutoSaveState state);
    void notify();

    Capture _capture;
    Snapshot _snapshot;
    Restore _restore;
    Save _save;
    Focus _focus;
    std::chrono::milliseconds _delay = kDefaultDelay;
    QString _seen;
    QString _saved;
    std::any _last;
    std::deque<std::any> _history;
    QTimer *_timer = nullptr;
    bool _waitingForFocusLoss = false;
    const void *_awaitedFocus = nullptr;
    const void *_rememberedController = nullptr;
    std::optional<QString> _rememberedText;
    bool _started = false;
    bool _disposed = false;
    int _saveCount = 0;
    AutoSaveState _state = AutoSaveState::idle;
};

} // namespace vault
