#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace kit {

// A token colour read when it is used, so a colour follows a palette switch without a rebuild.
using ColourRole = std::function<QColor()>;

// Keeps the colours a screen gives one of Qt's own widgets (a label, a line edit, a frame) in the
// theme in force. A colour set once through setPalette or setStyleSheet stays explicit on the
// widget, so Qt's palette propagation passes it over and the widget keeps the old theme's colour
// after a switch until something sets it again. These bind the colour to its token instead: it
// is set now and again after every palette switch (applyAppearance), on shown and hidden widgets
// alike. Binding again replaces what was bound for the same role (or the style sheet), so a
// screen may bind in its refresh.
void followTokens(QWidget *widget, std::vector<std::pair<QPalette::ColorRole, ColourRole>> roles);
// A style sheet made from tokens, made again after every palette switch.
void followStyleSheet(QWidget *widget, std::function<QString()> sheet);

} // namespace kit
