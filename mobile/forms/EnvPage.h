#pragma once

#include "data/vault/EnvVars.h"
#include "mobile/forms/PagesKit.h"
#include "mobile/forms/PagesTexts.h"

#include <optional>

namespace mobile::forms {

// The environment variables of a host or group, one editable row each. Every change of a row
// reports the valid rows as a map, or none when no row is valid (the item follows its groups).
class EnvPage final : public SettingsPage {
    Q_OBJECT

public:
    using Changed = std::function<void(std::optional<vault::EnvVars>)>;

    struct Row {
        QString id;
        QString name;
        QString value;
    };

    EnvPage(const QString &language, std::optional<vault::EnvVars> env, vault::EnvVars inherited, Changed onChanged,
            QWidget *parent = nullptr);

    const std::vector<Row> &rows() const { return _rows; }
    void addRow();
    void removeRow(int index);
    void setName(int index, const QString &name);
    void setValue(int index, const QString &value);

protected:
    std::vector<QWidget *> build() override;

private:
    void changed();

    PagesTexts _t;
    vault::EnvVars _inherited;
    Changed _onChanged;
    std::vector<Row> _rows;
};

} // namespace mobile::forms
