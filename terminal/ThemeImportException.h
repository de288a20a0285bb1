#pragma once

#include <QString>

#include <stdexcept>

namespace terminal {

enum class ThemeImportError { notJson, notTheme, newer, missing, tooLarge };

QString toString(ThemeImportError kind);

// A theme file that cannot be imported, and why; `missing` names the field at fault in detail.
// Nothing is stored when an import fails.
class ThemeImportException final : public std::runtime_error {
public:
    explicit ThemeImportException(ThemeImportError kind, QString detail = {});

    ThemeImportError kind() const { return _kind; }
    const QString &detail() const { return _detail; }
    QString toString() const;

private:
    ThemeImportError _kind;
    QString _detail;
};

// A theme map that lacks a field or holds a bad value there; field() names it.
class ThemeFormatError final : public std::runtime_error {
public:
    explicit ThemeFormatError(QString field)
        : std::runtime_error("theme field \"" + field.toStdString() + "\" is missing or not valid"),
          _field(std::move(field))
    { }
    const QString &field() const { return _field; }

private:
    QString _field;
};

} // namespace terminal
