#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace keys {

// The kinds of key the core generates: the text sent and the label the picker shows.
struct KeyKind {
    const char *id;
    const char *label;
};
inline constexpr KeyKind keyKinds[] = {
    {"ed25519", "Ed25519"},  {"ecdsa256", "ECDSA 256"}, {"ecdsa384", "ECDSA 384"}, {"ecdsa521", "ECDSA 521"},
    {"rsa2048", "RSA 2048"}, {"rsa3072", "RSA 3072"},   {"rsa4096", "RSA 4096"},
};

struct GenerateChoice {
    QString label;
    QString kind;                      // one of keyKinds' ids
    std::optional<QString> passphrase; // none when left empty
};

// The dialog that asks what key to generate: a name, the kind (Ed25519 first) and an optional
// passphrase; none when cancelled.
QCoro::Task<std::optional<GenerateChoice>> askGenerate(QWidget *context, QString language);

} // namespace keys
