#include "mobile/keys/KeyWaitBarPhone.h"

#include "data/keys/KeyTexts.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"

#include <QPainter>
#include <QVBoxLayout>

namespace mobile::keys {

namespace {

using ::keys::KeyTexts;
using ::keys::KeyWait;
using ::keys::KeyWaitGate;

class PhoneWaitBand final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ws::cell.resolve(this));
        p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Ws::separator.resolve(this));
    }
};

QWidget *phoneBar(KeyWaitGate &gate, const std::vector<KeyWait> &waits)
{
    auto *band = new PhoneWaitBand;
    band->setObjectName(QStringLiteral("key-wait-notice"));
    auto *rows = new QVBoxLayout(band);
    rows->setContentsMargins(16, 10, 16, 8);
    rows->setSpacing(4);
    const QString language = gate.language();
    const KeyTexts t(language);
    QPointer<KeyWaitGate> at(&gate);
    for (const KeyWait &wait : waits) {
        auto *text = new TextBlock(::keys::KeyWaits::text(language, wait), Ws::footnote.sized(14), Ws::label, 6);
        text->setObjectName(QStringLiteral("key-wait-text-") + wait.vaultId);
        rows->addWidget(text);
        if (wait.memberId) {
            auto *verify = new BarText(
                t.t("waitVerifyButton"),
                [at, wait] {
                    if (at) at->verify(wait);
                },
                true, QStringLiteral("key-wait-verify-") + wait.vaultId);
            rows->addWidget(verify, 0, Qt::AlignLeft);
        }
    }
    return band;
}

} // namespace

KeyWaitBarPhone::KeyWaitBarPhone(vault::SyncService &sync, const vault::AppData &data,
                                 std::function<QString()> language, QWidget *content, QWidget *parent)
    : KeyWaitGate(sync, data, std::move(language), phoneBar, content, parent)
{ }

} // namespace mobile::keys
