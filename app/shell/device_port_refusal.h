// Why Engine refused to open a device's serial port before writing a byte to it, in the words
// the operator reads wherever a device fails to open: a radio window, the GPS pane, a tool that
// opens its radio itself.
#pragma once

#include "win/types.h"

#include <cstdint>
#include <string>

// Why Engine refused the last open of the serial port that the configuration's device section
// `section` (a radio's name, "GPS") names, naming the port and its path: a first line for a
// status line, a line break, then the explanation. "" when that port's last open was not
// refused so, or the section names no port.
std::string DevicePortRefusal(const std::string& section);

// Whether a failed open or engine start (its status) says the radio is not there or does not
// answer, rather than a fault of the configuration: its port would not open (an operating-system
// error), went, or the radio kept silent; a network radio's host or connection failed.
bool RadioNotAnswering(uint32_t status);

// The words every window refuses with where a radio does not answer: "<name> is not answering:
// <retry> tries it again", `retry` naming the command that asks the radio anew.
std::string NotAnsweringReason(const std::string& name, const std::string& retry);

// Tells a failed open of the device of the radio `name` by a window that opens it itself (a
// scope, the calibration): a radio that does not answer in the refusal's words, one box titled
// `caption` that names the port when Engine refused it; any other status in the error box of
// `operation` ("Device Open") titled `caption`, with the status, the trace source and the line.
void TellDeviceOpenFailure(const std::string& name, uint32_t status, const std::string& retry,
                           const char* caption, const char* operation, const char* source, int line);
