// The standard and Qt headers that most files of the desktop libraries use. Each file of a library
// that precompiles them (cmake/VeltrimPrecompiledHeaders.cmake) includes this header first, so the
// precompiled copy gives the compiler exactly what the file's own first line asks for: the file
// compiles the same on its own, with or without the precompiled copy, alone or in a batch.
#pragma once

#include <QtCore/QString>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
