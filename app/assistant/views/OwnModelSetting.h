#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace assist {
class OwnModelStore;
}

namespace assistant {

// Colours and sizes the row and the notice are given by the screen that shows them.
struct ModelRowLook {
    std::function<QColor()> message, secondary, accent, track;
    double titleSize = 13;
    double statusSize = 12;
};

// "AI model on this device": the state of the on-device model's files with its buttons, the
// download's progress and the reason of a failed download. Shows nothing where the model cannot
// run. It follows the store and reads it again when first shown.
class OwnModelSetting final : public QWidget {
    Q_OBJECT

public:
    OwnModelSetting(assist::OwnModelStore &store, QString language, ModelRowLook look, QWidget *parent = nullptr);

    // "950 MB", "1.23 GB".
    static QString modelBytes(uint64_t bytes);
    // The user's wording of a failed download.
    static QString errorText(const QString &language, const QString &error);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    assist::OwnModelStore &_store;
    QString _language;
    ModelRowLook _look;
    bool _readOnShow = false;
};

// The notice in place of the answer when the model is missing ("download it once") or did not
// start ("Try again").
class AskModelNeeded final : public QWidget {
    Q_OBJECT

public:
    AskModelNeeded(assist::OwnModelStore &store, bool failed, std::function<void()> retry, QString language,
                   ModelRowLook look, QWidget *parent = nullptr);
};

} // namespace assistant
