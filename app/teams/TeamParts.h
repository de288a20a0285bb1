#pragma once

// The pieces the desktop team page is built of: the notice box, the bordered box, the user's own
// fingerprint with its copy button, the guide's step names and one person's guide row.

#include "app/kit/AnyIcon.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "data/teams/TeamShared.h"

#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

namespace kit {
class FlatButton;
class KitLabel;
} // namespace kit

namespace teams {

class TeamTexts;

// A wrapped line of text, as the team forms and page write their sentences.
kit::KitLabel *formLine(const QString &text, kit::ColourRole colour, double size = 13);

// A form's error line, named `key` for tests; `showFormError` shows it only while there is an error.
kit::KitLabel *formErrorLine(const QString &key, double size = 13);
void showFormError(kit::KitLabel *line, const std::optional<QString> &error);

// The form's "Cancel", which closes the dialog the form is in with `result`.
kit::FlatButton *formCancel(QWidget *form, const QString &text, const QString &key,
                            const QVariant &result = QVariant());

// A rounded box on the field colour with a thin border.
class TeamBox : public QWidget {
    Q_OBJECT

public:
    explicit TeamBox(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The page's notice: an icon (muted unless coloured), the text filling the row, an action at its end.
class TeamNote final : public QWidget {
    Q_OBJECT

public:
    TeamNote(kit::AnyIcon::Source icon, const QString &text, const QString &key,
             std::optional<kit::ColourRole> iconColour = std::nullopt, QWidget *action = nullptr,
             QWidget *parent = nullptr);
};

// "Your key fingerprint": the label, the fingerprint as selectable monospaced text and "Copy".
class OwnFingerprint final : public QWidget {
    Q_OBJECT

public:
    OwnFingerprint(const QString &label, const QString &fingerprint, const QString &language,
                   QWidget *parent = nullptr);
};

// The four step names in a row, each after its numbered badge.
class StepNames final : public QWidget {
    Q_OBJECT

public:
    explicit StepNames(const QStringList &names, QWidget *parent = nullptr);
};

// One person in the guide: the e-mail, a chip per step, the sentence and, when the owner's
// comparison is due, "Compare fingerprint".
class GuideRow final : public QWidget {
    Q_OBJECT

public:
    GuideRow(const TeamGuideStep &step, const QStringList &names, const TeamTexts &texts, std::function<void()> compare,
             QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace teams
