#include "data/agents/DT.h"

#include "core_api/wire/records/ProtectRecords.h"
#include "data/agents/DangerTextRows.h"
#include "l10n/TextTable.h"

#include <vector>

namespace agents {
namespace {

const l10n::TextTable &table()
{
    static const l10n::TextTable texts = [] {
        std::vector<l10n::TextRow> rows(dangerMainRows().begin(), dangerMainRows().end());
        rows.insert(rows.end(), dangerGuardRows().begin(), dangerGuardRows().end());
        return l10n::TextTable(rows);
    }();
    return texts;
}

QString filled(QString text, const DT::Values &values)
{
    for (const auto &[name, value] : values) text.replace(u'{' + name + u'}', value);
    return text;
}

DT::Values countOf(const wire::Warning &warning) { return {{QStringLiteral("n"), QString::number(warning.count)}}; }

} // namespace

DT::DT(const QString &languageCode) : _language(l10n::TextTable::languageOfTag(languageCode)) { }

std::optional<QString> DT::get(const QString &key, const Values &values) const
{
    if (!table().has(key)) return std::nullopt;
    return filled(table().text(_language, key), values);
}

QString DT::say(const QString &key, const Values &values) const { return get(key, values).value_or(key); }

QString DT::title(const wire::Warning &warning) const
{
    const QString id = QString::fromStdString(warning.ruleId);
    const QString own = QString::fromStdString(warning.title);
    if (id == QLatin1String("guard.user-rule")) return own;
    return get(id + QLatin1String(".title"), countOf(warning)).value_or(own);
}

QString DT::detail(const wire::Warning &warning) const
{
    const QString id = QString::fromStdString(warning.ruleId);
    return get(id + QLatin1String(".detail"), countOf(warning)).value_or(QString::fromStdString(warning.detail));
}

QString DT::line(const wire::Warning &warning) const
{
    const QString detailText = detail(warning);
    return detailText.isEmpty() ? title(warning) : title(warning) + QLatin1String(". ") + detailText;
}

std::optional<QString> DT::guardTitleKey(const QString &sentence) const
{
    for (const auto rows : {dangerMainRows(), dangerGuardRows()}) {
        for (const l10n::TextRow &row : rows) {
            const QString key = QString::fromUtf8(row.key);
            if (key.startsWith(QLatin1String("guard.")) && key.endsWith(QLatin1String(".title")) &&
                QString::fromUtf8(row.en) == sentence)
                return get(key);
        }
    }
    return std::nullopt;
}

QString DT::ask(const QString &finding) const
{
    if (auto own = get(QLatin1String("ask.") + finding)) return *own;
    return guardTitleKey(finding).value_or(finding);
}

QString DT::auditExplanation(const std::vector<std::string> &reasons, const QString &own) const
{
    if (reasons.empty()) return own;
    QStringList parts;
    for (const std::string &reason : reasons) {
        const auto text = get(QLatin1String("audit.text.") + QString::fromStdString(reason));
        if (!text) return own;
        parts << *text;
    }
    return parts.join(u' ');
}

QStringList DT::keys()
{
    QStringList out;
    for (const auto rows : {dangerMainRows(), dangerGuardRows()})
        for (const l10n::TextRow &row : rows) out << QString::fromUtf8(row.key);
    return out;
}

std::optional<QString> DT::english(const QString &key)
{
    if (!table().hasIn(QStringLiteral("en"), key)) return std::nullopt;
    return table().text(QStringLiteral("en"), key);
}

QString DT::ownText(const QString &language, const QString &key)
{
    return table().hasIn(language, key) ? table().text(language, key) : QString();
}

} // namespace agents
