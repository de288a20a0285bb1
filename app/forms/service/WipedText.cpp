#include "app/forms/service/WipedText.h"

#include <QCryptographicHash>
#include <QDebug>

#include <cstring>
#include <string.h>

namespace forms {

WipedText::WipedText(const std::optional<QString> &text)
{
    if (!text) return;
    _present = true;
    _size = text->size();
    _chars = std::make_unique<char16_t[]>(std::size_t(std::max<qsizetype>(_size, 1)));
    std::memcpy(_chars.get(), text->utf16(), std::size_t(_size) * sizeof(char16_t));
}

WipedText::WipedText(WipedText &&other) noexcept
    : _chars(std::move(other._chars)), _size(other._size), _present(other._present)
{
    other._size = 0;
    other._present = false;
}

WipedText &WipedText::operator=(WipedText &&other) noexcept
{
    if (this != &other) {
        wipe();
        _chars = std::move(other._chars);
        _size = other._size;
        _present = other._present;
        other._size = 0;
        other._present = false;
    }
    return *this;
}

std::optional<QString> WipedText::text() const
{
    if (!_present) return std::nullopt;
    return QString(reinterpret_cast<const QChar *>(_chars.get()), _size);
}

QString WipedText::digest() const
{
    if (!_present) return QStringLiteral("none");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(_chars.get()), _size * qsizetype(sizeof(char16_t))));
    return QStringLiteral("sha256:") + QString::fromLatin1(hash.result().toHex().left(16));
}

void WipedText::wipe()
{
    if (_chars) explicit_bzero(_chars.get(), std::size_t(std::max<qsizetype>(_size, 1)) * sizeof(char16_t));
    _chars.reset();
    _size = 0;
    _present = false;
}

void WipedText::wipe(QString &text)
{
    // data() would copy a shared text first, and the copy is not what needs wiping.
    if (text.isDetached() && !text.isEmpty()) explicit_bzero(text.data(), std::size_t(text.size()) * sizeof(QChar));
    text.clear();
}

QDebug operator<<(QDebug debug, const WipedText &secret)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "WipedText(" << qUtf8Printable(secret.digest()) << ')';
    return debug;
}

} // namespace forms
