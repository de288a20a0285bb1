#include "app/kit/SavedSecretText.h"

#include "data/vault/SecretRefs.h"

namespace kit {

const QString &SavedSecretText::mask() { return vault::SecretRefs::mask(); }

std::optional<QString> SavedSecretText::revealFromCore(const QString &reference)
{
    return vault::SecretRefs::reveal(reference);
}

SavedSecretText::SavedSecretText(const QString &value, bool masked, Revealer revealer)
    : _masked(masked), _revealer(std::move(revealer))
{
    take(value);
}

void SavedSecretText::take(const QString &value)
{
    if (vault::SecretRefs::isSecretRef(value)) {
        if (_masked) {
            _reference = value;
            _text = mask();
        } else {
            _reference.reset();
            _text = _revealer ? _revealer(value).value_or(QString()) : QString();
        }
        return;
    }
    _reference.reset();
    _text = value;
}

bool SavedSecretText::reveal()
{
    if (!_reference) return false;
    const QString reference = *_reference;
    _reference.reset();
    _text = _revealer ? _revealer(reference).value_or(QString()) : QString();
    return true;
}

bool SavedSecretText::update(const QString &oldValue, const QString &newValue)
{
    if (newValue == oldValue) return false;
    if (!vault::SecretRefs::isSecretRef(newValue)) {
        if (_text == newValue && !_reference) return false;
        take(newValue);
        return true;
    }
    if (!_reference && _text == oldValue) return false;
    if (_reference == newValue) return false;
    take(newValue);
    return true;
}

void SavedSecretText::edited(const QString &text)
{
    _reference.reset();
    _text = text;
}

void SavedSecretText::wipe()
{
    _text.fill(QChar(u'\0'));
    _text.clear();
    _reference.reset();
}

} // namespace kit
