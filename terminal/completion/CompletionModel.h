#pragma once

// The suggestions of one terminal pane while a command is typed at its shell prompt: names in
// the remote folder the word at the cursor points into, the command-spec completer's options,
// program names and branches, history lines whose files exist, and predicted next commands at
// an empty prompt; plus the candidates the shell itself listed for a Tab. It follows the pane's
// TerminalSession (the core's typed line, the screen) and publishes one ranked list with a
// selection; the desktop popup and the phone strip read it and call its operations.
//
// Time runs by a ViewClock (the system's, or a test's that is moved by hand). Everything runs on
// the event loop; once the session is disposed nothing changes any more.

#include "terminal/completion/Completion.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace terminal {
class ClockTimer;
class TerminalSession;
class ViewClock;
} // namespace terminal

namespace terminal::completion {

enum class CompleteOutcome { completed, choices, nothing, refused };

// The device settings the model reads each time it needs them; unset ones count as on.
struct CompletionPrefs {
    std::function<bool()> suggestions;
    std::function<bool()> pathSuggestions;
    std::function<bool()> predictNext;
};

class CompletionModel final : public QObject {
    Q_OBJECT

public:
    static constexpr int showPauseMs = 450;
    static constexpr int promptCheckMs = 120;
    static constexpr int pathPauseMs = 180;
    static constexpr int probePauseMs = 180;
    static constexpr int slowProbeMs = 900;
    static constexpr int listingReuseMs = 5000;
    static constexpr int maxRecentListings = 32;
    static constexpr int visibleRows = 9;
    static constexpr int settleQuietMs = 140;
    static constexpr int settleMaxMs = 900;
    static constexpr int echoWaitMs = 25;
    static constexpr int echoTries = 20;
    static constexpr int bellRestoreMs = 400;
    static constexpr int fewChoices = 14;
    static constexpr int chipsWhenMany = 12;

    using HistoryFor = std::function<QStringList(const QString &line)>;
    using PredictionsFor =
        std::function<QStringList(const std::optional<QString> &last, const std::optional<QString> &folder)>;
    using ListFolder = std::function<QCoro::Task<Listing>(QString folder)>;

    CompletionModel(TerminalSession &session, HistoryFor historyFor, CompletionPrefs prefs = {},
                    ViewClock *clock = nullptr, QObject *parent = nullptr);
    ~CompletionModel() override;

    // Wiring, set by the pane's creator; each may stay unset.
    PredictionsFor predictionsFor;
    std::function<Suggestions(const QString &line)> specSuggest;
    ListFolder listFolder;
    std::function<std::optional<QString>()> reportedFolder;
    std::optional<QString> loginUser;
    std::optional<int> historyLimit;
    std::function<bool()> mayRunCommands;
    std::function<void(const QString &)> diagnose;

    TerminalSession &session() const;

    // Reading.
    bool on() const;
    const QString &shownLine() const { return _shownLine; }
    const Suggestions &shown() const { return _shown; }
    int selected() const { return _selected; }
    int firstRow() const { return _firstRow; }
    bool userMoved() const { return _userMoved; }
    bool settled() const { return _settled; }
    bool completing() const { return _completing; }
    bool askingPaths() const { return _askingPaths; }
    bool canOfferPaths() const { return _canOfferPaths; }
    const std::optional<PathTarget> &target() const { return _target; }
    int listFailures() const { return _listFailures; }
    std::optional<bool> sessionOn() const { return _sessionOn; }
    const Suggestions &shellChoices() const { return _shellChoices; }
    const std::optional<QString> &shellChoicesLine() const { return _shellChoicesLine; }
    bool showAllChoices() const { return _showAllChoices; }

    bool visible() const;
    bool offerPaths() const;
    Suggestions shownChoices() const;
    Suggestions chipChoices() const;
    int moreChoices() const;
    bool hasContent() const;

    // The pane's current folder (absolute or "~"-relative), or none.
    std::optional<QString> hereFolder(const QString &line) const;

    // Operations.
    void reload();
    void commandRan(const QString &line, bool recorded);
    bool canComplete(const std::optional<QString> &line) const;
    QCoro::Task<CompleteOutcome> complete();
    bool accept(const SuggestionPtr &entry);
    bool acceptSelected();
    bool move(int step);
    void dismiss();
    QCoro::Task<void> askPaths();
    void showMore();
    void setSessionOn(bool value);

Q_SIGNALS:
    void changed();

private:
    struct Snapshot {
        int cursorRow = 0;
        QStringList rows;
    };

    void notify();
    void onInput();
    void onSession();
    std::optional<QString> typedLine() const;
    std::optional<QString> line() const;
    std::optional<QString> cursorRowText() const;
    bool atEmptyPrompt() const;
    void checkForPrompt();
    void refresh(bool force = false);
    void set(const QString &line, Suggestions list);
    void resetSelection();
    QStringList fitting(const QStringList &lines, const QString &line);
    Suggestions pathsOf(const QString &line);
    std::optional<PathTarget> targetOf(const QString &line);
    std::optional<Listing> known(const QString &folder) const;
    QCoro::Task<Listing> load(QString folder);
    QCoro::Task<void> fetch(QString folder, bool probe = false);
    void remember(const QString &folder, const Listing &listing);
    bool filesOn() const;
    bool predicting() const;
    bool connected() const;
    bool usable() const; // connected and no secret asked

    QCoro::Task<void> wait(int ms);
    QCoro::Task<void> settle();
    std::optional<Snapshot> screen() const;
    QCoro::Task<CompleteOutcome> tabAndRead(QString line, QString stem);
    void muteBell();
    void armBellRestore();

    ClockTimer *newTimer(int ms, std::function<void()> fire);

    QPointer<TerminalSession> _session;
    HistoryFor _historyFor;
    CompletionPrefs _prefs;
    ViewClock *_clock;

    std::optional<bool> _sessionOn;
    std::optional<QString> _lastCommand;
    std::optional<QString> _typingFolder;
    Suggestions _predictions;
    bool _predictPending = false;
    bool _awaitingPrompt = false;
    std::optional<QString> _reloadingLine;
    QHash<QString, std::pair<qint64, Listing>> _recentListings;
    bool _showAllChoices = false;
    QString _shownLine;
    Suggestions _shown;
    Suggestions _shellChoices;
    std::optional<QString> _shellChoicesLine;
    bool _completing = false;
    std::optional<QString> _dismissedLine;
    bool _askingPaths = false;
    bool _following = false;
    std::optional<QString> _forcedPathPrefix;
    QHash<QString, Listing> _lineListings;
    std::optional<PathTarget> _target;
    QHash<QString, std::shared_ptr<struct PendingListing>> _pendingListings;
    bool _fetchNow = false;
    QSet<QString> _probeFolders;
    bool _listedOnce = false;
    int _listFailures = 0;
    bool _canOfferPaths = false;
    bool _settled = true;
    bool _skipPause = false;
    int _selected = 0;
    int _firstRow = 0;
    bool _userMoved = false;
    std::optional<bool> _bellBefore;

    ClockTimer *_pauseTimer;
    ClockTimer *_promptTimer;
    ClockTimer *_pathTimer;
    ClockTimer *_probeTimer;
    ClockTimer *_bellTimer;
    QString _pathTimerFolder;
};

// The haptic an outcome plays on the phone: light, medium or warning.
enum class CompleteHaptic { light, medium, warning };
CompleteHaptic completeHaptic(CompleteOutcome outcome);

} // namespace terminal::completion
