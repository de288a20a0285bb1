#include "core_api/ShownText.h"

#include "core_api/CoreErrors.h"
#include "core_api/Refusal.h"

#include <QRegularExpression>

namespace core {

bool isHiddenControl(char16_t u)
{
    return u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || (u >= 0x202a && u <= 0x202e) ||
        (u >= 0x2066 && u <= 0x2069) || u == 0x200e || u == 0x200f || u == 0x061c;
}

QString shownFromServer(const QString &input)
{
    static const QRegularExpression sequences(
        QStringLiteral("\x1b\\[[0-?]*[ -/]*[@-~]|\x1b\\][^\x07\x1b]*(\x07|\x1b\\\\)?|\x1b[@-_]"));
    QString text = input;
    text.remove(sequences);
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || !isHiddenControl(c.unicode())) out += c;
    }
    return out;
}

bool typeableFromServer(const QString &text)
{
    for (const QChar c : text) {
        if (isHiddenControl(c.unicode())) return false;
    }
    return true;
}

QString shownError(const std::exception &error, ShownLines lines)
{
    // A refusal's code is for the callers that decide by it; the user reads its detail.
    const auto *panic = dynamic_cast<const CorePanic *>(&error);
    const Refusal *refusal = refusalOf(error);
    QString text = QString::fromStdString(panic         ? panic->message()
                                              : refusal ? refusal->detail()
                                                        : std::string(error.what()));
    if (lines == ShownLines::first) text = text.section(QLatin1Char('\n'), 0, 0);
    return shownFromServer(text);
}

} // namespace core
