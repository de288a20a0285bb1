#pragma once

#include "zelvik/sensitive/SensitiveRules.h"
#include "zelvik/terminal/Cell.h"
#include "zelvik/terminal/EmulatorListener.h"
#include "zelvik/terminal/FrameEncoder.h"
#include "zelvik/terminal/Parser.h"
#include "zelvik/terminal/ParserExecutor.h"
#include "zelvik/terminal/Pen.h"
#include "zelvik/terminal/Screen.h"
#include "zelvik/terminal/Selection.h"
#include "zelvik/terminal/ShellIntegration.h"
#include "zelvik/terminal/StyleExtras.h"
#include "zelvik/terminal/Theme.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::sensitive {
class SpanFinder;
struct Span;
struct LineState;
} // namespace zelvik::sensitive

namespace zelvik::term {

// Mode bits as frames carry them.
namespace frameMode = wire::frame::mode;

// One terminal: an xterm-compatible emulator whose state is read out as binary frames.
// Bytes from the program go through `feed`; the Parser calls back into this class, which
// edits the main or alternate Screen, keeps modes, titles, the selection and the shell
// integration marks, answers queries through the listener's `replyToHost`, and tracks which
// rows changed so that `takeFrame` sends only those. Frame pacing is the session's: it asks
// for a frame when it wants one. Nothing here throws on the byte path. One owner uses an
// emulator at a time; it does no locking of its own.
class Emulator final : private ParserExecutor {
public:
    using Clock = std::function<uint64_t()>; // milliseconds, monotonic

    Emulator(int cols, int rows, uint32_t scrollbackLines);
    ~Emulator() override;
    Emulator &operator=(const Emulator &) = delete;
    // A copy in the same state (screens, history, modes, the parser mid-sequence), without the
    // listener: the recording player keeps such copies as keyframes to seek from.
    std::unique_ptr<Emulator> clone() const;

    void setListener(EmulatorListener *listener) { _listener = listener; }
    void setClock(Clock clock) { _clock = std::move(clock); }

    // Program output.
    void feed(const uint8_t *data, size_t length);
    void feed(std::string_view bytes) { feed(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()); }

    void resize(int cols, int rows);
    void setCellPixels(int width, int height);
    void setTheme(const Theme &theme)
    {
        _theme = theme;
        _themeSet = true;
    }
    void setScrollback(uint32_t lines);
    void reset();

    // Frames. `takeFrame` writes a frame of what changed since the last one and returns
    // true, or returns false when nothing changed or synchronized output holds frames back.
    // `fullFrame` always writes a complete frame (the app's "redraw now").
    bool frameDirty() const;
    // Whether synchronized output holds frames back now; the hold ends by itself at its cap, so
    // whoever paces frames asks again while it lasts.
    bool holdsFrames() const;
    bool takeFrame(std::vector<uint8_t> &out);
    void fullFrame(std::vector<uint8_t> &out);
    // A complete frame of the live screen for someone watching elsewhere (a shared terminal's
    // guests): no selection, no scrolled-back view, and this emulator's own frame bookkeeping left
    // as it is. `covered` covers what the session's finder covers (a default finder when the
    // session has none); otherwise nothing is covered.
    void shareFrame(std::vector<uint8_t> &out, bool covered, uint32_t seq);

    // The scrolled-back view. Positive deltas go back into the history. Returns whether the
    // view moved.
    bool scrollView(int32_t delta);
    uint32_t viewOffset() const { return _alt ? 0 : _viewOffset; }
    void scrollToBottom() { scrollView(-static_cast<int32_t>(_viewOffset)); }

    // Reading the screen. Rows and columns are those of the view (what the last frame shows).
    int cols() const { return _main.cols(); }
    int rows() const { return _main.rows(); }
    bool altScreen() const { return _alt; }
    const Screen &screen() const { return _alt ? *_altScreen : _main; }
    uint32_t frameModes() const;
    uint8_t cursorStyle() const;
    const std::string &title() const { return _title; }
    Cell cellAt(int col, int row) const;
    std::string cellText(int col, int row) const;
    std::string rowText(int row) const;
    size_t scrollbackCount() const { return _main.grid().scrollbackCount(); }

    std::optional<std::string> reportedFolder() const;
    std::optional<std::string> linkAt(int col, int row) const;
    std::pair<int, int> cellPixels() const { return {_cellWidth, _cellHeight}; }

    // Selection, kept here and shown by frames.
    void selectStart(int col, int row, bool rightHalf, Selection::Mode mode);
    void selectUpdate(int col, int row, bool rightHalf);
    void selectAll();
    void selectClear();
    std::optional<std::string> selectionText() const;
    // Text of a range of view cells, from (startCol, startRow) to endCol (exclusive) of endRow.
    std::string textOfRange(int startCol, int startRow, int endCol, int endRow) const;

