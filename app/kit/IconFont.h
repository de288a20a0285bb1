#pragma once

#include <QFont>
#include <QString>

namespace kit {

// Standard icons drawn from the Material Icons font, by code point.
namespace icons {
constexpr char32_t check = 0xe5ca;
constexpr char32_t undo = 0xe166; // an arrow that turns back to the left
} // namespace icons

QFont iconFont(double size);
QString iconText(char32_t icon);

} // namespace kit
