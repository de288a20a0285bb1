#pragma once

#include "assist/Verification.h"
#include "data/vault/ServerOs.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace assist {

// The command index's verdict on one line, with the reason of the worst finding.
struct LineCheck {
    Verification verification = Verification::checked;
    std::optional<QString> reason;
    bool operator==(const LineCheck &) const = default;
};

// The options of one command on one system, as the asset describes them.
struct OptionSpec {
    // Every option is listed, so one outside the record does not exist.
    bool complete = false;
    QString letters;
    QString valueLetters;
    QString optionalValueLetters;
    // Letters that may come without a dash as the first argument ("ps aux", "tar xzf").
    QString bareLetters;
    // Long option (without dashes) to its arity; 1 takes a value. In the asset's order.
    std::vector<std::pair<QString, int>> longOptions;
    QHash<QString, int> arity;
    // One-dash word options ("name" for find's -name); Windows parameter names, lower case.
    QStringList wordOptions;
    QSet<QString> words;
    // A letter to the long option of the same meaning.
    QHash<QChar, QString> longNames;

    static OptionSpec merged(const OptionSpec &first, const OptionSpec &second);
};

// The catalogue of programs and their options per server system ("linux", "osx", "windows",
// "bsd"), from the app's asset. Checks whole command lines a suggestion proposes, gives the form
// that ignores operands and option order, and summarises options for a model's prompt. Loaded
// once, then only read; every operation is a pure function of the line and the catalogue.
class CommandIndex final {
public:
    // Throws AssetError on anything malformed, as a whole.
    static CommandIndex fromGzip(const QByteArray &bytes);
    static CommandIndex fromJson(const QByteArray &json);
    static QString systemFor(const std::optional<vault::ServerOs> &os);

    const OptionSpec *spec(const QString &system, const QString &command) const;
    bool knows(const QString &system, const QString &command) const { return spec(system, command) != nullptr; }
    // A record that lists the program's whole option set.
    bool completeFor(const QString &system, const QString &command) const;

    LineCheck check(const QString &line, const QString &system) const { return lineCheck(line, system, 0); }
    LineCheck lineCheck(const QString &line, const QString &system, int depth) const;
    QString signature(const QString &line, const QString &system) const;
    std::optional<QString> describeOptions(const QString &system, const QString &command,
                                           const QSet<QString> &preferred = {}) const;

    static bool looksLikeCmdlet(const QString &name);

private:
    struct Walk;
    LineCheck wordsCheck(QStringList words, const QString &system, int depth) const;
    std::pair<LineCheck, QStringList> options(const QString &command, const OptionSpec &spec, const QStringList &words,
                                              const QString &system, int depth, bool stopAtPositional) const;

    QHash<QString, QHash<QString, OptionSpec>> _systems;
};

} // namespace assist
