#pragma once

#include <QWidget>

namespace shell {

// The General group: language and app appearance (each on an options page of its own), saving
// forms as one types, reopening tabs at launch, and the privacy switches. It is built again
// whenever one of the settings it shows changes.
class GeneralSettingsPage final : public QWidget {
    Q_OBJECT
public:
    explicit GeneralSettingsPage(const QString &language, QWidget *parent = nullptr);
    void rebuild();

private:
    QWidget *build();
    void openLanguages();
    void openAppearance();

    QString _language;
    QWidget *_body = nullptr;
};

} // namespace shell
