#include "app/connections/views/BannerText.h"

#include "data/vault/Host.h"
#include "terminal/session/TerminalSession.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace connections {

QString bannerHostName(const terminal::TerminalSession &session, const vault::Host *host, const QString &language)
{
    return host ? host->title(language) : session.name();
}

void fitBannerText(QPlainTextEdit &text, int maxHeight)
{
    const QString message = text.toPlainText();
    const int margin = int(std::ceil(text.document()->documentMargin()));
    const int room = text.contentsRect().width() - 2 * margin;
    const QFontMetrics metrics(text.font());
    double height = 0;
    if (room <= 0) {
        height = double(message.count(QLatin1Char('\n')) + 1) * metrics.lineSpacing();
    } else {
        // Laid out as the box lays out its own lines; a long line counted as one would make a
        // box one line high that scrolled.
        QTextOption option = text.document()->defaultTextOption();
        option.setWrapMode(text.wordWrapMode());
        for (const QString &paragraph : message.split(QLatin1Char('\n'))) {
            QTextLayout layout(paragraph, text.font());
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(room);
                height += line.height();
            }
            layout.endLayout();
        }
    }
    // The box counts its last line shown only with a further margin and a pixel below it.
    const int wanted = int(std::ceil(height)) + 3 * margin + 1;
    text.setVerticalScrollBarPolicy(wanted <= maxHeight ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    text.setFixedHeight(std::min(maxHeight, wanted));
}

} // namespace connections
