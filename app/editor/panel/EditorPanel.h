#pragma once

// The desktop editor of one open file, laid over the SFTP page's panes while its tab is current:
// a bar with the file's name, its changed mark and actions; the find bar while open; the code
// view, a spinner while the file loads, or a notice why it cannot be edited; and a status line
// (caret, language, encoding and line ending of the next save). It loads the file when made,
// saves through the save flow (it is the flow's screen), reloads when the flow asks, restores
// earlier versions through the history dialog, and asks before a changed file is closed.

#include "data/editor/SaveFlow.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStackedLayout;

namespace kit {
class ButtonFrame;
class ElidedText;
} // namespace kit

namespace editor {

class CodeEditor;
class OpenEditor;

class EditorPanel final : public QWidget, public EditorUi {
    Q_OBJECT

public:
    EditorPanel(OpenEditor *editor, std::function<void()> onClose, std::function<void()> onDirtyChanged,
                QWidget *parent = nullptr);
    ~EditorPanel() override;

    OpenEditor *editor() const { return _editor; }
    CodeEditor *codeView() const { return _code; }
    bool busy() const { return _busy; }
    bool findOpen() const { return _findOpen; }
    QString language() const override { return _language; }

    // True when the file may close: unchanged, or the user chose Don't save, or Save and it saved.
    QCoro::Task<bool> mayClose();
    QCoro::Task<void> save();
    QCoro::Task<void> history();
    QCoro::Task<void> goToLine();

    // Find and replace.
    void openFind();
    void closeFind();
    void search(bool keep = false);
    void step(int delta);
    void replaceOne();
    void replaceEvery();

    // The flow's screen.
    QObject *guard() override { return this; }
    bool shown() const override { return !_closing; }
    void toast(const QString &text) override;
    QCoro::Task<files::AccountNames> names() override;
    QCoro::Task<std::optional<QString>> choose(QString title, QString text, QList<EditorChoice> choices) override;
    QCoro::Task<void> compare(QString newText, QString newLabel, QString oldText, QString oldLabel,
                              QString title) override;
    QCoro::Task<bool> confirmProduction(QString title, QString path, QString detail, QString confirmLabel) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> load();
    QCoro::Task<void> reload();
    QCoro::Task<void> closeAsked();
    void refresh();
    void typed();
    void buildBar();
    void buildFindBar();
    void placeFindBar();
    void refreshBar();
    void refreshStatus();
    void refreshFindCount();
    QWidget *blockedNotice();

    OpenEditor *_editor;
    std::function<void()> _onClose;
    std::function<void()> _onDirtyChanged;
    QString _language;
    bool _busy = false;
    bool _dirty = false;
    bool _findOpen = false;
    bool _closing = false;
    // The session's text is in the editor (false while loading or not ready).
    bool _hasText = false;
    int _shownState = -1;

    kit::ElidedText *_title = nullptr;
    QLabel *_dirtyBadge = nullptr;
    kit::ElidedText *_where = nullptr;
    QWidget *_readyActions = nullptr;
    kit::ButtonFrame *_undo = nullptr;
    kit::ButtonFrame *_redo = nullptr;
    kit::ButtonFrame *_save = nullptr;
    QWidget *_findBar = nullptr;
    QGridLayout *_findGrid = nullptr;
    QHBoxLayout *_narrowRow = nullptr; // the replace row while the bar is narrow
    QAction *_findIcon = nullptr;
    bool _findWide = true;
    QLineEdit *_findField = nullptr;
    QLineEdit *_replaceField = nullptr;
    QLabel *_findCount = nullptr;
    kit::ButtonFrame *_prev = nullptr;
    kit::ButtonFrame *_next = nullptr;
    kit::ButtonFrame *_replace = nullptr;
    kit::ButtonFrame *_replaceAll = nullptr;
    kit::ButtonFrame *_findClose = nullptr;
    QStackedLayout *_body = nullptr;
    QWidget *_spinner = nullptr;
    CodeEditor *_code = nullptr;
    QWidget *_blocked = nullptr;
    QWidget *_status = nullptr;
    QLabel *_caret = nullptr;
    QLabel *_large = nullptr;
    QLabel *_lang = nullptr;
    QLabel *_encoding = nullptr;
    QLabel *_lineEnding = nullptr;
};

} // namespace editor
