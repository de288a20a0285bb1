#pragma once

// One file open in a desktop editor tab: its edit session (owned here, as the SFTP page hands
// the editor only what to open), the side connection it goes over, and the code controller with
// the text, its undo history and its colouring.

#include "app/editor/code/CodeController.h"
#include "data/editor/EditSession.h"

#include <QObject>

#include <cstdint>
#include <memory>

namespace editor {

class OpenEditor final : public QObject {
    Q_OBJECT

public:
    OpenEditor(std::unique_ptr<EditSession> session, uint64_t toolId, QObject *parent = nullptr);

    EditSession &session() const { return *_session; }
    uint64_t toolId() const { return _toolId; }
    CodeController *controller() const { return _controller; }
    // The file is loaded and the editor's text differs from the one last loaded or saved.
    bool dirty() const;
    // Puts a text into the editor as the unchanged state: the language is chosen again from the
    // name and the first line, the caret goes to the start, the undo history empties.
    void take(const QString &text);

private:
    std::unique_ptr<EditSession> _session;
    uint64_t _toolId;
    CodeController *_controller;
};

} // namespace editor
