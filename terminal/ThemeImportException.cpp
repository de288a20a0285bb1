#include "terminal/ThemeImportException.h"

namespace terminal {
namespace {

QString nameOf(ThemeImportError kind)
{
    switch (kind) {
    case ThemeImportError::notJson:
        return QStringLiteral("notJson");
    case ThemeImportError::notTheme:
        return QStringLiteral("notTheme");
    case ThemeImportError::newer:
        return QStringLiteral("newer");
    case ThemeImportError::missing:
        return QStringLiteral("missing");
    case ThemeImportError::tooLarge:
        return QStringLiteral("tooLarge");
    }
    return {};
}

} // namespace

QString toString(ThemeImportError kind) { return QStringLiteral("ThemeImportError.") + nameOf(kind); }

ThemeImportException::ThemeImportException(ThemeImportError kind, QString detail)
    : std::runtime_error(("ThemeImportException(" + nameOf(kind) + (detail.isEmpty() ? QString() : ", " + detail) + ")")
                             .toStdString()),
      _kind(kind), _detail(std::move(detail))
{ }

QString ThemeImportException::toString() const { return QString::fromStdString(what()); }

} // namespace terminal
