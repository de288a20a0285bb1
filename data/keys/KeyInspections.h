#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace keys {

// What the core's key inspection told of a private key text with a passphrase.
struct KeyInspection {
    bool readable = false;        // false: not a private key the core reads ("Incorrect format")
    bool needsPassphrase = false; // encrypted, and the passphrase is absent or does not open it
    std::optional<QString> publicKey;
    bool tooManyRounds = false; // refused: its derivation asks for more rounds than the core runs
};

// The core's inspection of a private key, kept per key text and passphrase: opening an encrypted
// key runs its key derivation, far too slow for every build of a form or every keystroke. The
// cache is keyed by a salted hash of the two, so it holds no copy of either.
KeyInspection inspectKey(const QString &privateKey, const std::optional<QString> &passphrase);
// The cached inspection, none while the core was not asked yet about these two.
std::optional<KeyInspection> cachedInspection(const QString &privateKey, const std::optional<QString> &passphrase);
// The same inspection on a worker thread, so that a pasted or loaded key whose derivation takes
// long never holds the screen; kept in the same cache. Answers on the calling (UI) thread.
QCoro::Task<KeyInspection> inspectKeyAway(QString privateKey, std::optional<QString> passphrase);
// Whether a private key (its text or a secret reference) can be used only with a passphrase: a
// PEM text that says "ENCRYPTED", else what the core's inspection of it without a passphrase
// tells (OpenSSH keys never say it in their text; a reference is read by the core). False when
// the core cannot read it.
bool keyNeedsPassphrase(const QString &privateKey);
// How many times the core was asked (tests check that a redraw does not ask again).
int keyInspectionCalls();

} // namespace keys
