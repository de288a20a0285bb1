// A context menu's texts and dispatch, planted with the forms the check refuses.
#include <QString>

namespace {

constexpr struct {
    const char *key;
    const char *en;
} rows[] = {
    {"appearance", "Appearance"},
    // fault: a command's text written again
    {"reconnect", "Reconnect"},
    // fault: under another key too
    {"again", "Close session"},
};

int run(const QString &value)
{
    // fault: dispatch by name
    if (value == QLatin1String("reconnect")) return 1;
    // fault: the literal first
    if ("search" == value) return 2;
    return value.size();
}

} // namespace
