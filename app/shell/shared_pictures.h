// The pictures that windows of several folders show under one number. The program holds one
// picture per number, so each of these is drawn here once, added with the shell's resources,
// and the folders only load it; a folder that added its own under the same number would
// replace it in every other folder's windows (the class check reports such a number). Their
// numbers are in shell/resource.h.
#pragma once

#include "shell/resource.h"

#include <QImage>

class CResourceModule;

// The transport pictures at any size, for windows that draw the rest of a player's set.
QImage PlayPicture(int size);
QImage PausePicture(int size);
QImage StopPicture(int size);

void AddSharedPictures(CResourceModule& module);
