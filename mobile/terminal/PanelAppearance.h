#pragma once

#include "app/sessions/Uses.h"
#include "terminal/TerminalTheme.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace app {
class OpenVault;
class TerminalLook;
} // namespace app

namespace mobile::term {

using AppearanceServices = app::Uses<app::OpenVault, app::TerminalLook>;

// What a look page shows of the vault, the language and the user's themes, as one text: such a
// page is made again on a save or a sync pass only when this changed.
QString vaultLookText(app::OpenVault &vault);

// One line of a shell prompt in a theme's colours and a font family, on the theme's background
// with rounded corners and a hairline border.
class ThemePromptPreview final : public QWidget {
public:
    ThemePromptPreview(terminal::TerminalTheme theme, QString family, double fontSize, QSize size, double radius,
                       QWidget *parent = nullptr);
    QSize sizeHint() const override { return _size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    terminal::TerminalTheme _theme;
    QString _family;
    double _fontSize;
    QSize _size;
    double _radius;
};

// The Appearance page of the phone terminal panel: a sample of the current look, the font and a
// whole-point size stepper (8 to 24), the user's themes, the product's themes and a row to the
// other built-in themes. Every choice goes to the controller at once, which repaints every pane;
// the page follows the controller's changes, also ones made elsewhere.
class PanelAppearancePage final : public QWidget {
    Q_OBJECT

public:
    explicit PanelAppearancePage(AppearanceServices services, QWidget *parent = nullptr);
    bool themesLoaded() const { return !_themes.empty(); }

private:
    void rebuildSoon();
    void rebuild();
    void stepSize(int delta);
    AppearanceServices _services;
    QPointer<QObject> _lifetime;
    std::vector<terminal::TerminalTheme> _themes;
    QVBoxLayout *_list = nullptr;
    bool _queued = false;
    QString _vaultShown;
};

// The built-in themes other than the product's, dark and light, with a search field.
class OtherThemesPage final : public QWidget {
    Q_OBJECT

public:
    OtherThemesPage(AppearanceServices services, std::vector<terminal::TerminalTheme> themes,
                    QWidget *parent = nullptr);
    void setQuery(const QString &query);

private:
    void rebuild();

    AppearanceServices _services;
    QPointer<QObject> _lifetime;
    std::vector<terminal::TerminalTheme> _themes;
    QString _query;
    QVBoxLayout *_list = nullptr;
};

} // namespace mobile::term
