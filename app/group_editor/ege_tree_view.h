// CEGETreeView: the group editor's tree of the group file's objects: the group, its banks with
// their channels and user IDs, and its search ranges. A selection shows the object's grid in
// the frame. It inserts, deletes, sorts and clears entries, and takes objects dropped from
// other trees (ege_tree_drops.cpp): channels from frequencies and log entries, user IDs from
// talk groups, whole banks from systems and sites.
#pragma once

#include "dravik/radio.h"
#include "profile_editor/object_tree_view.h"

#include <memory>

class Bank;
class CEGEFrame;
class CGroupDoc;
class Chan;
class Freq;
class Group;
class Log;
class Pool;
class Range;
class Site;
class System;
class Talk;
class User;

// The per-bank trunking record of a group and its size.
inline constexpr uint32_t kTrunkSettingsBlob = 53420009;
inline constexpr uint32_t kTrunkSettingsSize = 2732;

class CEGETreeView : public CObjectTreeView {
    DECLARE_DYNCREATE(CEGETreeView)
public:
    CEGETreeView();
    ~CEGETreeView() override;

    void RebuildTree() override;
    Object* ResolveDropObject(int targetTypeCode, Object* dragged) override;
    int DropObject(Object* target, Object* dropped) override;
    BOOL CanAcceptDrop(Object* dragged) override;

    // Null means the current object.
    virtual void DeleteItem(Object* object);
    virtual int DropBankOnGroup(Group* group, Object* dropped);
    virtual int DropSystemOnGroup(Group* group, Object* dropped);
    virtual int DropSiteOnGroup(Group* group, Object* dropped);
    virtual int DropBankOnBank(Bank* target, Bank* source);
    virtual int DropSystemOnBank(Bank* bank, System* system);
    virtual int DropSiteOnBank(Bank* bank, Site* site);
    virtual int DropChannelOnBank(Bank* bank, Chan* channel);
    virtual int DropLogEntryOnBank(Bank* bank, Log* log);
    virtual int DropFrequencyOnBank(Bank* bank, Freq* frequency, std::string callSign);
    virtual int DropPoolOnBank(Bank* bank, Pool* pool);
    virtual int DropTalkGroupOnBank(Bank* bank, Talk* talk);
    virtual int DropUserOnBank(Bank* bank, User* user);
    virtual int DropChannelOnChannel(Chan* target, Chan* source);
    virtual int DropLogEntryOnChannel(Chan* channel, Log* log);
    virtual int DropFrequencyOnChannel(Chan* channel, Freq* frequency);
    virtual int DropRangeOnChannel(Chan* channel, Range* range);
    virtual int DropChannelOnRange(Range* range, Chan* channel);
    virtual int DropRangeOnRange(Range* target, Range* source);
    // The index of the one site of `system` the bank takes (0), or -1 when it cannot be taken.
    virtual int ImportSystemSettings(Bank* bank, System* system);
    // Appends `count` channels with the radio's defaults to a bank that has channels already.
    virtual void AddChannels(Bank* bank, int count);

    void InsertBankBefore();
    void InsertBankAfter();
    void InsertUserBefore();
    void InsertUserAfter();
    void InsertChannelBefore();
    void InsertChannelAfter();
    void InsertRangeBefore();
    void InsertRangeAfter();
    void SortChannelsByFrequency();
    void SortChannelsByName();
    void RemoveEmptyChannels();
    void RemoveEmptyUsers();
    void OnDeleteCurrent();
    void OnResetStatistics();

    // The popup of menu 29298 an object's context menu shows; -1 for none (a beep).
    int ContextPopupPosition(Object* object) const override;
    void TakeCurrentObject(Object* object) override;
    // The object of the caret item; null when none.
    Object* CaretObject() const;
    void SelectObjectItem(Object* object);

    CEGEFrame* m_frame = nullptr;
    CGroupDoc* m_document = nullptr;
    Object* m_currentObject = nullptr;
    Group* m_group = nullptr;
    std::unique_ptr<Radio> m_radio;

protected:
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;

    void OnSelChanging(NMHDR* header, LRESULT* result);
    void OnSelChanged(NMHDR* header, LRESULT* result);
    void OnContextMenu(NMHDR* header, LRESULT* result);
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

    BOOL HasNavigationKeys() const override { return TRUE; }
    BOOL IsSectionObject(const Object* object) const override;
    void OnDeleteKey() override;

private:
    enum class Place { Before, After };
    // The common end of an insert: numbering, rebuild, the expanded item, selection, modified.
    void FinishInsert(Object* made, Object* expand);
    void InsertBank(Place place);
    void InsertUser(Place place);
    void InsertChannel(Place place);
    void InsertRange(Place place);
    void FinishBankChange(Bank* bank);
    void SortChannels(bool byName);
    void MarkModified();
    void Renumber();
    // The bank's first empty entry of the list, or a new one at its tail (null: refused).
    Object* ReceivingEntry(Bank* bank, int list);
    void ShowEntry(Object* entry);
};
