#pragma once

// The phone and tablet editor of one remote file, pushed over the file pages: a top bar (Files,
// the name and its changed state, More, Save), the find bar while open, the code view (or a
// spinner while the file loads, or a notice why it cannot be edited), and at the bottom the
// status line, or the key bar over the on-screen keyboard while the editor has focus. It loads
// the file when made, saves through the save flow (it is the flow's screen), asks before a
// changed file is left, and reaches the file's kept versions through More.

#include "app/files/service/EditorHooks.h"
#include "data/editor/SaveFlow.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QStackedLayout;
class QVBoxLayout;

namespace editor {
class CodeController;
class CodeEditor;
struct CodeColors;
struct CodeEditorKeys;
} // namespace editor

namespace mobile {

class BarButton;
class EditorBarKey;
class PageClosedNote;
class PhoneButton;
class TextBlock;

// The code colours of the phone's own brightness at a context.
editor::CodeColors phoneCodeColors(const QWidget *context);

class PhoneEditorPage final : public QWidget, public editor::EditorUi {
    Q_OBJECT

public:
    // `onSaved` runs after every save or restore that ended saved; `onEditInTerminal`, when set,
    // is offered in More.
    PhoneEditorPage(std::unique_ptr<editor::EditSession> session, uint64_t connection, std::function<void()> onSaved,
                    std::function<void()> onEditInTerminal, QString language, QWidget *parent = nullptr);
    ~PhoneEditorPage() override;

    // The hooks of the file pages: pushes the page over the context (on the outermost navigator
    // when asked, else the nearest) and completes when it has been closed.
    static QCoro::Task<void> open(QWidget *context, ::files::EditTarget file, std::function<void()> afterSave,
                                  std::function<void()> toTerminal, bool rootNavigator);
    // Creates the empty file first; fails with the creation error before anything is shown.
    static QCoro::Task<void> create(QWidget *context, ::files::EditTarget file, std::function<void()> afterSave,
                                    std::function<void()> toTerminal, bool rootNavigator);

    // Completes once the page has been closed (popped and gone).
    QCoro::Task<void> closing();

    editor::EditSession &session() const { return *_session; }
    editor::CodeController *controller() const { return _controller; }
    editor::CodeEditor *codeView() const { return _code; }
    // Loaded, and the text differs from the one last loaded or saved.
    bool dirty() const;
    bool saving() const { return _saving; }
    bool findOpen() const { return _findOpen; }
    bool replaceOpen() const { return _replaceOpen; }
    // The editor has focus and the on-screen keyboard covers part of the page.
    bool keyBarShown() const;
    // The height of the on-screen keyboard over the page (the input method tells it).
    void setKeyboardInset(double inset);
    // The ids of the key bar's row, in order.
    QStringList keyIds() const;

    QCoro::Task<void> save();
    // The Files button and a refused back: asks for a changed file, then closes.
    QCoro::Task<void> close();
    QCoro::Task<void> more();
    QCoro::Task<void> history();
    QCoro::Task<void> goToLine();
    void openFind();
    void closeFind();
    void search(bool keep = false);
    void step(int delta);
    void replaceOne();
    void replaceEvery();
    // The key bar's Esc: closes the find bar when open, else takes the focus from the editor.
    void escape();

    // The flow's screen.
    QObject *guard() override { return this; }
    bool shown() const override { return !_closing; }
    QString language() const override { return _language; }
    void toast(const QString &text) override;
    QCoro::Task<::files::AccountNames> names() override;
    QCoro::Task<std::optional<QString>> choose(QString title, QString text,
                                               QList<editor::EditorChoice> choices) override;
    QCoro::Task<void> compare(QString newText, QString newLabel, QString oldText, QString oldLabel,
                              QString title) override;
    QCoro::Task<bool> confirmProduction(QString title, QString path, QString detail, QString confirmLabel) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> load();
    void take(const QString &text);
    void typed();
    void refresh();
    void refreshStatus();
    void refreshFindCount();
    void rebuildKeys();
    void pop();
    editor::CodeEditorKeys codeKeys() const;
    QWidget *buildTop();
    QWidget *buildFindBar();
    QWidget *buildStatus();
    QWidget *buildKeyBar();
    QWidget *blockedNotice();
    PhoneButton *replaceButton(bool all, bool enabled);

    std::unique_ptr<editor::EditSession> _session;
    uint64_t _connection;
    std::function<void()> _onSaved;
    std::function<void()> _onEditInTerminal;
    QString _language;
    editor::CodeController *_controller;
    bool _saving = false;
    bool _findOpen = false;
    bool _replaceOpen = false;
    bool _closing = false;
    bool _hasText = false;
    int _shownState = -1;
    double _keyboardInset = 0;

    QVBoxLayout *_column = nullptr;
    TextBlock *_title = nullptr;
    TextBlock *_dirtyMark = nullptr;
    TextBlock *_server = nullptr;
    QWidget *_save = nullptr;
    QWidget *_findBar = nullptr;
    QLineEdit *_findField = nullptr;
    QLineEdit *_replaceField = nullptr;
    QWidget *_replaceRow = nullptr;
    TextBlock *_findCount = nullptr;
    BarButton *_prev = nullptr;
    BarButton *_next = nullptr;
    PhoneButton *_replaceOne = nullptr;
    PhoneButton *_replaceAll = nullptr;
    QStackedLayout *_body = nullptr;
    editor::CodeEditor *_code = nullptr;
    QWidget *_blocked = nullptr;
    QWidget *_status = nullptr;
    TextBlock *_caret = nullptr;
    TextBlock *_large = nullptr;
    TextBlock *_format = nullptr;
    QWidget *_keyBar = nullptr;
    QWidget *_keyRow = nullptr;
    EditorBarKey *_undoKey = nullptr;
    QWidget *_keyboardRoom = nullptr;
    QPointer<PageClosedNote> _closedNote;
};

} // namespace mobile
