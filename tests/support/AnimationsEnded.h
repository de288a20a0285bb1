#pragma once

// Waits in the event loop until no animation under a widget runs (those that loop for ever
// aside): a screenshot taken then shows where the animations end, at any machine's pace, where a
// fixed wait of their length showed them part way on a loaded one.

#include "tests/support/AwaitTask.h"

#include <QAbstractAnimation>
#include <QObject>

namespace testing_support {

inline bool animationsEnded(const QObject &root, int timeoutMs = 10000)
{
    return spinUntil(
        [&] {
            for (const QAbstractAnimation *animation : root.findChildren<QAbstractAnimation *>())
                if (animation->state() == QAbstractAnimation::Running && animation->totalDuration() >= 0) return false;
            return true;
        },
        timeoutMs);
}

} // namespace testing_support
