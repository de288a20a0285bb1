#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wire {
struct Warning;
}

namespace agents {

// The texts in which the app explains risky things, in one of its four languages: the core's
// command warnings ("guard.*"), paste warnings, a server's clipboard request, a link that shows
// another address than it opens, server audits, key notes, and the assistant's danger findings
// ("ask." and the English sentence). Every lookup falls back to English, then to the text the
// caller holds. Made wherever a caller needs one; it holds only its language.
class DT final {
public:
    using Values = std::vector<std::pair<QString, QString>>;

    // The part of a language code or locale tag before "-" or "_" ("fr_CA" is "fr"); English for
    // a language the tables do not have.
    explicit DT(const QString &languageCode);
    static DT of(const QString &appLanguage) { return DT(appLanguage); }

    const QString &language() const { return _language; }

    // The key's text with its placeholders filled, or none when neither table has the key.
    std::optional<QString> get(const QString &key, const Values &values = {}) const;
    // The text, or the key itself.
    QString say(const QString &key, const Values &values = {}) const;
    QString t(const QString &key) const { return say(key); }

    // A warning of the core: its title and detail in this language, with {n} its count; the
    // warning's own English texts where the table lacks its id. A rule the user added keeps its
    // own title.
    QString title(const wire::Warning &warning) const;
    QString detail(const wire::Warning &warning) const;
    // The title, ". " and the detail; the title alone without a detail.
    QString line(const wire::Warning &warning) const;

    // A finding of the danger check: its own text, else the guard title whose English text is the
    // finding, else the finding itself.
    QString ask(const QString &finding) const;

    // The texts of an audit finding's reasons joined with spaces; `own` (the finding's English
    // text) when it has no reason or one is missing.
    QString auditExplanation(const std::vector<std::string> &reasons, const QString &own) const;

    // Every key of the two tables, in their order.
    static QStringList keys();
    // The English text of a key, or none.
    static std::optional<QString> english(const QString &key);
    // The key's text in a language without falling back; empty when that language lacks it.
    static QString ownText(const QString &language, const QString &key);

private:
    std::optional<QString> guardTitleKey(const QString &sentence) const;

    QString _language;
};

} // namespace agents
