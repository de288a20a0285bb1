#pragma once

// The phone editor's key bar: which keys of the user's terminal key bar it takes (Tab, Esc, the
// arrows, Home, End and every symbol key, in the user's order), completed with the editor's own
// symbols, and the key itself. A key acts once per tap, on release; holding it does not repeat.

#include "app/kit/AnyIcon.h"
#include "mobile/kit/PhonePress.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace mobile {

// The bar's keys for a terminal key bar: named keys as they are, symbol keys as "sym:" and the
// symbol, each once.
QStringList editorKeyIds(const QStringList &keyBar);

// One key of the editor's bar: 40 wide at least, a raised rounded face with a hard shadow unless
// plain, the icon at 18 or the label (monospace at 16, else 14 medium).
class EditorBarKey final : public PhonePress {
    Q_OBJECT

public:
    struct Parts {
        QString id;
        QString label;
        std::optional<kit::AnyIcon::Source> icon;
        QString semanticLabel;
        bool mono = false;
        bool plain = false;
        // None: the key is disabled.
        std::function<void()> onTap;
    };

    explicit EditorBarKey(Parts parts, QWidget *parent = nullptr);
    const Parts &parts() const { return _parts; }
    void setOnTap(std::function<void()> onTap);
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter) override;

private:
    Parts _parts;
};

} // namespace mobile
