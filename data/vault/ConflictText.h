#pragma once

#include <QHash>
#include <QString>

namespace vault {

// The texts of the conflict and duplicate views in the app's four languages, with {name}
// placeholders; English for other languages and missing keys, the key itself as a last resort.
class ConflictText final {
public:
    static ConflictText of(const QString &languageCode);

    QString text(const QString &key, const QHash<QString, QString> &values = {}) const;
    QString thisDevice() const { return text(QStringLiteral("thisDevice")); }
    QString anotherDevice() const { return text(QStringLiteral("anotherDevice")); }
    QString changed() const { return text(QStringLiteral("changed")); }
    QString empty() const { return text(QStringLiteral("empty")); }
    QString linked() const { return text(QStringLiteral("linked")); }
    QString conflicts(int n) const;
    QString sameFields(int n) const;
    // The label of a record field: its entry in the tables, else the name made readable.
    QString field(const QString &name) const;
    static QString humanize(const QString &name);
    static QString duplicateOf(const QString &host, const QString &user, int port);

private:
    explicit ConflictText(QString language) : _language(std::move(language)) { }
    QString _language;
};

} // namespace vault
