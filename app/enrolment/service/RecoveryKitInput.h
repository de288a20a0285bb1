#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace enrolment {

// The core's reading of a pasted kit: its reference (none when it read no kit) and the status of
// the reading ("ok", "empty", "not_kit", "recovery_typo", "secret_key_typo", "only_secret_key");
// and forgetting a kit read before.
struct KitReader {
    std::function<std::pair<std::optional<QString>, QString>(QString text)> readKit;
    std::function<void(QString reference)> forgetKit;
};

// The pasted recovery kit's problems.
enum class KitProblem { none, empty, notAKit, recoveryTypo, secretKeyTypo, onlySecretKey, again };

// A pasted recovery kit as the core read it: a reference to the kit the core holds (the app never
// sees the recovery code) and the problem to show.
class RecoveryKitInput final : public QObject {
    Q_OBJECT

public:
    explicit RecoveryKitInput(KitReader reader, QObject *parent = nullptr);
    ~RecoveryKitInput() override;

    void setText(const QString &text);
    const QString &text() const { return _text; }
    const std::optional<QString> &reference() const { return _reference; }
    KitProblem problem() const { return _problem; }
    bool shownProblem() const { return _shown; }
    // True when a kit was read; otherwise shows the last problem (empty when none) and answers false.
    bool check();
    // Forgets the kit and shows the problem.
    void readAgain(KitProblem problem);
    // Forgets the kit and shows no problem.
    void clear();

Q_SIGNALS:
    void changed();

private:
    void forget();

    KitReader _reader;
    QString _text;
    std::optional<QString> _reference;
    KitProblem _problem = KitProblem::empty;
    bool _shown = false;
};

// The text of the kit field's problem; none for none.
std::optional<QString> kitProblemText(const QString &language, KitProblem problem);

} // namespace enrolment
