#pragma once

// How the file screens of both shells reach the code editor, a library they do not link: the
// editor's join (app/editor/JoinEditor.cpp) fills these points. While one is unfilled (a program
// without the editor, as the file screens' own tests) the file screens show "The editor is not
// available in this version." (editor::editorUnavailableText) and open nothing.

#include "app/kit/ExtensionPoint.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace files {

// One remote file for the editor: the side connection it is read and written over, its path,
// and what the editor shows and guards about its server.
struct EditTarget {
    uint64_t connection = 0;
    QString path;
    bool production = false;
    QString hostId;
    QString serverLabel;
};

// One file open in the desktop editor (an editor tab of the SFTP page): its panel and what the
// page asks of it. The page sets the two callbacks before it shows the panel.
class EditorTab {
public:
    virtual ~EditorTab() = default;
    // The editor panel, which loads the file when shown; owned by the tab.
    virtual QWidget *panel() = 0;
    virtual const EditTarget &target() const = 0;
    // Loaded, and the text differs from the one last loaded or saved.
    virtual bool dirty() const = 0;
    // For a changed file asks Discard, Save or cancel, saving when asked; true when it may close.
    virtual QCoro::Task<bool> mayClose() = 0;

    // The panel's close action and its change of text (the unsaved mark follows it).
    std::function<void()> onClose;
    std::function<void()> onChanged;
};

// The desktop editor.
class DeskEditor {
public:
    virtual ~DeskEditor() = default;
    // Opens a remote file in an editor tab.
    virtual std::unique_ptr<EditorTab> open(const EditTarget &file) = 0;
    // Creates the empty file `file.path` on the server and opens it as a new file; fails with the
    // creation error.
    virtual QCoro::Task<std::unique_ptr<EditorTab>> create(const EditTarget &file) = 0;
};
kit::ExtensionPoint<DeskEditor> &deskEditor();

// The phone and tablet editor page.
class PhoneEditor {
public:
    virtual ~PhoneEditor() = default;
    // Pushes the editor page for the file over `context` (on the root navigator when asked) and
    // completes when it closes. `afterSave` runs after every save; `toTerminal`, when set, is
    // offered as "Edit in terminal".
    virtual QCoro::Task<void> open(QWidget *context, const EditTarget &file, std::function<void()> afterSave,
                                   std::function<void()> toTerminal, bool rootNavigator) = 0;
    // Creates the empty file `file.path` on the server and then opens it as `open` does; fails
    // with the creation error before anything is shown.
    virtual QCoro::Task<void> create(QWidget *context, const EditTarget &file, std::function<void()> afterSave,
                                     std::function<void()> toTerminal, bool rootNavigator) = 0;
};
kit::ExtensionPoint<PhoneEditor> &phoneEditor();

} // namespace files