    // Search in the history and the screen; shows the match as the selection.
    bool search(std::string_view query, bool forward);
    void clearSearch();

    // Sensitive values: while a finder is set, what it finds is covered in frames (the cells'
    // text is not sent), in selection and range text, in row and cell text and in search.
    void setCover(std::shared_ptr<const sensitive::SpanFinder> finder);
    bool covering() const { return bool(_cover); }
    // Candidate rules for the covered value at a view cell, or without a cell for the
    // selection (which must lie within one line).
    std::vector<sensitive::Rule> suggestRules(bool hide, std::optional<std::pair<int, int>> cell) const;

    // Shell integration (OSC 133).
    bool hasShellIntegration() const { return _shell.seen(); }
    bool jumpToPrompt(bool forward);
    std::optional<ShellCommandInfo> commandAt(int row) const;
    std::optional<std::string> commandOutputAt(int row) const;
    bool selectCommandOutput(int row);
    std::optional<ShellCommandInfo> lastCommand() const;
    std::optional<std::string> typedCommand() const;
    // What the user types (not the app's silent writes or secrets), before it is sent. Without
    // shell integration this is how a command line is found: from where the cursor stood at the
    // line's first key to where the shell's echo of it ends, told as commandStarted once the
    // echo's line feed arrives after the Return.
    void noteTyped(std::string_view bytes);
    // The line being typed at the cursor: with OSC 133 marks saying where the input begins, the
    // command alone (`exact`, possibly empty); otherwise the whole line of the cursor with its
    // prompt, soft-wrapped rows joined. None on the alternate screen, where no shell line is
    // typed.
    struct InputLine {
        std::string text;
        bool exact = false;
    };
    std::optional<InputLine> inputLine() const;
    // The cursor's line up to the cursor, soft-wrapped rows before it joined, with its blanks
    // kept: the prompt, and what was typed after it so far. None on the alternate screen.
    std::optional<std::string> textBeforeCursor() const;
    // True when the cursor follows a prompt for a password, passphrase or PIN.
    bool asksSecret() const;

    size_t memoryBytes() const;

private:
    struct Modes {
        bool appCursor = false;
        bool appKeypad = false;
        bool reverseVideo = false;
        bool origin = false;
        bool autowrap = true;
        bool cursorBlink = false;
        bool cursorVisible = true;
        bool insert = false;
        bool newline = false;
        uint16_t mouseTracking = 0; // 0, 9, 1000, 1002 or 1003
        bool mouseUtf8 = false;
        bool mouseSgr = false;
        bool mouseUrxvt = false;
        bool focus = false;
        bool altScroll = false;
        bool bracketedPaste = false;
        bool sync = false;
    };
    struct SavedCursor {
        int row = 0;
        int col = 0;
        bool pendingWrap = false;
        Pen pen;
        Charsets charsets;
        bool origin = false;
    };

    // ParserExecutor
    void printAscii(const char *text, size_t length) override;
    void printCodepoint(uint32_t cp) override;
    void printCodepoints(const uint32_t *cps, size_t count) override;
    void execute(uint8_t control) override;
    void escDispatch(const Intermediates &inter, uint8_t final) override;
    void csiDispatch(const CsiParams &params, const Intermediates &inter, uint8_t final) override;
    void oscDispatch(std::string_view payload, bool belTerminated) override;
    void dcsDispatch(const CsiParams &params, const Intermediates &inter, uint8_t final,
                     std::string_view payload) override;

    Emulator(const Emulator &) = default;

    // The alternate screen, made on first use; a copy of the emulator copies it.
    struct AltScreen {
        std::unique_ptr<Screen> screen;
        AltScreen() = default;
        AltScreen(const AltScreen &other) : screen(other.screen ? std::make_unique<Screen>(*other.screen) : nullptr) { }
        AltScreen &operator=(std::unique_ptr<Screen> s)
        {
            screen = std::move(s);
            return *this;
        }
        Screen *operator->() const { return screen.get(); }
        Screen &operator*() const { return *screen; }
        explicit operator bool() const { return bool(screen); }
    };

    Screen &active() { return _alt ? *_altScreen : _main; }
    const Screen &active() const { return _alt ? *_altScreen : _main; }
    void penChanged();
    void compactExtras();
    Cell blank() const;
    void printOne(uint32_t cp);
    void repeatLast(int n);
    void lineFeed();
    void tab(int count);
    void backTab(int count);
    void cursorTo(int row, int col); // honours origin mode
    void setMode(int mode, bool priv, bool on);
    int modeState(int mode, bool priv) const;
    void switchScreen(bool alt, bool clear);
    void saveCursor();
    void restoreCursor();
    void softReset();
    void windowOp(const CsiParams &params);
    void reply(std::string_view bytes);
    void replyOsc(std::string_view body, bool bel);
    void osc133(std::string_view args);
    void osc7(std::string_view uri);
    void osc8(std::string_view args);
    void osc52(std::string_view args);
    void osc9(std::string_view args);
    void oscProgramStatus(std::string_view args);
    void colourQuery(int which, int index, bool bel);
    void markChanged() { _stateDirty = true; }
    uint64_t now() const;

