#pragma once

#include "data/vault/EnvVars.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace forms {

// Edits an item's own environment variables as rows of name and value. While the item has no
// rows it shows what it inherits from its groups; names that cannot be stored are warned about
// and left out of what is reported. Every change reports the resulting map (none when no row
// is kept, so the item inherits again). The rows are read from `env` once: later changes from
// outside do not reach an editor that exists; a form gives each item an editor of its own.
class EnvEditor final : public QWidget {
    Q_OBJECT

public:
    using Changed = std::function<void(std::optional<vault::EnvVars>)>;

    EnvEditor(const QString &language, const std::optional<vault::EnvVars> &env, vault::EnvVars inherited,
              Changed onChanged, QWidget *parent = nullptr);

    struct Row {
        QString id; // keeps a row's controls while others come and go
        QString name;
        QString value;
    };
    const std::vector<Row> &rows() const { return _rows; }

private:
    void rebuild();
    void changed();
    void refreshNotes();

    QString _language;
    vault::EnvVars _inherited;
    Changed _onChanged;
    std::vector<Row> _rows;
    QVBoxLayout *_rowsBox;
    QWidget *_add = nullptr;
    QWidget *_emptyNote = nullptr;
    QWidget *_invalidNote = nullptr;
};

// The editor as the forms place it, keyed "env-" and the item's id.
EnvEditor *envEditor(const QString &language, const QString &itemId, const std::optional<vault::EnvVars> &env,
                     const vault::EnvVars &inherited, EnvEditor::Changed onChanged, QWidget *parent = nullptr);

} // namespace forms
