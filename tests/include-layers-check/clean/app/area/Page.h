// Not compiled: a screen, told by its Qt Widgets header.
#pragma once
#include <QLabel>
