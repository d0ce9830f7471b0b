/* The alarm exports: raise a numbered alarm of the configuration file's [Alarms] section, or
   silence every alarm with level 0. */
#ifndef ENGINE_ALARMS_H
#define ENGINE_ALARMS_H

#include "engine/engine_api.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Runs the action of `level` (0: silences everything). 0xFF when the action keeps sounding
   until it is silenced, else 0. */
ENGINE_API uint8_t scan_alarm_register(uint16_t level);
/* As scan_alarm_register, and an alarm that keeps sounding opens the activation window with
   the four lines (on a UI thread only). Answers `level`. */
ENGINE_API uint16_t scan_alarm(uint16_t level, const char* line1, const char* line2, const char* line3,
                               const char* line4);

#ifdef __cplusplus
}
#endif

#endif
