#pragma once

#include "data/vault/ServerOs.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace assist {

// One everyday request the assistant answers from its own table: the term groups that recognise
// it in the four languages, ready command templates per system family and a sentence per language.
struct Intent {
    const char *name;
    double weight;
    // Every group needs one matching term: " word " (whole words, in the padded request),
    // "=word" (one of the request's words) or a prefix of one of them.
    std::vector<std::vector<const char *>> groups;
    // System key ("*", "windows", "macos", "linux", "debian", "rhel", "alpine", "arch", "suse")
    // to its templates, preferred first.
    std::vector<std::pair<const char *, std::vector<const char *>>> commands;
    // English, Italian, French, Spanish.
    const char *texts[4];
    std::vector<const char *> unless;

    QStringList commandsFor(const QString &system) const;
    QString text(const QString &language) const;
};

struct IntentMatch {
    const Intent *intent;
    double score;
};

// The table, in its order (which decides between equal scores).
const std::vector<Intent> &intents();
// The intents a request matches, best first; empty when none does.
std::vector<IntentMatch> matchIntents(const QString &request);
// The command family of a server ("debian" when its system was not detected).
QString intentSystem(const std::optional<vault::ServerOs> &os);
// Fills "<service>", "<package>" and "<port>" from names the request gives after their keywords.
QString fillPlaceholders(const QString &command, const QString &request);
// The name after one of the keyword stems, skipping filler words; none when there is none.
std::optional<QString> nameAfter(const QString &request, const QStringList &stems);

} // namespace assist
