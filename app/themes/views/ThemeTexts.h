#pragma once

#include <QHash>
#include <QString>

class QWidget;

namespace themes {

// The texts of the theme screens in English, Spanish, French and Italian; a missing key falls
// back to English, then to the key itself.
class MT final {
public:
    // The language of the widget's locale ("en" without one).
    static MT of(const QWidget *context);
    // "es-MX" and "es_MX" are Spanish; an unknown language is English.
    explicit MT(const QString &code);

    const QString &language() const { return _language; }
    // The key's text with every "{name}" replaced by its value.
    QString t(const QString &key, const QHash<QString, QString> &values = {}) const;
    // The name of palette colour i: "Red", or "Bright Red" from 8 on.
    QString colour(int index) const;

private:
    QString _language;
};

} // namespace themes
