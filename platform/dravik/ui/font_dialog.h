// The core library's font dialog behind CScanApp::SelectFont: the desktop's font chooser,
// titled by the caller and starting at the font kept so far.
#pragma once

void InstallFontDialog();
