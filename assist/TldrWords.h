#pragma once

#include <QString>
#include <QStringList>

// The assistant's one word splitter and accent folder, shared by the example index, the intents,
// the danger check's request test and the answer cache's key.
namespace assist::tldr {

// Lower case with the accents of the four languages folded ("é" is "e", "œ" is "o").
QString fold(const QString &text);
// Runs of a–z, 0–9, "-", "." and "_" of the folded text, trimmed of "." and "-", each once, in
// the order met.
QStringList words(const QString &text);

} // namespace assist::tldr
