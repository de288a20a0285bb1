#include "mobile/terminal/BarKeyNames.h"

#include "data/BarKey.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Snippet.h"
#include "mobile/terminal/TerminalPageTexts.h"

#include <array>

namespace mobile::term {

namespace {

struct TmuxChord {
    const char *id;
    const char *textKey;
    const char *cap;
};

const std::array<TmuxChord, 9> &tmuxChords()
{
    static const std::array<TmuxChord, 9> chords{{
        {"tmux:prefix", "tmuxPrefix", "^B"},
        {"tmux:new", "tmuxNew", "^B c"},
        {"tmux:split-right", "tmuxSplitRight", "^B %"},
        {"tmux:split-down", "tmuxSplitDown", "^B \""},
        {"tmux:next-pane", "tmuxNextPane", "^B o"},
        {"tmux:next-window", "tmuxNextWindow", "^B n"},
        {"tmux:prev-window", "tmuxPrevWindow", "^B p"},
        {"tmux:zoom", "tmuxZoom", "^B z"},
        {"tmux:detach", "tmuxDetach", "^B d"},
    }};
    return chords;
}

// The chord among the first eight, else the last (detach), as callers pass only the nine.
const TmuxChord &chordOf(const QString &id)
{
    for (size_t i = 0; i + 1 < tmuxChords().size(); ++i)
        if (id == QLatin1String(tmuxChords()[i].id)) return tmuxChords()[i];
    return tmuxChords().back();
}

} // namespace

QString tmuxKeyName(const QString &language, const QString &id) { return PageTexts(language).t(chordOf(id).textKey); }

QString tmuxKeyCap(const QString &id) { return QString::fromLatin1(chordOf(id).cap); }

QString barKeyName(const QString &language, const vault::AppData *data, const QString &id)
{
    using appdata::BarKey;
    if (BarKey::isSymbol(id)) return BarKey::after(id);
    if (BarKey::isCommand(id)) {
        if (data)
            for (const auto &snippet : data->snippets)
                if (snippet->id == BarKey::after(id))
                    return snippet->label.isEmpty() ? snippet->script : snippet->label;
        return QString();
    }
    if (BarKey::isFunction(id)) return id.toUpper();
    if (BarKey::isTmux(id)) return tmuxKeyName(language, id);
    if (BarKey::isCustom(id)) {
        const std::optional<appdata::CustomBarKey> key = appdata::DevicePrefs::shared().customKey(id);
        return key ? key->name : QString();
    }
    const PageTexts t(language);
    if (id == QLatin1String("left")) return t.t("leftArrow");
    if (id == QLatin1String("down")) return t.t("downArrow");
    if (id == QLatin1String("up")) return t.t("upArrow");
    if (id == QLatin1String("right")) return t.t("rightArrow");
    static const QHash<QString, QString> same{{"esc", "Esc"},   {"tab", "Tab"}, {"ctrl", "Ctrl"}, {"alt", "Alt"},
                                              {"home", "Home"}, {"end", "End"}, {"pgup", "PgUp"}, {"pgdn", "PgDn"}};
    return same.value(id, id);
}

} // namespace mobile::term
