/* The engine's configuration exports: the configuration file check and its first entries,
 * the set-up of a device record from its device section, the dial-string completion of
 * dial-up devices and the USB computer receivers present.
 *
 * Every function takes the configuration file's path as text, or reads it from the core
 * library's application object (CScanApp::GetScanApp) where no path is passed. None keeps
 * state between calls; all run on the caller's thread.
 */
#ifndef ENGINE_SCAN_CONFIG_H
#define ENGINE_SCAN_CONFIG_H

#include "engine/engine_api.h"
#include "engine/scan_records.h"

#include <stdint.h>

#pragma pack(push, 1)
/* The USB computer receiver found by scan_enumerate_pcr_devices: 2496 bytes. */
typedef struct PCRLIST {
    uint32_t radio_type; /* 102 PCR-1500 or R1500, 108 PCR-2500 or R2500, 0 another bridge */
    uint8_t reserved_4[316];
    char port_name[128];   /* its COM name, at most 7 characters */
    char audio_name[1024]; /* the receiver's sound device: "USB AUDIO CODEC" */
    char instance_id[128]; /* the first 64 characters of the device's instance id */
    uint8_t reserved_1600[896];
} PCRLIST;
#pragma pack(pop)

SCAN_RECORD_ASSERT(sizeof(PCRLIST) == 2496, "PCRLIST size");
SCAN_RECORD_ASSERT(offsetof(PCRLIST, port_name) == 320, "PCRLIST.port_name offset");
SCAN_RECORD_ASSERT(offsetof(PCRLIST, audio_name) == 448, "PCRLIST.audio_name offset");
SCAN_RECORD_ASSERT(offsetof(PCRLIST, instance_id) == 1472, "PCRLIST.instance_id offset");

#ifdef __cplusplus
extern "C" {
#endif

/* 0 when the file holds a usable configuration, 1 when it must be initialised. */
ENGINE_API int scan_config_check(const char* file);
/* Writes the default entries ("Version", "MinAirTime", the six user-defined fields); removes
 * nothing. */
ENGINE_API void scan_config_init(const char* file);

/* Clears the 4224-byte record and fills its stored settings from the device section named
 * `section` of the application's configuration file. SCAN_OK; SCAN_E_BAD_ARGUMENT for a
 * missing section, a type of 0 or above 139; SCAN_E_CANCELLED when the operator cancels the
 * choice of a dial-up site. A record that failed must not be opened. */
ENGINE_API uint16_t scan_setup_device(device* record, const char* section);

/* Rewrites the record's dial string (the site's number) through calling profile `profile`
 * of the [DialUpLocations] section. A result longer than the field's 63 characters is not
 * dialled: the dial string is left empty and the problem reported. The calling card never
 * enters the record: each place of it holds SCAN_DIAL_CARD_MARK followed by the profile number
 * (one byte), and the modem link reads the card and puts it there only as it dials. */
#define SCAN_DIAL_CARD_MARK '\x1B'
ENGINE_API void scan_complete_dial_string(device* record, int profile);

/* The dial-up site to call for a device: its number, or a negative number when the operator
 * cancels. Asks through the installed chooser (SetDialSelectHook); without one it answers -1,
 * so that a headless engine never dials a site nobody chose. */
ENGINE_API int scan_dial_select(const char* file, const char* section, uint8_t type);

/* Clears the list and reports the first USB computer receiver present (USB 10c4:ea60 with a
 * serial port): 1 when found, 0 otherwise. */
ENGINE_API uint32_t scan_enumerate_pcr_devices(PCRLIST* list);

#ifdef __cplusplus
}

#include <functional>

class Device;

/* The configuration dialogs' reader and writer of a device section. DeviceLoad fills what
 * the section lacks with the defaults of the device's type; DeviceSave first applies the
 * audio and scan-stop rules to the caller's record, then writes every setting (nothing when
 * `descriptor` is null). The password is stored protected. */
ENGINE_API void DeviceLoad(int position, const char* section, device* record, const char* file);
ENGINE_API void DeviceSave(int position, const char* section, device* record, Device* descriptor,
                           const char* file);

/* The chooser behind scan_dial_select: (file, section, radio type) -> site or negative. */
using DialSelectHook = std::function<int(const char* file, const char* section, uint8_t type)>;
/* Answers the hook it replaced; an empty hook restores the headless default (cancel). */
ENGINE_API DialSelectHook SetDialSelectHook(DialSelectHook hook);
#endif

#endif
