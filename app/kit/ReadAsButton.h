#pragma once

class QWidget;

namespace kit {

// Lets a painted widget that acts as a button read as one to a screen reader: the button role,
// and its tooltip as its name when it has no accessible name of its own. Call it in the widget's
// constructor.
void readAsButton(QWidget *widget);

} // namespace kit
