// The logs module: the history log of every radio window, reached through the radio window's
// services (started, ticked and stopped with the frame, fed by the view's history drain, its
// settings on command 27021).
#pragma once

class CRadioFrame;
class CHistLog;

// Installs the radio window's history-log services. Calling it again changes nothing.
void InstallLogsWindows();
// The history log of a radio window (null when the frame has none).
CHistLog* RadioFrameHistoryLog(const CRadioFrame& frame);