    // Frames and view helpers.
    size_t viewTopIndex() const;
    void encodeFrame(std::vector<uint8_t> &out, bool forceFull);
    void invalidateSelection();
    int lineToViewRow(uint64_t absolute) const;
    bool lineOfViewRow(int row, size_t &index) const;
    void showLine(size_t index);
    std::string lineText(size_t index) const;
    std::string rangeText(const Selection &range) const;

    // Covering. A logical line is a run of soft-wrapped rows read as one text; `pos` gives, for
    // each byte, the row (from the first) in the high half and the column in the low half.
    struct LogicalLine {
        size_t first = 0;
        size_t last = 0;
        std::string text;
        std::vector<uint32_t> pos;
    };
    size_t logicalFirst(size_t index) const;
    size_t logicalLast(size_t index) const;
    void readLogical(size_t first, LogicalLine &out) const;
    // Covers of lines [from, to): one byte a column (0 shown, 1 a secret, 2 personal data);
    // empty for a line with nothing covered.
    void coverLines(size_t from, size_t to, std::vector<std::vector<uint8_t>> &masks) const;
    std::vector<uint8_t> coverOf(size_t index) const;
    // What the lines above the logical line starting at `lineFirst` carry into it.
    void stateBefore(size_t lineFirst, sensitive::LineState &state) const;
    // Spans of a logical line, read with what the lines above carry.
    void spansOf(const LogicalLine &line, std::vector<sensitive::Span> &spans) const;

    Parser _parser;
    Screen _main;
    AltScreen _altScreen;
    bool _alt = false;
    EmulatorListener *_listener = nullptr;
    Clock _clock;

    Modes _modes;
    Pen _pen;
    Cell _penCell{};
    Charsets _charsets;
    SavedCursor _savedMain;
    SavedCursor _savedAlt;
    std::vector<uint8_t> _tabStops;
    uint8_t _cursorShape = 0; // frame cursor style: 0 block, 1 underline, 2 bar
    uint32_t _lastPrinted = 0;
    // Cells REP may still write: each fed byte earns kRepeatCellsPerByte, and at most a
    // screenful is carried from one feed to the next (a screenful to begin with).
    static constexpr uint64_t kRepeatCellsPerByte = 8;
    uint64_t _repeatCredit = UINT64_MAX;
    uint32_t _graphemeState = 0;
    uint32_t _graphemePrev = 0;

    StyleExtras _extras;
    uint64_t _extrasCompactedAt = UINT64_MAX; // additions() when last compacted
    Theme _theme;
    bool _themeSet = false;
    std::string _title;
    std::vector<std::string> _titleStack;
    std::string _folder;
    bool _folderSet = false;
    int _cellWidth = 0;
    int _cellHeight = 0;
    ShellIntegration _shell;
    struct TypedAt {
        uint64_t line = 0; // absolute line of the main screen
        int col = 0;
        // Output moved on after the first key (keys typed before the prompt): where it began
        // says nothing, only the keys can find their echo.
        bool anchored = true;
        // Only printable keys: the echo ends with exactly `keys`.
        bool plain = true;
        std::string keys;
        // The Return went out before any echo: the echo, after a prompt, is still to come.
        bool waiting = false;
        int linesWaited = 0;
    };
    std::optional<TypedAt> _typedStart; // the line being typed, from its first key
    std::optional<TypedAt> _typedSent;  // a typed line whose Return went out, until its echo ends
    void tellTypedLine();
    std::string typedText(const TypedAt &at) const;
    std::shared_ptr<const sensitive::SpanFinder> _cover;
    // The view rows' covers as last sent: absolute line and a digest of the cover (0: none).
    std::vector<std::pair<uint64_t, uint64_t>> _coverSent;
    Selection _selection;
    bool _selectionFromSearch = false;
    uint64_t _searchLine = 0;
    int _searchCol = -1;

    // Frame bookkeeping.
    uint32_t _viewOffset = 0;
    uint32_t _seq = 0;
    bool _needFull = true;
    bool _stateDirty = true;
    bool _allRowsDirty = false;
    uint64_t _lastViewTop = 0;
    bool _lastAlt = false;
    std::vector<uint8_t> _lastHeaderTail;
    uint64_t _syncSince = 0;
    uint32_t _reportedModes = 0;
};

} // namespace zelvik::term
