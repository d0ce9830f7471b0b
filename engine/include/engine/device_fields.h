/* The fields of a `device` record that clients read in their copy of it (scan_device_status)
 * to follow a raw command and to take what the driver parsed from the radio's reply.
 *
 * Offsets count from the start of the record. The common fields are the same for every
 * driver; the reply blocks of a family are its own and mean nothing for another family. Each
 * driver asserts that its private layout puts its fields exactly here, so a client reading a
 * copy and the driver filling the original cannot drift apart. Usable from C and C++.
 */
#ifndef ENGINE_DEVICE_FIELDS_H
#define ENGINE_DEVICE_FIELDS_H

#include "engine/scan_records.h"

/* ---- Every driver ---------------------------------------------------------------------------- */
SCAN_CONSTANT(DEVICE_FIELD_DRIVER_STATE, 166)   /* byte: 0 = idle, the last command is finished */
SCAN_CONSTANT(DEVICE_FIELD_REPLY_RECEIVED, 199) /* byte: non-zero = a reply line was taken */
SCAN_CONSTANT(DEVICE_FIELD_PARSED_FIELDS, 36)   /* 32-bit: the reply bits of the last line */
SCAN_CONSTANT(DEVICE_FIELD_REPLY_TEXT, 371)     /* the last reply line, NUL-terminated */
SCAN_CONSTANT(DEVICE_FIELD_REPLY_TEXT_SIZE, 512)
SCAN_CONSTANT(DEVICE_FIELD_COMMAND_TEXT, 883) /* the raw command as the driver took it */
SCAN_CONSTANT(DEVICE_FIELD_COMMAND_TEXT_SIZE, 512)
SCAN_CONSTANT(DEVICE_FIELD_CURRENT_VFO, 1463) /* scan_vfo_record */
SCAN_CONSTANT(DEVICE_FIELD_DRIVER_AREA, 211)

/* ---- AOR AR8000 (radio type 18): the reply block ------------------------------------------- */
SCAN_CONSTANT(AR8000_FIELD_SEARCH_LOWER, 211 + 8)    /* 32-bit Hz, "SL" */
SCAN_CONSTANT(AR8000_FIELD_SEARCH_UPPER, 211 + 12)   /* 32-bit Hz, "SU" */
SCAN_CONSTANT(AR8000_FIELD_LINK_MASK, 211 + 16)      /* 32-bit, "BM"/"BS": bit n per linked bank */
SCAN_CONSTANT(AR8000_FIELD_BANK_INDEX, 211 + 21)     /* byte, "MX"/"SR": A-J = 0-9, a-j = 10-19 */
SCAN_CONSTANT(AR8000_FIELD_PROTECT, 211 + 23)        /* byte, "MP": 255 protected */
SCAN_CONSTANT(AR8000_FIELD_VALUE, 211 + 24)          /* byte: the single value of a setting */
SCAN_CONSTANT(AR8000_FIELD_TEXT, 211 + 25)           /* 7 characters + NUL, "TM"/"TT" */
SCAN_CONSTANT(AR8000_FIELD_NAME, 211 + 33)           /* 4 characters + NUL, "SN" */
SCAN_CONSTANT(AR8000_FIELD_VFO_AUTO, 1463 + 95)      /* byte in the current VFO, "AU": 255 on */
SCAN_CONSTANT(AR8000_FIELD_VFO_STEP_PLUS, 1463 + 92) /* byte in the current VFO, "ST..+" */

/* ---- AOR AR8200 family (radio types 36, 47, 50, 82, 83, 131): the reply block --------------- */
SCAN_CONSTANT(AR8200_FIELD_SEARCH_LOWER, 211 + 8)    /* 32-bit Hz, "SL" */
SCAN_CONSTANT(AR8200_FIELD_SEARCH_UPPER, 211 + 12)   /* 32-bit Hz, "SU" */
SCAN_CONSTANT(AR8200_FIELD_REJECTED, 211 + 17)       /* byte: the radio answered "?" */
SCAN_CONSTANT(AR8200_FIELD_BANK_INDEX, 211 + 23)     /* byte, "MX"/"SR"/"TB" */
SCAN_CONSTANT(AR8200_FIELD_PROTECT, 211 + 24)        /* byte, "MP": 255 protected */
SCAN_CONSTANT(AR8200_FIELD_VALUE, 211 + 25)          /* byte: the single value of a setting */
SCAN_CONSTANT(AR8200_FIELD_SELECTOR, 211 + 26)       /* byte, "AS"/"VT" */
SCAN_CONSTANT(AR8200_FIELD_TEXT, 211 + 27)           /* 12 characters + NUL, "TM"/"TT"/"TB"/"VR" */
SCAN_CONSTANT(AR8200_FIELD_VFO_LEVEL_A, 1463 + 62)   /* 16-bit in the current VFO: "XA"/"SA"/"DA" */
SCAN_CONSTANT(AR8200_FIELD_VFO_LEVEL_B, 1463 + 64)   /* 16-bit in the current VFO: "XB"/"SB"/"DB" */
SCAN_CONSTANT(AR8200_FIELD_VFO_LEVEL_D, 1463 + 66)   /* 16-bit tenths in the current VFO: "XD"/"SD"/"DD" */
SCAN_CONSTANT(AR8200_FIELD_VFO_LEVEL_P, 1463 + 58)   /* 32-bit in the current VFO: "XP"/"SP"/"DP" */
SCAN_CONSTANT(AR8200_FIELD_VFO_STEP_PLUS, 1463 + 92) /* byte in the current VFO */
SCAN_CONSTANT(AR8200_FIELD_VFO_AUTO, 1463 + 95)      /* byte in the current VFO, "AU": 255 on */

