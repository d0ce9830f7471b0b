// CUGCell: what one cell of a grid holds: its text or number, a label (the choices of a drop
// list, each ended by "\n", or a check box's caption), a pointer-sized parameter, its cell type
// and extended type, alignment, border, colours, font, read-only flag and hint string; cells of
// an object grid also carry their object, its type code and the field they show.
#pragma once

#include "mfc/cstr.h"
#include "win/types.h"

#include <cstdint>

// A pointer-sized signed value, as cell parameters and notifications carry.
using LONG_PTR = std::intptr_t;

class CFont;
class Object;

// Answers of the grid's calls.
inline constexpr int UG_SUCCESS = 0;
inline constexpr int UG_ERROR = 1;

// Built-in cell types.
inline constexpr int GRID_CELL_TEXT = 0;
inline constexpr int GRID_CELL_DROPLIST = 1;
inline constexpr int GRID_CELL_CHECKBOX = 2;
inline constexpr int GRID_CELL_BUTTON = 3;
inline constexpr int GRID_CELL_BROWSE = 4;
inline constexpr int GRID_FIRST_USER_CELL_TYPE = 5;

// Extended types and border styles.
inline constexpr long GRID_EXT_DROPLIST_EDITABLE = 1024;
inline constexpr long GRID_EXT_CHECK_LABEL = 4096;
inline constexpr short GRID_BORDER_PRESSED = 4096;
inline constexpr short GRID_BORDER_RAISED = 8192;
inline constexpr short GRID_BORDER_THIN = 1;

// Notifications a cell type sends through OnCellTypeNotify.
inline constexpr long GRID_NOTIFY_BUTTON_CLICK = 3;
inline constexpr long GRID_NOTIFY_CHECK_CHANGED = 4;
inline constexpr long GRID_NOTIFY_BROWSE = 100;
inline constexpr long GRID_NOTIFY_DROPLIST_SELECT = 101;

// Alignment bits (the Parts' 6 is centred both ways).
inline constexpr short GRID_ALIGN_LEFT = 1;
inline constexpr short GRID_ALIGN_CENTER = 2;
inline constexpr short GRID_ALIGN_RIGHT = 4;
inline constexpr short GRID_ALIGN_VCENTER = 0; // rows are one line: always centred vertically

// Field types of object grid cells.
inline constexpr int GRID_FIELD_VHF_FREQUENCY = 1001;
inline constexpr int GRID_FIELD_HF_FREQUENCY = 1002;
inline constexpr int GRID_FIELD_CHANNEL_TEXT = 1100;
inline constexpr int GRID_FIELD_FREE_TEXT = 1103;
inline constexpr int GRID_FIELD_CHANNEL_TEXT_2 = 1110;

inline constexpr COLORREF GRID_DEFAULT_COLOR = 0xFFFFFFFF; // the grid's own colour

class CUGCell {
public:
    void ClearAll() { *this = CUGCell(); }

    void SetText(const char* text) { m_text = text ? text : "", m_hasNumber = false; }
    const char* GetText() const { return m_text.c_str(); }
    const CString& Text() const { return m_text; }
    // A number shows as its text too.
    void SetNumber(double number);
    double GetNumber() const { return m_number; }
    bool HasNumber() const { return m_hasNumber; }
    void SetLabelText(const char* text) { m_label = text ? text : ""; }
    const char* GetLabelText() const { return m_label.c_str(); }
    void SetParam(LONG_PTR param) { m_param = param; }
    LONG_PTR GetParam() const { return m_param; }
    void SetCellType(int type) { m_cellType = type; }
    int GetCellType() const { return m_cellType; }
    void SetCellTypeEx(long ex) { m_cellTypeEx = ex; }
    long GetCellTypeEx() const { return m_cellTypeEx; }
    void SetAlignment(short alignment) { m_alignment = alignment; }
    short GetAlignment() const { return m_alignment; }
    void SetBorder(short border) { m_border = border; }
    short GetBorder() const { return m_border; }
    void SetTextColor(COLORREF color) { m_textColor = color; }
    COLORREF GetTextColor() const { return m_textColor; }
    void SetBackColor(COLORREF color) { m_backColor = color; }
    COLORREF GetBackColor() const { return m_backColor; }
    void SetHBackColor(COLORREF color) { m_highlightColor = color; }
    COLORREF GetHBackColor() const { return m_highlightColor; }
    void SetFont(CFont* font) { m_font = font; }
    CFont* GetFont() const { return m_font; }
    void SetReadOnly(BOOL readOnly) { m_readOnly = readOnly; }
    BOOL GetReadOnly() const { return m_readOnly; }
    void SetHintId(UINT id) { m_hintId = id; }
    UINT GetHintId() const { return m_hintId; }
    // Object grids.
    void SetObject(Object* object) { m_object = object; }
    Object* GetObject() const { return m_object; }
    void SetObjectType(uint32_t type) { m_objectType = type; }
    uint32_t GetObjectType() const { return m_objectType; }
    void SetFieldType(int type) { m_fieldType = type; }
    int GetFieldType() const { return m_fieldType; }
    void SetField(DWORD field) { m_field = field; }
    DWORD GetField() const { return m_field; }

private:
    CString m_text;
    double m_number = 0;
    bool m_hasNumber = false;
    CString m_label;
    LONG_PTR m_param = 0; // pointer-sized: rows keep their record's address here
    int m_cellType = GRID_CELL_TEXT;
    long m_cellTypeEx = 0;
    short m_alignment = GRID_ALIGN_LEFT;
    short m_border = 0;
    COLORREF m_textColor = GRID_DEFAULT_COLOR;
    COLORREF m_backColor = GRID_DEFAULT_COLOR;
    COLORREF m_highlightColor = GRID_DEFAULT_COLOR;
    CFont* m_font = nullptr;
    BOOL m_readOnly = FALSE;
    UINT m_hintId = 0;
    Object* m_object = nullptr;
    uint32_t m_objectType = 0;
    int m_fieldType = 0;
    DWORD m_field = 0;
};
