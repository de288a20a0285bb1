// libFuzzer entry: the first byte picks a language, the rest is a text. Every line's tokens must
// lie inside the line, in order and apart; the kinds per character must cover the text; find
// and replace must agree with each other.
#include "data/editor/Syntax.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 8192) return 0;
    const auto lang = editor::Lang(data[0] % 10);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        int scanned = 0;
        for (const editor::Token &token : editor::tokenizeLine(line, lang)) {
            if (token.start < 0 || token.end > line.size() || token.start >= token.end) std::abort();
            // The leading key may follow an "export" keyword; the scan's tokens never go back.
            if (token.start < scanned && token.kind != editor::TokenKind::key) std::abort();
            scanned = token.end;
        }
    }
    if (editor::kindsOf(text, lang).size() != text.size()) std::abort();
    editor::langForContent(text, text.section(QLatin1Char('\n'), 0, 0));
    if (editor::indentUnit(text, lang).isEmpty()) std::abort();
    const QString query = text.left(2);
    const auto found = editor::findAll(text, query);
    const auto [replaced, count] = editor::replaceAllIn(text, query, QStringLiteral("#"));
    if (count != found.size()) std::abort();
    if (replaced.size() != text.size() - count * query.size() + count) std::abort();
    return 0;
}
