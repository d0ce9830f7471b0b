// How trunked-system IDs are written: one style for Motorola IDs and one for EDACS IDs,
// program-wide. The program sets them at start-up from its settings; the ID displays read
// them.
#pragma once

// Sets the style and answers the previous one; 255 only asks (nothing changes), as does 85 for
// the EDACS style.
int format_motorola_style(int style);
int format_edacs_style(int style);
