// The logs module: the history logs and the radio windows' scan logging, the journal, the dBASE
// window, the traffic analyzer, the KML export and the main frame's super tactical and GPS panes.
#pragma once

// Installs the folder's resources, window kinds, panes and the radio windows' scan logging.
// Calling it again changes nothing.
void InstallLogsWindows();
