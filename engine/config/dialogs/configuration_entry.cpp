#include "engine/configuration_entry.h"

int scan_configuration(char*, uint8_t) { return 0; }
int scan_one_radio(char*, char*, uint8_t, uint8_t) { return 1; }
int scan_device_edit(device*, int, char*) { return 0; }
