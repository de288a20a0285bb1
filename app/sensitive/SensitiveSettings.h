#pragma once

// The terminal settings' sections of hiding sensitive data: what is hidden (secrets always,
// personal data by a switch) and the row that opens the learned rules.

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace sensitive {

class HideSensitive;

// `rebuild` is called after a change the sections show (the page builds them again).
std::vector<QWidget *> hideSettingsSections(HideSensitive &hide, const QString &language,
                                            std::function<void()> rebuild);

} // namespace sensitive
