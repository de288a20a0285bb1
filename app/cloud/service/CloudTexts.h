#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace cloud {

class CloudError;
class CloudProvider;
struct CloudChoices;
struct CloudField;
struct CloudUpdate;

// The texts of the cloud account dialog, the provider errors and the update summaries in the
// app's four languages; English for other languages and missing keys.
class CloudTexts final {
public:
    explicit CloudTexts(const QString &language);
    QString t(const QString &key, l10n::TextTable::Pairs values = {}) const;
    QString count(const QString &key, qint64 n) const;

    QString fieldLabel(const CloudProvider &provider, const CloudField &field) const;
    QString fieldHint(const CloudField &field, bool connecting) const;
    QString tokenHelp(const CloudProvider &provider) const;
    QString linkLabel(const CloudProvider &provider) const;
    QStringList changes(const CloudProvider &provider, const CloudChoices &choices) const;
    QString moreHint(const CloudProvider &provider) const;
    // A failure of a provider request; anything but a CloudError is worded as `server`.
    QString errorText(const std::exception *error, const CloudProvider &provider) const;
    QString updateText(const CloudUpdate &update) const;

private:
    QString _language;
};

QString cloudFieldKey(const CloudField &field);

} // namespace cloud
