#pragma once

// How gtest prints a QString in a failure: its text in quotes. One definition for every test
// file, since the files of an area's test program are compiled together.

#include <QString>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE
