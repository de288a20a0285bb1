#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QVBoxLayout;

namespace app {

class ShellSetup;

// Offers to add the shell-integration lines to the server's start-up file of one pane, or to
// remove them: the shell to set up, the lines, how to undo by hand, and what the last add or
// remove did.
class ShellIntegrationDialog final : public QWidget {
    Q_OBJECT

public:
    ShellIntegrationDialog(ShellSetup *setup, bool ssh, bool hasIntegration, const QString &language,
                           QWidget *parent = nullptr);

private:
    void rebuild();
    void closeDialog();

    ShellSetup *_setup;
    bool _ssh, _hasIntegration;
    QString _language;
    QVBoxLayout *_column;
};

// Opens the dialog over the context's window; completes when it closes.
QCoro::Task<void> showShellIntegrationDialog(QWidget *context, ShellSetup *setup, bool ssh, bool hasIntegration,
                                             const QString &language);

} // namespace app