/* ---- Uniden trunk trackers (uniden_tt) ----------------------------------------------------- */
SCAN_CONSTANT(UNIDEN_TT_FIELD_MODEL_INDEX, 211 + 1)       /* byte, from "SI" or the radio type */
SCAN_CONSTANT(UNIDEN_TT_FIELD_MODEL_PREFIX, 211 + 4)      /* byte: 1 = the model text had a "U" */
SCAN_CONSTANT(UNIDEN_TT_FIELD_TRUNK_CODE, 211 + 48)       /* byte, from "TB" */
SCAN_CONSTANT(UNIDEN_TT_FIELD_LT_LETTER, 211 + 65)        /* byte, from "LT" */
SCAN_CONSTANT(UNIDEN_TT_FIELD_ALPHA_TAG, 4135)            /* 16 characters, from "TA" */
SCAN_CONSTANT(UNIDEN_TT_FIELD_PRIORITY_CHANNEL, 211 + 68) /* 16-bit channel number, from "PC" */
/* Rows "LCD1" to "LCD4": 16 text characters, then the 16 attribute characters ("*" marks the
 * highlighted row). */
SCAN_CONSTANT(UNIDEN_TT_FIELD_DISPLAY_ROWS, 2750 + 10)
SCAN_CONSTANT(UNIDEN_TT_FIELD_DISPLAY_ROW_COUNT, 4)
SCAN_CONSTANT(UNIDEN_TT_FIELD_DISPLAY_ROW_SIZE, 32)

/* ---- Uniden GSS scanners (uniden_gss) ------------------------------------------------------ */
SCAN_CONSTANT(UNIDEN_GSS_FIELD_PARSED_BIT_REPLY, 8) /* bit of the parsed-fields word */

/* ---- Icom R10 (radio type 37) -------------------------------------------------------------- */
/* Read by the clone encoder: 0 = block 824-849 and 869-894 MHz, 2 = block 87.5-108 MHz. The
 * driver never writes it; it comes with the stored record. */
SCAN_CONSTANT(ICOM_R10_FIELD_BAND_RESTRICTION, 211 + 31)

#define DEVICE_FIELDS_ASSERT(name, expression)                                                               \
    SCAN_RECORD_ASSERT((expression) == (name), #name " moved in the device record")

DEVICE_FIELDS_ASSERT(DEVICE_FIELD_DRIVER_STATE, offsetof(device, driver_state));
DEVICE_FIELDS_ASSERT(DEVICE_FIELD_REPLY_RECEIVED, offsetof(device, reply_flag));
DEVICE_FIELDS_ASSERT(DEVICE_FIELD_PARSED_FIELDS, offsetof(device, link_control_1));
DEVICE_FIELDS_ASSERT(DEVICE_FIELD_REPLY_TEXT, offsetof(device, line_buffers));
DEVICE_FIELDS_ASSERT(DEVICE_FIELD_COMMAND_TEXT, offsetof(device, line_buffers) + 512);
DEVICE_FIELDS_ASSERT(DEVICE_FIELD_REPLY_TEXT_SIZE + DEVICE_FIELD_COMMAND_TEXT_SIZE,
                     sizeof(((device*)0)->line_buffers));
DEVICE_FIELDS_ASSERT(DEVICE_FIELD_CURRENT_VFO, offsetof(device, current_vfo));
DEVICE_FIELDS_ASSERT(DEVICE_FIELD_DRIVER_AREA, offsetof(device, driver_area));
DEVICE_FIELDS_ASSERT(AR8000_FIELD_VFO_AUTO, offsetof(device, current_vfo) + 95);
DEVICE_FIELDS_ASSERT(UNIDEN_TT_FIELD_ALPHA_TAG, offsetof(device, text_1));
DEVICE_FIELDS_ASSERT(UNIDEN_TT_FIELD_DISPLAY_ROWS, offsetof(device, other_settings_2750) + 10);

#endif
