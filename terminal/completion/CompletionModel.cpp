#include "terminal/completion/CompletionModel.h"

#include "terminal/PathCheck.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/ViewClock.h"

#include <QRegularExpression>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace terminal::completion {

// One listing in flight; later askers for the same folder wait for its end.
struct PendingListing final : public QObject {
    Q_OBJECT

public:
    bool finished = false;
    Listing listing;
    std::exception_ptr error;
    void finish()
    {
        finished = true;
        Q_EMIT done();
    }

Q_SIGNALS:
    void done();
};

namespace {

const QSet<QString> &spaceFirstCommands()
{
    static const QSet<QString> words{"cd",    "pushd", "rmdir",  "nano",   "vi",    "vim",     "nvim",   "emacs",
                                     "micro", "cat",   "less",   "more",   "head",  "tail",    "bat",    "rm",
                                     "cp",    "mv",    "ln",     "touch",  "chmod", "chown",   "stat",   "file",
                                     "du",    "ls",    "source", "bash",   "sh",    "python3", "python", "node",
                                     "tar",   "unzip", "gzip",   "gunzip", "diff",  "grep",    "wc",     "scp"};
    return words;
}

bool hasControl(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

QString trimmedEnd(QString text)
{
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    return text;
}

bool sameEntries(const Suggestions &a, const Suggestions &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

const QString &reloadMarker()
{
    static const QString marker(QChar(u'\0'));
    return marker;
}

} // namespace

CompleteHaptic completeHaptic(CompleteOutcome outcome)
{
    switch (outcome) {
    case CompleteOutcome::completed:
        return CompleteHaptic::light;
    case CompleteOutcome::choices:
        return CompleteHaptic::medium;
    default:
        return CompleteHaptic::warning;
    }
}

CompletionModel::CompletionModel(TerminalSession &session, HistoryFor historyFor, CompletionPrefs prefs,
                                 ViewClock *clock, QObject *parent)
    : QObject(parent), _session(&session), _historyFor(std::move(historyFor)), _prefs(std::move(prefs)),
      _clock(clock ? clock : &ViewClock::system())
{
    _pauseTimer = newTimer(showPauseMs, [this] {
        _settled = true;
        if (_session && !_session->disposed()) notify();
    });
    _promptTimer = newTimer(promptCheckMs, [this] {
        if (!_session || _session->disposed() || !connected() || !_awaitingPrompt) return;
        if (line() == QString()) {
            _awaitingPrompt = false;
            _following = true;
            refresh(true);
        }
    });
    _pathTimer = newTimer(pathPauseMs, [this] {
        if (_target && _target->folder == _pathTimerFolder) fetch(_pathTimerFolder);
    });
    _probeTimer = newTimer(probePauseMs, [this] {
        const QSet<QString> folders = _probeFolders;
        for (const QString &folder : folders) fetch(folder, true);
    });
    _bellTimer = newTimer(bellRestoreMs, [this] {
        if (_session && !_session->disposed() && _bellBefore) _session->settings().bellSound = *_bellBefore;
        _bellBefore.reset();
    });
    connect(&session, &TerminalSession::changed, this, &CompletionModel::onSession);
    connect(&session, &TerminalSession::inputsChanged, this, &CompletionModel::onInput);
}

TerminalSession &CompletionModel::session() const { return *_session; }

CompletionModel::~CompletionModel()
{
    // A completion that is cut short still gives the bell back.
    if (_bellBefore && _session && !_session->disposed()) _session->settings().bellSound = *_bellBefore;
}

ClockTimer *CompletionModel::newTimer(int ms, std::function<void()> fire)
{
    auto *timer = new ClockTimer(this);
    timer->setClock(*_clock);
    timer->setSingleShot(true);
    timer->setInterval(ms);
    connect(timer, &ClockTimer::timeout, this, std::move(fire));
    return timer;
}

void CompletionModel::notify() { Q_EMIT changed(); }

bool CompletionModel::on() const
{
    if (_sessionOn) return *_sessionOn;
    return !_prefs.suggestions || _prefs.suggestions();
}

bool CompletionModel::connected() const { return _session && _session->state() == SessionState::connected; }

bool CompletionModel::usable() const { return connected() && !_session->asksSecret(); }

bool CompletionModel::filesOn() const
{
    if (!on()) return false;
    if (_prefs.pathSuggestions && !_prefs.pathSuggestions()) return false;
    if (!listFolder) return false;
    if (!_listedOnce && _listFailures >= 2) return false;
    return !mayRunCommands || mayRunCommands();
}

bool CompletionModel::predicting() const
{
    const bool wanted = _sessionOn ? *_sessionOn : (!_prefs.suggestions || _prefs.suggestions());
    return wanted && (!_prefs.predictNext || _prefs.predictNext()) && bool(predictionsFor);
}

// --- the typed line ---

std::optional<QString> CompletionModel::typedLine() const
{
    if (!_session || _session->disposed()) return std::nullopt;
    return _session->typedCommand();
}

std::optional<QString> CompletionModel::line() const
{
    if (auto typed = typedLine()) return typed;
    if (predicting() && atEmptyPrompt()) return QString();
    return std::nullopt;
}

std::optional<QString> CompletionModel::cursorRowText() const
{
    if (!_session) return std::nullopt;
    const TerminalRenderer &r = _session->renderer();
    if (r.scrollOffset() != 0 || r.cursorRow() < 0 || r.cursorRow() >= r.rows()) return std::nullopt;
    return r.rowText(r.cursorRow());
}

bool CompletionModel::atEmptyPrompt() const
{
    if (!_session || _session->asksSecret()) return false;
    const std::optional<QString> row = cursorRowText();
    if (!row) return false;
    const QString text = trimmedEnd(*row);
    if (text.isEmpty() || text == QLatin1String(">")) return false;
    static const QRegularExpression prompt(QStringLiteral(
        "^(?:\\([^)]{0,64}\\)\\s*)?(?:\\[[^\\]]{1,128}\\]\\s*|[\\w.\\-]+@[\\w.\\-]+(?::[^\\s]*|\\s+[^\\s]+)?\\s*|"
        "[\\w.\\-]+:[^\\s]*\\s*|PS [^>]{1,128})?[$#%>\u276F\u279C]$"));
    if (!prompt.match(text).hasMatch()) return false;
    const TerminalRenderer &r = _session->renderer();
    if (r.modes() & 4u) return false;
    return r.cursorCol() >= text.size();
}

std::optional<QString> CompletionModel::hereFolder(const QString &line) const
{
    if (reportedFolder) {
        const std::optional<QString> reported = reportedFolder();
        if (reported && reported->startsWith(QLatin1Char('/'))) return reported;
    }
    if (const std::optional<QString> row = cursorRowText()) return promptFolder(*row, line, loginUser);
    return std::nullopt;
}

// --- the loops: typing, the session, the prompt ---

void CompletionModel::onInput()
{
    _following = true;
    if (_skipPause) {
        _skipPause = false;
        return;
    }
    _pauseTimer->stop();
    _pauseTimer->start();
    _settled = false;
}

void CompletionModel::onSession()
{
    if (!_session || _session->disposed()) return;
    // A report made before the echo of what was just typed ends the following; the typed line's
    // own report must start it again, or that line is never offered anything.
    if (!_following && typedLine()) _following = true;
    if (_following) refresh();
    else if (_awaitingPrompt) checkForPrompt();
}

void CompletionModel::checkForPrompt()
{
    if (!_promptTimer->isActive()) _promptTimer->start();
}

void CompletionModel::commandRan(const QString &line, bool recorded)
{
    _lastCommand = recorded ? std::optional<QString>(trimmedEnd(line)) : std::nullopt;
    _typingFolder.reset();
    _predictions.clear();
    _dismissedLine.reset();
    _predictPending = _awaitingPrompt = bool(predictionsFor);
}

void CompletionModel::refresh(bool force)
{
    const std::optional<QString> current = on() && usable() ? line() : std::nullopt;
    if (!current || current->isEmpty()) {
        _pathTimer->stop();
        _probeTimer->stop();
        _probeFolders.clear();
        _lineListings.clear();
        _target.reset();
        _forcedPathPrefix.reset();
        _canOfferPaths = false;
    }
    if (!current) {
        _following = false;
        set(QString(), {});
        return;
    }
    const QString &text = *current;
    auto dropChoices = [&] {
        if (_shellChoicesLine != text) {
            _shellChoices.clear();
            _shellChoicesLine.reset();
            _showAllChoices = false;
        }
    };
    if (text.isEmpty()) {
        if (_predictPending) {
            _predictPending = false;
            _awaitingPrompt = false;
            _typingFolder = hereFolder(QString());
            _predictions.clear();
            if (predicting())
                for (const QString &p : predictionsFor(_lastCommand, _typingFolder))
                    _predictions.push_back(makeSuggestion(p, p));
        }
        if (!force && _shownLine.isEmpty() && sameEntries(_shown, _predictions)) return;
        dropChoices();
        set(QString(), predicting() ? _predictions : Suggestions{});
        return;
    }
    if (predictionsFor && (_shownLine.isEmpty() || !_typingFolder)) _typingFolder = hereFolder(text);
    if (text == _shownLine) return;
    dropChoices();

    Suggestions history;
    for (const QString &h : fitting(_historyFor ? _historyFor(text) : QStringList{}, text))
        history.push_back(makeSuggestion(h, h.mid(text.size())));
    const Suggestions spec = specSuggest ? specSuggest(text) : Suggestions{};
    const bool specFirst = !spec.empty() && spec.front()->kind != QStringLiteral("command");
    const Suggestions paths = pathsOf(text);
    QSet<QString> pathTexts;
    for (const SuggestionPtr &p : paths) {
        pathTexts.insert(p->insertText);
        if (p->insertText.endsWith(QLatin1Char('/'))) pathTexts.insert(p->insertText.chopped(1));
    }
    _canOfferPaths = !_target && filesOn() && pathTarget(text, [this, text] { return hereFolder(text); }).has_value();

    Suggestions list = paths;
    if (specFirst)
        for (const SuggestionPtr &s : spec)
            if (!pathTexts.contains(s->insertText)) list.push_back(s);
    QSet<QString> historyTexts;
    for (const SuggestionPtr &h : history)
        if (!pathTexts.contains(h->insertText)) {
            list.push_back(h);
            historyTexts.insert(h->insertText);
        }
    if (!specFirst)
        for (const SuggestionPtr &s : spec)
            if (!pathTexts.contains(s->insertText) && !historyTexts.contains(s->insertText)) list.push_back(s);
    set(text, std::move(list));
}

void CompletionModel::set(const QString &line, Suggestions list)
{
    if (line == _shownLine && sameEntries(list, _shown)) return;
    SuggestionPtr carried;
    if ((line == _shownLine || (_reloadingLine && line == *_reloadingLine)) && _userMoved && _selected >= 0 &&
        _selected < int(_shown.size()))
        carried = _shown[size_t(_selected)];
    _shownLine = line;
    _shown = std::move(list);
    resetSelection();
    if (carried) {
        const auto at = std::find(_shown.begin(), _shown.end(), carried);
        if (at != _shown.end()) {
            _selected = int(at - _shown.begin());
            _userMoved = true;
            _firstRow = std::max(0, _selected - (visibleRows - 1));
        }
    }
    notify();
}

void CompletionModel::resetSelection()
{
    _selected = 0;
    _firstRow = 0;
    _userMoved = false;
}

void CompletionModel::reload()
{
    if (!_session || _session->disposed() || !connected()) return;
    const QString remembered = _shownLine;
    _reloadingLine = remembered;
    _shownLine = reloadMarker();
    refresh();
    _reloadingLine.reset();
    if (_shownLine == reloadMarker()) _shownLine = remembered;
}

// --- history, paths and listings ---

QStringList CompletionModel::fitting(const QStringList &lines, const QString &line)
{
    _probeTimer->stop();
    _probeFolders.clear();
    const int limit = historyLimit.value_or(int(lines.size()));
    QStringList taken;
    if (!filesOn()) {
        for (const QString &l : lines) {
            if (taken.size() >= limit) break;
            taken.push_back(l);
        }
        return taken;
    }
    std::optional<QString> folder = hereFolder(line);
    if (folder == QStringLiteral("~")) folder = QStringLiteral("~/");
    for (const QString &l : lines) {
        const auto checks = path_check::pathChecks(l, folder);
        if (!checks) continue;
        bool fits = true;
        for (const path_check::Check &check : *checks) {
            const std::optional<Listing> listing = known(check.folder);
            if (!listing) {
                _probeFolders.insert(check.folder);
                fits = false;
                continue;
            }
            const bool found = std::any_of(listing->begin(), listing->end(), [&](const ListingEntry &e) {
                return e.name == check.name && (!check.dir || e.isDir);
            });
            if (!found) fits = false;
        }
        if (fits && taken.size() < limit) taken.push_back(l);
    }
    if (!_probeFolders.isEmpty()) _probeTimer->start();
    return taken;
}

Suggestions CompletionModel::pathsOf(const QString &line)
{
    _target = targetOf(line);
    _pathTimer->stop();
    const bool now = _fetchNow;
    _fetchNow = false;
    if (!_target) return {};
    if (const std::optional<Listing> listing = known(_target->folder))
        return folderChoices(*listing, _target->dirsOnly, openQuote(currentWord(line)), _target->prefix);
    _pathTimerFolder = _target->folder;
    _pathTimer->setInterval(now ? 0 : pathPauseMs);
    _pathTimer->start();
    return {};
}

std::optional<PathTarget> CompletionModel::targetOf(const QString &line)
{
    if (!filesOn()) return std::nullopt;
    const QString head = line.left(line.size() - currentWord(line).size());
    if (_forcedPathPrefix && head != *_forcedPathPrefix) _forcedPathPrefix.reset();
    const auto found = pathTargetGuess(line, _forcedPathPrefix.has_value(), [this, line] { return hereFolder(line); });
    if (!found) return std::nullopt;
    if (!found->second) return found->first;
    // A guessed target needs its first folder to exist in the current folder.
    std::optional<QString> here = hereFolder(line);
    if (!here || here->isEmpty()) return std::nullopt;
    if (!here->endsWith(QLatin1Char('/'))) *here += QLatin1Char('/');
    const QString word = currentWord(line);
    const std::optional<QChar> quote = openQuote(word);
    const QString text = quote ? unquotedText(word, *quote) : splitPath(word).first + splitPath(word).second;
    const QString first = text.section(QLatin1Char('/'), 0, 0);
    const std::optional<Listing> listing = known(*here);
    if (!listing) return PathTarget{*here, true, reloadMarker()};
    const bool exists = std::any_of(listing->begin(), listing->end(),
                                    [&](const ListingEntry &e) { return e.isDir && e.name == first; });
    if (exists) return found->first;
    return std::nullopt;
}

std::optional<Listing> CompletionModel::known(const QString &folder) const
{
    if (const auto at = _lineListings.constFind(folder); at != _lineListings.cend()) return *at;
    if (const auto at = _recentListings.constFind(folder); at != _recentListings.cend())
        if (_clock->now() - at->first < listingReuseMs) return at->second;
    return std::nullopt;
}

QCoro::Task<Listing> CompletionModel::load(QString folder)
{
    if (std::optional<Listing> at = known(folder)) co_return *at;
    if (const auto pending = _pendingListings.value(folder)) {
        if (!pending->finished) co_await qCoro(pending.get(), &PendingListing::done);
        if (pending->error) std::rethrow_exception(pending->error);
        {
            auto kept = pending->listing;
            co_return kept;
        }
    }
    auto pending = std::make_shared<PendingListing>();
    _pendingListings.insert(folder, pending);
    QPointer<CompletionModel> self(this);
    try {
        pending->listing = co_await listFolder(folder);
    } catch (...) {
        pending->error = std::current_exception();
    }
    if (self) {
        _pendingListings.remove(folder);
        if (!pending->error) {
            _listedOnce = true;
            if (_session && !_session->disposed()) remember(folder, pending->listing);
        }
    }
    pending->finish();
    if (pending->error) std::rethrow_exception(pending->error);
    {
        auto kept = pending->listing;
        co_return kept;
    }
}

QCoro::Task<void> CompletionModel::fetch(QString folder, bool probe)
{
    if (!listFolder || !_session || _session->disposed() || !connected() || _session->asksSecret()) co_return;
    QPointer<CompletionModel> self(this);
    const qint64 began = _clock->now();
    bool failed = false;
    try {
        co_await load(folder);
    } catch (...) {
        failed = true;
    }
    if (!self) co_return;
    if (failed) {
        if (!probe) ++_listFailures;
        if (diagnose) diagnose(QStringLiteral("Folder not read"));
        if (_session && !_session->disposed()) remember(folder, {});
    }
    if (!_session || _session->disposed()) co_return;
    if (_target && _target->folder == folder) reload();
    else if (_probeFolders.contains(folder) && _clock->now() - began <= slowProbeMs) reload();
}

void CompletionModel::remember(const QString &folder, const Listing &listing)
{
    _lineListings.insert(folder, listing);
    if (_recentListings.size() > maxRecentListings) _recentListings.clear();
    _recentListings.insert(folder, {_clock->now(), listing});
}

// --- the views' operations ---

bool CompletionModel::visible() const { return on() && !_shown.empty() && _dismissedLine != _shownLine && usable(); }

bool CompletionModel::offerPaths() const
{
    return on() && _canOfferPaths && !_askingPaths && currentWord(_shownLine).contains(QLatin1Char('/')) &&
        _dismissedLine != _shownLine && usable();
}

Suggestions CompletionModel::shownChoices() const
{
    return _shellChoicesLine == _shownLine ? _shellChoices : Suggestions{};
}

Suggestions CompletionModel::chipChoices() const
{
    Suggestions all = shownChoices();
    if (_showAllChoices || all.size() < size_t(fewChoices)) return all;
    all.resize(chipsWhenMany);
    return all;
}

int CompletionModel::moreChoices() const { return int(shownChoices().size() - chipChoices().size()); }

bool CompletionModel::hasContent() const
{
    if (!usable()) return false;
    return !shownChoices().empty() || visible() || offerPaths() || _askingPaths;
}

void CompletionModel::showMore()
{
    if (_showAllChoices || moreChoices() == 0) return;
    _showAllChoices = true;
    notify();
}

bool CompletionModel::accept(const SuggestionPtr &entry)
{
    if (!entry) return false;
    const bool listed = std::find(_shown.begin(), _shown.end(), entry) != _shown.end();
    const bool chosen = _shellChoicesLine == _shownLine &&
        std::find(_shellChoices.begin(), _shellChoices.end(), entry) != _shellChoices.end();
    if (!listed && !chosen) return false;
    if (!usable()) return false;
    if (line() != _shownLine) return false;
    if (entry->insertText.isEmpty() || hasControl(entry->insertText)) return false;
    _fetchNow = entry->isPath && entry->insertText.endsWith(QLatin1Char('/'));
    _skipPause = true;
    _session->writeText(entry->insertText);
    _following = true;
    return true;
}

bool CompletionModel::acceptSelected()
{
    if (!visible()) return false;
    const int at = std::clamp(_selected, 0, int(_shown.size()) - 1);
    return accept(_shown[size_t(at)]);
}

bool CompletionModel::move(int step)
{
    if (!visible()) return false;
    const int n = int(_shown.size());
    const int c = std::clamp(_selected, 0, n - 1);
    _selected = ((c + step) % n + n) % n;
    if (_selected < _firstRow) _firstRow = _selected;
    if (_selected >= _firstRow + visibleRows) _firstRow = _selected - (visibleRows - 1);
    _userMoved = true;
    notify();
    return true;
}

void CompletionModel::dismiss()
{
    if (_dismissedLine == _shownLine) return;
    _dismissedLine = _shownLine;
    resetSelection();
    notify();
}

QCoro::Task<void> CompletionModel::askPaths()
{
    if (!_canOfferPaths || _askingPaths) co_return;
    const QString shown = _shownLine;
    _forcedPathPrefix = shown.left(shown.size() - currentWord(shown).size());
    _target = targetOf(shown);
    if (!_target) co_return;
    _askingPaths = true;
    notify();
    QPointer<CompletionModel> self(this);
    const QString folder = _target->folder;
    co_await fetch(folder);
    if (!self) co_return;
    _askingPaths = false;
    reload();
    notify();
}

void CompletionModel::setSessionOn(bool value)
{
    const bool device = !_prefs.suggestions || _prefs.suggestions();
    _sessionOn = value == device ? std::nullopt : std::optional<bool>(value);
    if (on()) reload();
    else set(QString(), {});
    notify();
}

// --- Tab completion through the shell ---

bool CompletionModel::canComplete(const std::optional<QString> &line) const
{
    if (!connected()) return false;
    if (_session->asksSecret() || !line) return false;
    if (!currentWord(*line).isEmpty()) return true;
    if (line->trimmed().isEmpty()) return false;
    return line->endsWith(QLatin1Char(' ')) && !line->endsWith(QLatin1String("\\ "));
}

QCoro::Task<void> CompletionModel::wait(int ms)
{
    // Deleted later: the wait resumes inside the timer's own signal.
    auto *timer = new ClockTimer;
    timer->setClock(*_clock);
    timer->setSingleShot(true);
    timer->setInterval(ms);
    timer->start();
    co_await qCoro(timer, &ClockTimer::timeout);
    timer->deleteLater();
}

QCoro::Task<void> CompletionModel::settle()
{
    // One timer: at most the whole wait, cut to the quiet time after each change of the session.
    // Deleted later: the wait resumes inside the timer's own signal.
    auto *timer = new ClockTimer;
    timer->setClock(*_clock);
    timer->setSingleShot(true);
    timer->setInterval(settleMaxMs);
    const qint64 began = _clock->now();
    auto quiet = [timer, began, clock = _clock] {
        const qint64 left = settleMaxMs - (clock->now() - began);
        if (left <= 0) return;
        timer->stop();
        timer->setInterval(int(std::min<qint64>(settleQuietMs, left)));
        timer->start();
    };
    connect(_session, &TerminalSession::changed, timer, quiet);
    connect(_session, &TerminalSession::framesChanged, timer, quiet);
    timer->start();
    co_await qCoro(timer, &ClockTimer::timeout);
    timer->disconnect();
    if (_session) disconnect(_session, nullptr, timer, nullptr);
    timer->stop();
    timer->deleteLater();
}

std::optional<CompletionModel::Snapshot> CompletionModel::screen() const
{
    if (!_session) return std::nullopt;
    const TerminalRenderer &r = _session->renderer();
    if (r.scrollOffset() != 0 || r.cursorRow() < 0) return std::nullopt;
    Snapshot snap;
    snap.cursorRow = r.cursorRow();
    for (int row = 0; row < r.rows(); ++row) snap.rows.push_back(r.rowText(row, 0, r.cols()));
    return snap;
}

namespace {

QStringList listUnder(const std::optional<QStringList> &beforeRows, int beforeCursor, const QStringList &after,
                      int afterCursor)
{
    QStringList out;
    const int d = beforeRows ? beforeCursor - afterCursor : 0;
    for (int i = afterCursor + 1; i < after.size(); ++i) {
        const int j = i + d;
        const QString old = beforeRows && j >= 0 && j < beforeRows->size() ? (*beforeRows)[j] : QString();
        if (after[i] != old) out.push_back(after[i]);
    }
    return out;
}

QStringList listAbove(const std::optional<QStringList> &beforeRows, int beforeCursor, const QStringList &after,
                      int afterCursor)
{
    std::optional<QString> prompt;
    if (beforeRows && beforeCursor >= 0 && beforeCursor < beforeRows->size())
        prompt = trimmedEnd((*beforeRows)[beforeCursor]);
    const int lowest = std::max(0, afterCursor - 29);
    int from = lowest;
    for (int i = afterCursor - 1; i >= lowest; --i) {
        if (prompt && !prompt->isEmpty() && trimmedEnd(after[i]) == *prompt) {
            from = i + 1;
            break;
        }
    }
    QStringList out;
    for (int i = from; i < afterCursor && i < after.size(); ++i) out.push_back(after[i]);
    return out;
}

} // namespace

void CompletionModel::muteBell()
{
    // A completion that starts while the last one's restore is pending keeps the value from
    // before the first: the bell is never left muted.
    if (_bellTimer->isActive()) _bellTimer->stop();
    else _bellBefore = _session->settings().bellSound;
    _session->settings().bellSound = false;
}

void CompletionModel::armBellRestore()
{
    _completing = false;
    if (!_bellBefore) return;
    _bellTimer->stop();
    _bellTimer->start();
}

QCoro::Task<CompleteOutcome> CompletionModel::complete()
{
    std::optional<QString> typed = typedLine();
    if (_completing || !canComplete(typed)) co_return CompleteOutcome::refused;
    QPointer<CompletionModel> self(this);
    QString line = *typed;
    const QString command = commandOf(line);
    if (line.trimmed() == command && !line.endsWith(QLatin1Char(' ')) && spaceFirstCommands().contains(command)) {
        _completing = true;
        const QString wanted = line + QLatin1Char(' ');
        try {
            _session->writeText(QStringLiteral(" "));
            for (int i = 0; i < echoTries; ++i) {
                if (!self || !_session) break;
                if (typedLine() == wanted) break;
                co_await wait(echoWaitMs);
            }
        } catch (...) {
            if (self) _completing = false;
            throw;
        }
        if (!self) co_return CompleteOutcome::nothing;
        _completing = false;
        typed = typedLine();
        if (!typed || !canComplete(typed)) co_return CompleteOutcome::nothing;
        line = *typed;
    }
    _completing = true;
    const QString stem = wordStem(currentWord(line));
    muteBell();
    CompleteOutcome outcome = CompleteOutcome::nothing;
    try {
        outcome = co_await tabAndRead(line, stem);
    } catch (...) {
        if (self) armBellRestore();
        throw;
    }
    if (self) armBellRestore();
    co_return outcome;
}

QCoro::Task<CompleteOutcome> CompletionModel::tabAndRead(QString line, QString stem)
{
    QPointer<CompletionModel> self(this);
    const std::optional<Snapshot> before = screen();
    const std::optional<QStringList> beforeRows = before ? std::optional(before->rows) : std::nullopt;
    const int beforeCursor = before ? before->cursorRow : 0;

    _session->writeText(QStringLiteral("\t"));
    co_await settle();
    if (!self || !_session || _session->disposed()) co_return CompleteOutcome::nothing;
    std::optional<QString> after = typedLine();
    if (_session->asksSecret() || !connected()) co_return CompleteOutcome::nothing;
    // The shell's question comes first: a question under the prompt also changes the line as the
    // core reads it (zsh asks on the row under the typed line).
    const std::optional<Snapshot> first = screen();
    if (first && first->cursorRow < first->rows.size() && isListQuestion(first->rows[first->cursorRow]))
        co_return CompleteOutcome::choices;
    if (after && *after != line) co_return CompleteOutcome::completed;
    if (!first) co_return CompleteOutcome::nothing;
    QStringList candidates = parseCandidates(listUnder(beforeRows, beforeCursor, first->rows, first->cursorRow), stem);
    if (candidates.isEmpty()) {
        _session->writeText(QStringLiteral("\t"));
        co_await settle();
        if (!self || !_session || _session->disposed()) co_return CompleteOutcome::nothing;
        after = typedLine();
        if (_session->asksSecret() || !connected()) co_return CompleteOutcome::nothing;
        const std::optional<Snapshot> second = screen();
        if (!second) co_return CompleteOutcome::nothing;
        if (second->cursorRow < second->rows.size() && isListQuestion(second->rows[second->cursorRow]))
            co_return CompleteOutcome::choices;
        if (after && *after != line) co_return CompleteOutcome::completed;
        candidates = parseCandidates(listAbove(beforeRows, beforeCursor, second->rows, second->cursorRow), stem);
    }
    if (wantsFolders(line) && std::any_of(candidates.begin(), candidates.end(), [](const QString &c) {
            return c.endsWith(QLatin1Char('/'));
        }))
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [](const QString &c) { return !c.endsWith(QLatin1Char('/')); }),
                         candidates.end());
    if (candidates.isEmpty() || !after) co_return CompleteOutcome::nothing;

    _showAllChoices = false;
    const std::optional<QChar> quote = lineQuote(line);
    Suggestions choices;
    for (const QString &c : candidates) {
        QString rest = writtenFor(c.mid(stem.size()), quote);
        rest.replace(QStringLiteral("\\/"), QStringLiteral("/"));
        choices.push_back(makeSuggestion(c, rest, true));
    }
    _shellChoices = std::move(choices);
    _shellChoicesLine = *after;
    _shownLine = *after;
    notify();
    co_return CompleteOutcome::choices;
}

} // namespace terminal::completion

#include "CompletionModel.moc"
