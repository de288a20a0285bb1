#pragma once

#include "data/enrolment/KitInfo.h"
#include "data/enrolment/KitTexts.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QImage;

namespace mobile {
class PhoneButton;
}
namespace kit {
class FlatButton;
}

namespace enrolment {

// The recovery kit a person must keep before going on: the card with the Secret Key and the
// recovery code, "Save kit" (the PDF through the save dialog) and "Copy instead" (as a secret
// that clears itself). "Continue" takes the place of "Save kit" only once a save answered true
// or a copy was made: a kit that was never kept cannot open the vault anywhere else. Shown after
// a vault or account is made, a kit recovered or a new kit made, on every form factor.
class PhoneKitView final : public QWidget {
    Q_OBJECT

public:
    // Saves the kit (false when the person cancelled); throws when it could not be saved.
    using Save = std::function<QCoro::Task<bool>(KitInfo)>;
    // Copies the text as a secret.
    using Copy = std::function<QCoro::Task<void>(QString)>;

    // Without `save` or `copy`, the platform's own (the PDF to a save dialog, the secret clipboard).
    PhoneKitView(KitInfo kit, const KitTexts &texts, std::function<void()> onContinue, Save save = {}, Copy copy = {},
                 QWidget *parent = nullptr);

    const KitInfo &kit() const { return _kit; }
    bool saved() const { return _saved; }
    bool saving() const { return _saving; }
    bool saveFailed() const { return _saveFailed; }

    QCoro::Task<void> save();
    QCoro::Task<void> copy();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Geometry;
    Geometry geometry() const;
    void refresh();

    KitInfo _kit;
    const KitTexts &_texts;
    std::function<void()> _onContinue;
    Save _save;
    Copy _copy;
    bool _saved = false;
    bool _saving = false;
    bool _saveFailed = false;
    mobile::PhoneButton *_main = nullptr;
    kit::FlatButton *_copyLink = nullptr;
};

} // namespace enrolment
