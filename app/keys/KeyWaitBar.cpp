#include "app/keys/KeyWaitBar.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/KitText.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/T.h"
#include "data/keys/KeyTexts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace keys {

namespace {

using kit::T;

// The band behind the rows, with its bottom border.
class WaitBand final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), T::sheet());
        p.fillRect(QRect(0, height() - 1, width(), 1), T::line());
    }
};

QWidget *desktopBar(KeyWaitGate &gate, const std::vector<KeyWait> &waits)
{
    auto *band = new WaitBand;
    band->setObjectName(QStringLiteral("key-wait-notice"));
    auto *rows = new QVBoxLayout(band);
    rows->setContentsMargins(16, 8, 16, 9);
    rows->setSpacing(6);
    const QString language = gate.language();
    const KeyTexts t(language);
    QPointer<KeyWaitGate> at(&gate);
    for (const KeyWait &wait : waits) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new kit::AnyIcon(kit::QvGlyph::key, 16, kit::ColourRole(&T::warning)), 0, Qt::AlignTop);
        auto *text = new kit::KitLabel(KeyWaits::text(language, wait), T::font(12.5), &T::text);
        text->setWordWrap(true);
        text->setObjectName(QStringLiteral("key-wait-text-") + wait.vaultId);
        row->addWidget(text, 1);
        if (wait.memberId) {
            auto *verify = new kit::FlatButton(t.t("waitVerifyButton"), [at, wait] {
                if (at) at->verify(wait);
            });
            verify->setObjectName(QStringLiteral("key-wait-verify-") + wait.vaultId);
            row->addWidget(verify, 0, Qt::AlignVCenter);
        }
        rows->addLayout(row);
    }
    return band;
}

} // namespace

KeyWaitBar::KeyWaitBar(vault::SyncService &sync, const vault::AppData &data, std::function<QString()> language,
                       QWidget *content, QWidget *parent)
    : KeyWaitGate(sync, data, std::move(language), desktopBar, content, parent)
{ }

} // namespace keys
