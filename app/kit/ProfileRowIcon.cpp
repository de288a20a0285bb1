#include "app/kit/ProfileRowIcon.h"

#include "app/kit/QvGlyph.h"

namespace kit {

namespace {

constexpr char32_t kRowInfoSymbol = 0xe88e; // Material Icons "info"

} // namespace

AnyIcon::Source profileRowIcon(const appdata::ProfileRow &row)
{
    using K = appdata::ProfileRow::Kind;
    using G = appdata::SettingsGroup;
    switch (row.kind) {
    case K::account:
        return QvGlyph::account;
    case K::addDevice:
        return QvGlyph::devices;
    case K::team:
        return QvGlyph::team;
    case K::feedback:
        return QvGlyph::feedback;
    case K::about:
        return kRowInfoSymbol;
    case K::group:
        break;
    }
    switch (row.group) {
    case G::terminal:
        return QvGlyph::terminal;
    case G::keyboard:
        return QvGlyph::keyboard;
    case G::sessions:
        return QvGlyph::connections;
    case G::security:
        return QvGlyph::security;
    case G::sshAgent:
        return QvGlyph::agent;
    case G::general:
        break;
    }
    return QvGlyph::general;
}

} // namespace kit
