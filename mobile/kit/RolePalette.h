#pragma once

#include "mobile/kit/Ws.h"

#include <QPalette>

#include <utility>
#include <vector>

class QWidget;

namespace mobile {

// Keeps palette roles of a Qt-drawn widget (a line edit, a text edit) on phone role colours,
// resolved where the widget is shown: at once, and again whenever it is shown or moved under
// another parent, so a dark or light frame above it decides.
void followRoles(QWidget *widget, std::vector<std::pair<QPalette::ColorRole, RoleColor>> roles);

} // namespace mobile
