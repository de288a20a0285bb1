#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace keys {

// Comparing a person's key fingerprint with what they read out over another channel: three of
// its groups of four hexadecimal digits, chosen at random, typed by the user; or the whole
// fingerprint pasted.

// The groups of a fingerprint: the text split at white space.
QStringList fingerprintGroups(const QString &fingerprint);
// Typed text upper-cased with everything but 0-9 and A-F removed.
QString normalisedFingerprint(const QString &typed);
// The normalised text in pieces of `size`, the last one possibly shorter.
QStringList typedFingerprintGroups(const QString &typed, int size = 4);

struct FingerprintVerdict {
    std::optional<int> differs; // the first differing group, numbered from 1
    bool match = false;
    bool operator==(const FingerprintVerdict &) const = default;
};
// A whole pasted fingerprint against the real one.
FingerprintVerdict compareFingerprint(const QString &fingerprint, const QString &pasted);
// Three distinct group numbers from 1 to 8, ascending, from the system's secure random source.
std::array<int, 3> pickAskedGroups();
// The typed boxes of the asked groups (or a pasted whole fingerprint) against the fingerprint: a
// box still being typed is wrong only once it departs from its group, and a match needs all.
FingerprintVerdict checkAskedGroups(const QString &fingerprint, const std::array<int, 3> &asked,
                                    const QMap<int, QString> &typed, const std::optional<QString> &pasted);

} // namespace keys
