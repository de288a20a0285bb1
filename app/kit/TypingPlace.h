#pragma once

#include <QString>
#include <QWidget>

#include <vector>

namespace kit {

// Where the keyboard is inside a part of a screen that is built again while the person works in
// it (an auto-save's rebuild, a sync pass): the key of the field or row that has it, with the
// cursor and the selection of a text field. The rebuilt widget of that key takes the keyboard
// back there; without that the old widget, hidden with the keyboard, hands it on to the next one
// of the window.
struct TypingPlace {
    // The name of the nearest widget around the keyboard (itself included) that no other widget
    // of the scope not hidden has; empty when the keyboard is outside the scope.
    QString key;
    bool text = false; // in a line edit
    int cursor = -1;
    int selectionStart = -1;
    int selectionLength = 0;

    // Where the keyboard is inside scope.
    static TypingPlace in(const QWidget *scope);
    // Gives the keyboard back to the widget of the key in the first of parts that holds one not
    // hidden (a text field: the line edit it is or holds); false when none does.
    bool retake(const std::vector<QWidget *> &parts) const;
};

} // namespace kit
