/* The configuration entry points: any configuration dialog by kind, and the editing of one
 * device section or record. Each takes the configuration file's path as text and runs its
 * dialogs modally on the caller's (UI) thread, with no parent window; every dialog object lives
 * only for the call.
 */
#ifndef ENGINE_CONFIGURATION_ENTRY_H
#define ENGINE_CONFIGURATION_ENTRY_H

#include "engine/engine_api.h"
#include "engine/scan_records.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Kinds: 0 the Configuration dialog, 1 the radio configuration summary, 2 alarms, 3 the
 * special options, 4 user-defined fields, 5 radio pairs, 6 the global radio configuration,
 * 7 the application-wide audio settings (answers 1), 255 the first-time configuration loop.
 * Answers the result of what ran; 0 for any other kind, which opens nothing. */
ENGINE_API int scan_configuration(char* file, uint8_t kind);

/* Edits device section `section` as radio type `type`: a section of another type starts from
 * the type's defaults. With flag 255 a section that already holds the type is left as it is.
 * 0 saved or nothing to do; 1 cancelled or no descriptor for the type (nothing written). */
ENGINE_API int scan_one_radio(char* file, char* section, uint8_t type, uint8_t flag);

/* Runs the per-model device dialog `dialog` on a copy of the 4224-byte record: 1 when the user
 * pressed OK (the record then holds the edit), 0 otherwise (the record is untouched). */
ENGINE_API int scan_device_edit(device* record, int dialog, char* file);

#ifdef __cplusplus
}
#endif

#endif
