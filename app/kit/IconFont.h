#pragma once

#include <QFont>
#include <QString>

namespace kit {

// Standard icons drawn from the Material Icons font, by code point.
namespace icons {
constexpr char32_t check = 0xe5ca;
constexpr char32_t undo = 0xe166; // an arrow that turns back to the left
constexpr char32_t visibility = 0xe8f4;
constexpr char32_t visibilityOff = 0xe8f5;
constexpr char32_t unfoldMore = 0xe5d7;
constexpr char32_t expandMore = 0xe5cf; // the rounded down arrow of split buttons
constexpr char32_t chevronLeft = 0xe5cb;
constexpr char32_t chevronRight = 0xe5cc;
constexpr char32_t helpOutline = 0xe8fd;
constexpr char32_t edit = 0xe3c9;
constexpr char32_t search = 0xe8b6;
constexpr char32_t errorOutline = 0xe001;
constexpr char32_t star = 0xe838;
constexpr char32_t starOutline = 0xe83a;
constexpr char32_t checkCircle = 0xe86c;
} // namespace icons

QFont iconFont(double size);
QString iconText(char32_t icon);

} // namespace kit
