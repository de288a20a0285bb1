#pragma once

#include <QObject>

#include <functional>

namespace kit {

// Runs `work` on the context's thread once the paints already asked for have been done: widgets'
// paints are posted below normal priority, and this below them. For work the next frame does not
// need, which would otherwise hold it back. Nothing runs if the context is gone first.
void afterPendingPaint(QObject *context, std::function<void()> work);

} // namespace kit
