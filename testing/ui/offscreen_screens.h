// Qt's offscreen platform never gives back the screens it makes at start-up: the leak check of
// every widget test program would report them. A program's end removes them as an unplugged
// monitor is removed, which frees them.
#pragma once

// Removes every screen of the running application; call just before it is deleted.
void RemoveScreensBeforeExit();
