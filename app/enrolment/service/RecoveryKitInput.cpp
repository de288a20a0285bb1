#include "app/enrolment/service/RecoveryKitInput.h"

#include "l10n/TextTable.h"

namespace enrolment {

namespace {

// clang-format off
constexpr l10n::TextRow kitRows[] = {
    {"kitEmpty", "Paste or type your recovery kit.", "Pega o escribe tu kit de recuperación.", "Collez ou saisissez votre kit de récupération.", "Incolla o digita il tuo kit di recupero."},
    {"kitNotAKit", "This isn't a Quorvane recovery kit. Its codes start with SV1- and Q1-.", "Esto no es un kit de recuperación de Quorvane. Sus códigos empiezan por SV1- y Q1-.", "Ce n'est pas un kit de récupération Quorvane. Ses codes commencent par SV1- et Q1-.", "Questo non è un kit di recupero di Quorvane. I suoi codici iniziano con SV1- e Q1-."},
    {"kitRecoveryTypo", "The recovery code is incomplete or has a typo. Check it against your kit: it starts with SV1-.", "El código de recuperación está incompleto o tiene un error. Compruébalo con tu kit: empieza por SV1-.", "Le code de récupération est incomplet ou contient une faute. Vérifiez-le avec votre kit : il commence par SV1-.", "Il codice di recupero è incompleto o contiene un errore. Controllalo con il tuo kit: inizia con SV1-."},
    {"kitSecretKeyTypo", "The Secret Key in the kit has a typo. Check it, or leave it out: it starts with Q1-.", "La clave secreta del kit tiene un error. Compruébala o quítala: empieza por Q1-.", "La clé secrète du kit contient une faute. Vérifiez-la ou retirez-la : elle commence par Q1-.", "La chiave segreta del kit contiene un errore. Controllala o toglila: inizia con Q1-."},
    {"kitOnlySecretKey", "This is your Secret Key. Add the recovery code too: it starts with SV1-, in the same kit.", "Esta es tu clave secreta. Añade también el código de recuperación: empieza por SV1-, en el mismo kit.", "C'est votre clé secrète. Ajoutez aussi le code de récupération : il commence par SV1-, dans le même kit.", "Questa è la tua chiave segreta. Aggiungi anche il codice di recupero: inizia con SV1-, nello stesso kit."},
    {"kitAgain", "Paste or type your recovery kit again.", "Vuelve a pegar o escribir tu kit de recuperación.", "Collez ou saisissez de nouveau votre kit de récupération.", "Incolla o digita di nuovo il tuo kit di recupero."},
};
// clang-format on

QString kitText(const QString &language, const char *key)
{
    static const l10n::TextTable table(kitRows);
    return table.text(l10n::TextTable::languageOfTag(language), QString::fromLatin1(key));
}

KitProblem problemOfStatus(const QString &status)
{
    if (status == QLatin1String("empty")) return KitProblem::empty;
    if (status == QLatin1String("recovery_typo")) return KitProblem::recoveryTypo;
    if (status == QLatin1String("secret_key_typo")) return KitProblem::secretKeyTypo;
    if (status == QLatin1String("only_secret_key")) return KitProblem::onlySecretKey;
    return KitProblem::notAKit;
}

} // namespace

RecoveryKitInput::RecoveryKitInput(KitReader reader, QObject *parent) : QObject(parent), _reader(std::move(reader)) { }

RecoveryKitInput::~RecoveryKitInput() { forget(); }

void RecoveryKitInput::forget()
{
    // The core forgets the kit it holds for us.
    if (_reference && _reader.forgetKit) _reader.forgetKit(*_reference);
    _reference.reset();
}

void RecoveryKitInput::setText(const QString &text)
{
    forget();
    _text = text;
    _problem = KitProblem::empty;
    if (!text.trimmed().isEmpty() && _reader.readKit) {
        auto [reference, status] = _reader.readKit(text);
        _reference = std::move(reference);
        _problem = _reference ? KitProblem::none : problemOfStatus(status);
    }
    // A kit read takes its problem away at once; a new problem shows on the next check.
    if (_reference) _shown = false;
    Q_EMIT changed();
}

bool RecoveryKitInput::check()
{
    if (_reference) return true;
    _shown = true;
    if (_problem == KitProblem::none) _problem = KitProblem::empty;
    Q_EMIT changed();
    return false;
}

void RecoveryKitInput::readAgain(KitProblem problem)
{
    forget();
    _problem = problem;
    _shown = true;
    Q_EMIT changed();
}

void RecoveryKitInput::clear()
{
    forget();
    _text.clear();
    _problem = KitProblem::empty;
    _shown = false;
    Q_EMIT changed();
}

std::optional<QString> kitProblemText(const QString &language, KitProblem problem)
{
    switch (problem) {
    case KitProblem::none:
        return std::nullopt;
    case KitProblem::empty:
        return kitText(language, "kitEmpty");
    case KitProblem::notAKit:
        return kitText(language, "kitNotAKit");
    case KitProblem::recoveryTypo:
        return kitText(language, "kitRecoveryTypo");
    case KitProblem::secretKeyTypo:
        return kitText(language, "kitSecretKeyTypo");
    case KitProblem::onlySecretKey:
        return kitText(language, "kitOnlySecretKey");
    case KitProblem::again:
        return kitText(language, "kitAgain");
    }
    return std::nullopt;
}

} // namespace enrolment
