// Why Engine refused to open a device's serial port before writing a byte to it, in the words
// the operator reads wherever a device fails to open: a radio window, the GPS pane.
#pragma once

#include <string>

// Why Engine refused the last open of the serial port that the configuration's device section
// `section` (a radio's name, "GPS") names, naming the port and its path: a first line for a
// status line, a line break, then the explanation. "" when that port's last open was not
// refused so, or the section names no port.
std::string DevicePortRefusal(const std::string& section);
