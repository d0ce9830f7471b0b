// CObjectGrid: objects of the data model in a grid. A container (group, bank, system, site,
// pool) shows a row per child, its kinds on sheets of their own behind tabs; a leaf (channel,
// range, talk group, log entry, ...) shows itself in one row. The columns are the fields the
// radio's layout shows for the kind. Every edit passes the radio's conversions and checks: a
// refused value beeps and keeps the editor; an accepted one is written to the object, marks
// the document modified and updates its views.
#pragma once

#include "grid/grid.h"

#include <memory>
#include <vector>

class CObjectDoc;
class Object;
class Radio;

inline constexpr char kObjectClipboardFormat[] = "application/x-veltrim-objects";
inline constexpr int kObjectClipboardVersion = 1;

class CObjectGrid : public CGrid {
    DECLARE_DYNAMIC(CObjectGrid)
public:
    CObjectGrid();
    ~CObjectGrid() override;

    // Shows `object` for `radio` (kept by the caller; null: the fields every radio has),
    // edited within `document`. Answers UG_ERROR without an object.
    virtual int LoadObject(Object* object, const Radio* radio, CObjectDoc* document);
    // The same, a container too in one row of its own rather than its children's rows.
    int LoadObjectItself(Object* object, const Radio* radio, CObjectDoc* document);
    int AttachObject(Object* object, const Radio* radio, CObjectDoc* document) {
        return LoadObject(object, radio, document);
    }
    Object* GetObject() const { return m_object; }
    // Shows the object's sheet and goes to its row; with `flag` non-zero the whole row is
    // selected. Answers the row, -1 when no row shows it.
    long SelectObject(int flag, Object* object);
    // Shows the object's fields again on every sheet where it has a row.
    void RedrawObject(Object* object);
    // The object of a row of the current sheet; null outside.
    Object* RowObject(long row) const;
    // The kind of object sheet `sheet` shows (0 outside), and the object's row on it counted
    // from 1 (0: it has none there).
    uint32_t SheetObjectType(int sheet) const;
    long ObjectRow(int sheet, const Object* object) const;

    // The grid a channel list of the radio's model uses, made from its description.
    static std::unique_ptr<CObjectGrid> CreateChannelGrid(const Radio* radio);

    // Whole objects: the selected rows' objects go to the clipboard (with tab-separated text);
    // a paste copies them over the objects from the current row on, kind by kind.
    void OnEditCopy(int cut = 0) override;
    int OnEditPaste() override;
    // The row's object back to the model's channel default.
    void ResetRow(long row) override;

    int OnEditFinish(int col, long row, QWidget* edit, CString& text, BOOL cancelled) override;
    int OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param) override;

    // A field's column heading and its text for an object.
    static CString FieldHeading(DWORD field);
    CString FieldText(const Object* object, DWORD field) const;

protected:
    void OnSetup() override;
    // The fields shown for objects of `type`.
    std::vector<DWORD> FieldsFor(uint32_t type) const;
    void FillRow(int sheet, long row, Object* object);
    // The same with the sheet's fields, column by column (a sheet's rows share them).
    void FillRow(int sheet, long row, Object* object, const std::vector<DWORD>& fields);
    // Marks the document modified and tells its views, with `hint` (an edited field's type, or
    // 0 for a whole object), that `object` changed.
    void Changed(Object* object, LPARAM hint = 0);
    // Whether the object is still in the document (true without one).
    bool Alive(const Object* object) const;

    Object* m_object = nullptr;
    const Radio* m_radio = nullptr;
    CObjectDoc* m_document = nullptr;
    std::vector<uint32_t> m_sheetTypes; // the kind each sheet shows

private:
    bool itself_ = false;
    unsigned m_loadGeneration = 0; // counts LoadObject calls: a newer one ends an older fill
};
