#include "terminal/session/AppAway.h"

namespace terminal {

AppAway &AppAway::instance()
{
    static AppAway away;
    return away;
}

void AppAway::set(bool away)
{
    if (away == _value) return;
    _value = away;
    Q_EMIT changed(away);
}

} // namespace terminal
