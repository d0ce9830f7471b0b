/* Why Engine refused to open a serial port before writing to it, for the client to tell. */
#ifndef ENGINE_PORT_REFUSAL_H
#define ENGINE_PORT_REFUSAL_H

#include "engine/engine_api.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Why the last open of serial port `port_name` ("COM7") was refused before a byte was written
 * (its path is not a serial device, or the configuration's port map could have been written by
 * another user), naming the port and its path: a first line for a status, a line break, then
 * the explanation; copied to `out` (cut to `size`, NUL-terminated). Answers the length of the
 * whole text, 0 when the port's last open was not refused so. */
ENGINE_API uint32_t scan_port_refusal(const char* port_name, char* out, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif /* ENGINE_PORT_REFUSAL_H */
