#pragma once

#include <QString>

namespace vault {
class AppData;
}

namespace mobile::term {

// The name of a key-bar id: a row's label in the keyboard settings, a key's spoken name on the bar
// and in the commands sheet. Empty for an id that names nothing any more (a deleted snippet, a
// custom key that is gone). Reads the vault's snippets and the device's custom keys.
QString barKeyName(const QString &language, const vault::AppData *data, const QString &id);
// The name and the printed cap of a tmux chord key.
QString tmuxKeyName(const QString &language, const QString &id);
QString tmuxKeyCap(const QString &id);

} // namespace mobile::term
