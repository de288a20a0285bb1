// Not compiled: the Qt Widgets header that makes Planted.cpp a screen.
#pragma once
#include <QDialog>
