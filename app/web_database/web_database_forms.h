// The forms of the radio database client, declared in code (places in dialog units).
#pragma once

#include "mfc/dialog_template.h"

inline constexpr UINT IDD_RR_SEARCH = 29818;
inline constexpr UINT IDD_RR_TEXT_SEARCH = 29832;

DialogTemplate SystemBuilderForm();
DialogTemplate RRSearchForm();
DialogTemplate RRTextSearchForm();
