#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace app {
class ShellSetup;
}

namespace mobile {

class LargePage;

// The phone sheet that adds the shell-integration lines to the server's start-up file of one
// pane, or removes them: the shell, the lines, add and remove with their result, how to undo.
class ShellIntegrationSheet final : public QWidget {
    Q_OBJECT

public:
    ShellIntegrationSheet(app::ShellSetup *setup, bool ssh, bool hasIntegration, const QString &language,
                          QWidget *parent = nullptr);
    LargePage *page() const { return _page; }

private:
    void rebuild();

    app::ShellSetup *_setup;
    bool _ssh, _hasIntegration;
    QString _language;
    QVBoxLayout *_column;
    LargePage *_page = nullptr;
};

// Opens the sheet over the context's window; completes when it closes.
QCoro::Task<void> showShellIntegrationSheet(QWidget *context, app::ShellSetup *setup, bool ssh, bool hasIntegration,
                                            const QString &language);

} // namespace mobile
