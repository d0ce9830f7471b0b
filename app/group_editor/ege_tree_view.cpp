/*
 * Shows a group as a tree and carries out the commands that insert, delete, sort and clear its
 * entries. OnInitialUpdate() takes the group from the document and makes the radio for its type,
 * and the other methods work on these two; the radio can be null. A selection passes through the
 * frame's ShowObject(). Most edits change the objects first, then renumber, rebuild the tree,
 * select the entry again and mark the document modified. That order matters, since a rebuild
 * discards the tree items and with them the selection.
 */
#include "mfc/precompiled.h"

#include "group_editor/ege_tree_view.h"

#include "group_editor/ege_frame.h"
#include "group_editor/ege_settings_view.h"

#include "dravik/device_descriptor.h"
#include "dravik/group_objects.h"
#include "dravik/profile_objects.h"
#include "dravik/ui/long_work.h"
#include "dravik/ui/object_doc.h"
#include "mfc/refusal.h"
#include "win/dialogs.h"

#include <algorithm>
#include <strings.h>

IMPLEMENT_DYNCREATE(CEGETreeView, CObjectTreeView)

BEGIN_MESSAGE_MAP(CEGETreeView, CObjectTreeView)
ON_NOTIFY_REFLECT(TVN_SELCHANGING, OnSelChanging)
ON_NOTIFY_REFLECT(TVN_SELCHANGED, OnSelChanged)
ON_NOTIFY_REFLECT(NM_RCLICK, OnContextMenu)
ON_WM_LBUTTONDOWN()
ON_COMMAND(ID_GROUP_DELETE, OnDeleteCurrent)
ON_COMMAND(ID_GROUP_RESET_STATISTICS, OnResetStatistics)
END_MESSAGE_MAP()

namespace {

// Puts `child` into `owner`'s `list` before `before` (null: at the tail); `atHead` puts it first.
void Link(Object* owner, int list, Object* child, Object* before, bool atHead) {
    // AddObject() makes the owner known and appends the child; the child is then taken out of the
    // list and put in at the wanted place. With A, B and `before` at B the result is A, child, B.
    owner->AddObject(child, 1);
    std::vector<Object*>& entries = owner->List(list);
    entries.erase(std::remove(entries.begin(), entries.end(), child), entries.end());
    // The position is looked up after the erase, which invalidates earlier iterators. A `before`
    // that is not in the list is not found and leaves the child at the tail.
    auto at = entries.end();
    if (atHead)
        at = entries.begin();
    else if (before)
        at = std::find(entries.begin(), entries.end(), before);
    entries.insert(at, child);
}

// The entry after `object` in its list, or null when it is the last.
Object* NextInList(Object* owner, int list, Object* object) {
    std::vector<Object*>& entries = owner->List(list);
    auto at = std::find(entries.begin(), entries.end(), object);
    // Null fits what Link() expects: no entry to stand before means the tail, so inserting after
    // the last entry needs no case of its own.
    if (at == entries.end() || ++at == entries.end()) return nullptr;
    return *at;
}

// Why an insert has no place: nothing of the kinds it goes into or beside is selected.
constexpr const char* kEgeNewBankRefused =
    "A new bank goes into the group or beside a bank: select one of them first";
constexpr const char* kEgeNewUserRefused =
    "A new user ID goes into a bank or beside a user ID: select one of them first";
constexpr const char* kEgeNewChannelRefused =
    "A new channel goes into a bank or beside a channel: select one of them first";
constexpr const char* kEgeNewRangeRefused =
    "A new search range goes into the group or beside a range: select one of them first";

uint32_t FrequencyOf(const Object* object) {
    if (const auto* chan = dynamic_cast<const Chan*>(object)) return chan->parm.frequency;
    return 0;
}

} // namespace

CEGETreeView::CEGETreeView() = default;

// The document alone owns the group.
CEGETreeView::~CEGETreeView() {
    m_rootObject = nullptr;
}

void CEGETreeView::MarkModified() {
    if (m_document) m_document->SetModifiedFlag(TRUE);
}

void CEGETreeView::Renumber() {
    // A group whose type has no radio keeps the numbers it has.
    if (m_radio && m_group) m_radio->EnumerateGroup(m_group);
}

Object* CEGETreeView::CaretObject() const {
    // Insert, sort and clean-up commands go by the tree's selection. Deleting goes by
    // m_currentObject instead, which TakeCurrentObject() sets.
    return ItemObject(GetTreeCtrl().GetSelectedItem());
}

void CEGETreeView::SelectObjectItem(Object* object) {
    if (!object || !ShowsObject(object)) return;
    auto item = static_cast<HTREEITEM>(object->m_treeItem);
    GetTreeCtrl().SelectItem(item);
    GetTreeCtrl().EnsureVisible(item);
}

// ---- Building the tree ----

void CEGETreeView::OnInitialUpdate() {
    m_document = dynamic_cast<CGroupDoc*>(GetDocument());
    Object* root = m_document ? m_document->GetRoot() : nullptr;
    // Without a group as its root the view stays empty, and m_group stays null for the methods
    // that test it.
    if (!root || root->Type() != OBJECT_TYPE_GROUP) return;
    m_group = static_cast<Group*>(root);
    // The frame gets the document and the group before it is asked about the architecture below.
    if (m_frame) {
        m_frame->m_document = m_document;
        m_frame->m_group = m_group;
    }
    m_rootObject = m_group;
    // A group for no radio in particular (type 0, as the samples are) is still shown and
    // edited; it gets no radio's defaults or numbering.
    m_radio.reset(Radio::CreateRadio(m_group->m_radioType));
    if (m_frame && m_frame->m_settingsView) {
        m_frame->m_settingsView->SetTexts(m_frame->IsFixedArchitecture() ? "Fixed Architecture"
                                                                         : "Flexible Architecture",
                                          m_radio ? m_radio->modelName.c_str() : "");
        // SetTexts() has to come first: the settings view's OnInitialUpdate() puts the stored
        // radio name on its label.
        m_frame->m_settingsView->OnInitialUpdate();
    }
    CObjectTreeView::OnInitialUpdate();
    if (m_frame) m_frame->ShowObject(m_group, 1);
}

void CEGETreeView::RebuildTree() {
    if (!m_group) return;
    // Tens of thousands of items: the wait cursor, and the program painting meanwhile.
    CLongWork work;
    // The group is brought into the radio's fixed shape before the items are made, so the tree
    // shows the result. Without a radio this step is left out.
    if (m_frame && m_frame->IsFixedArchitecture() && m_radio) m_radio->NormalizeGroup(m_group);
    GetTreeCtrl().DeleteAllItems();
    // The objects keep the handles of their items, and those have just been deleted; they must be
    // forgotten before new ones are inserted, or the old handles would still count as shown.
    m_group->ForgetTreeItems();
    m_rootObject = m_group;
    m_rootItem = static_cast<HTREEITEM>(m_group->TreeInsert(Adapter(), nullptr, nullptr, m_showEmptyItems));
    // Every item is labelled again: an inserted item shows only its name or kind ("Bank").
    UpdateItem(m_group, 0);
    // Just the group's item is opened here and nothing is selected, so callers open their bank and
    // select their entry afterwards.
    GetTreeCtrl().Expand(m_rootItem, TVE_EXPAND);
}

void CEGETreeView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
    (void)sender;
    (void)hintObject;
    // The changed object comes from the document, not from the hint parameters. A hint without one
    // changes nothing.
    Object* object = m_document ? m_document->HintObject() : nullptr;
    if (!object) return;
    if (object == m_currentObject && ShowsObject(object))
        UpdateItem(object, 0);
    else if (ShowsObject(object))
        // An object edited in the grid of its owner (a bank in the group's, a channel in its
        // bank's) has a label of its own to follow.
        UpdateItem(object, 1);
    // The tab caption follows a new name only while the frame shows this very object and has a tab
    // for it; an index below 0 means there is none.
    if (hint == kGroupNameChangedHint && m_frame && object == m_frame->m_currentObject &&
        m_frame->m_objectTabIndex >= 0)
        m_frame->m_tabs.SetCaption(m_frame->m_objectTabIndex, object->m_name.c_str());
}

// ---- Selection, menus, mouse and keys ----

void CEGETreeView::OnSelChanging(NMHDR* header, LRESULT* result) {
    (void)header;
    *result = 0;
}

void CEGETreeView::OnSelChanged(NMHDR* header, LRESULT* result) {
    (void)header;
    *result = 0;
    if (m_frame) m_frame->ShowObject(CaretObject(), 0);
}

int CEGETreeView::ContextPopupPosition(Object* object) const {
    if (!object) return -1;
    switch (object->Type()) {
    case OBJECT_TYPE_GROUP:
        return 0;
    case OBJECT_TYPE_BLOB:
        return 9;
    default:
        // The popup for the trunking objects depends on whether the group's radio model holds
        // sites. Without a group, radio type 0 is asked for that trait.
        return TrunkingPopupPosition(object,
                                     TypeHasTraits(m_group ? m_group->m_radioType : 0, MODEL_HOLDS_SITES));
    }
}

void CEGETreeView::OnContextMenu(NMHDR*, LRESULT* result) {
    *result = 0;
    OpenContextMenu(IDR_GROUP_TREE_MENU);
}

// An item without an object clears the tree's current object; the document keeps its own.
void CEGETreeView::TakeCurrentObject(Object* object) {
    m_currentObject = object;
    if (object && m_document) m_document->m_currentObject = object;
}

void CEGETreeView::OnLButtonDown(UINT flags, CPoint point) {
    CObjectTreeView::OnLButtonDown(flags, point);
    HTREEITEM item = GetTreeCtrl().HitTest(point);
    // A click beside the items or on the item being dragged ends here. For a settings object, the
    // radio's GlobalSettings() decides: the result 1 marks the document modified.
    if (!item || item == m_dragItem) return;
    Object* object = ItemObject(item);
    if (object && object->Type() == OBJECT_TYPE_BLOB && m_radio && m_group &&
        m_radio->GlobalSettings(m_group) == 1)
        MarkModified();
}

// ---- Keys ----

BOOL CEGETreeView::IsSectionObject(const Object* object) const {
    return CObjectTreeView::IsSectionObject(object) || (object && object->Type() == OBJECT_TYPE_BLOB);
}

void CEGETreeView::OnDeleteKey() {
    if (m_currentObject) DeleteItem(m_currentObject);
}

// ---- Deleting ----

void CEGETreeView::OnDeleteCurrent() {
    DeleteItem(nullptr);
}

void CEGETreeView::DeleteItem(Object* object) {
    // The menu command passes null, which stands for the current object; the delete key passes
    // that object itself.
    if (!object) object = m_currentObject;
    if (!object) return;
    Object* parent = object->Owner();
    // An object without an owner is the root, which belongs to the document.
    if (!parent) {
        ShowRefusal("The group itself cannot be deleted: close its window, or delete its file");
        if (m_frame) m_frame->ShowObject(nullptr, 0);
        return;
    }
    if (object->Type() == OBJECT_TYPE_BLOB) {
        ShowRefusal(object->m_name + " holds settings of the group and cannot be deleted");
        return;
    }
    if (object->Type() == OBJECT_TYPE_SITE) {
        const auto* system = dynamic_cast<const System*>(parent);
        // The refusal is tied to kind 3; sites of other systems go on to the question below.
        if (system && system->m_systemKind == 3) {
            ShowRefusal("The site of an LTR system cannot be deleted");
            return;
        }
    }
    MessageBeep(MB_ICONINFORMATION);
    CString text;
    text.Format(
        "This action will delete %s and all items it contains. Please be sure this is what you wish to do.",
        object->m_name.c_str());
    if (MessageBox(text, "Are You Sure?", MB_ICONERROR | MB_OKCANCEL) != IDOK) return;
    // The frame lets go of the object before it is freed, so it does not go on showing it. If
    // taking the object out fails, the parent is shown in its place and nothing is marked
    // modified.
    if (m_frame) m_frame->ShowObject(nullptr, 0);
    // Taken out first, freed after its item: the tree never holds an item of a freed object.
    if (!parent->DetachObject(object)) {
        ShowRefusal(object->m_name + " could not be deleted from " + parent->m_name);
        if (m_frame) m_frame->ShowObject(parent, 0);
        return;
    }
    // The object is about to be freed, and m_currentObject would otherwise still point to it
    // during the rebuild and on the next delete key.
    if (object == m_currentObject) m_currentObject = nullptr;
    if (ShowsObject(object)) GetTreeCtrl().DeleteItem(static_cast<HTREEITEM>(object->m_treeItem));
    delete object;
    // The fixed shape is restored before Renumber(), so the numbers are given to the entries the
    // group ends up with.
    if (m_frame && m_frame->IsFixedArchitecture() && m_radio) m_radio->NormalizeGroup(m_group);
    Renumber();
    RebuildTree();
    MarkModified();
    if (m_frame) m_frame->ShowObject(parent, 0);
    SelectObjectItem(parent);
}

// ---- Inserting ----

void CEGETreeView::FinishInsert(Object* made, Object* expand) {
    Renumber();
    RebuildTree();
    // The items exist again only after the rebuild, so opening and selecting come after it.
    // `expand` is null for a range, which sits directly below the group that RebuildTree() opens.
    if (expand && ShowsObject(expand))
        GetTreeCtrl().Expand(static_cast<HTREEITEM>(expand->m_treeItem), TVE_EXPAND);
    SelectObjectItem(made);
    MarkModified();
}

void CEGETreeView::InsertBank(Place place) {
    Object* caret = CaretObject();
    if (!caret || !m_group) return ShowRefusal(kEgeNewBankRefused);
    auto* bank = new Bank;
    if (caret->Type() == OBJECT_TYPE_GROUP) {
        // With the group selected, "before" means the head of its list and "after" its tail. With
        // a bank selected, the two words mean the places beside that bank.
        Link(m_group, OBJECT_LIST_MAIN, bank, nullptr, place == Place::Before);
    } else if (caret->Type() == OBJECT_TYPE_BANK && caret->Owner()) {
        Object* before = place == Place::Before ? caret : NextInList(caret->Owner(), OBJECT_LIST_MAIN, caret);
        Link(caret->Owner(), OBJECT_LIST_MAIN, bank, before, false);
    } else {
        // The bank was made before its place was known and no list holds it yet, so it is freed
        // here.
        delete bank;
        ShowRefusal(kEgeNewBankRefused);
        return;
    }
    FinishInsert(bank, bank);
}

void CEGETreeView::InsertUser(Place place) {
    Object* caret = CaretObject();
    if (!caret) return ShowRefusal(kEgeNewUserRefused);
    auto* user = new User;
    Object* bank = nullptr;
    if (caret->Type() == OBJECT_TYPE_BANK) {
        bank = caret;
        // User IDs live in the bank's second list, apart from its channels, so "before" on a bank
        // puts the new one ahead of the other user IDs and not ahead of the channels.
        Link(bank, OBJECT_LIST_SECOND, user, nullptr, place == Place::Before);
    } else if (caret->Type() == OBJECT_TYPE_USER && caret->Owner()) {
        bank = caret->Owner();
        Object* before = place == Place::Before ? caret : NextInList(bank, OBJECT_LIST_SECOND, caret);
        Link(bank, OBJECT_LIST_SECOND, user, before, false);
    } else {
        delete user;
        ShowRefusal(kEgeNewUserRefused);
        return;
    }
    FinishInsert(user, bank);
}

void CEGETreeView::InsertChannel(Place place) {
    Object* caret = CaretObject();
    if (!caret) return ShowRefusal(kEgeNewChannelRefused);
    auto* channel = new Chan;
    // The defaults go in before the channel is linked and shown, so its first label already
    // reflects them.
    if (m_radio) m_radio->ChannelDefault(channel);
    Object* bank = nullptr;
    if (caret->Type() == OBJECT_TYPE_BANK) {
        bank = caret;
        Link(bank, OBJECT_LIST_MAIN, channel, nullptr, place == Place::Before);
    } else if (caret->Type() == OBJECT_TYPE_CHAN && caret->Owner()) {
        bank = caret->Owner();
        Object* before = place == Place::Before ? caret : NextInList(bank, OBJECT_LIST_MAIN, caret);
        Link(bank, OBJECT_LIST_MAIN, channel, before, false);
    } else {
        delete channel;
        ShowRefusal(kEgeNewChannelRefused);
        return;
    }
    FinishInsert(channel, bank);
}

void CEGETreeView::InsertRange(Place place) {
    Object* caret = CaretObject();
    if (!caret || !m_group) return ShowRefusal(kEgeNewRangeRefused);
    auto* range = new Range;
    if (m_radio) m_radio->ChannelDefault(range);
    if (caret->Type() == OBJECT_TYPE_GROUP) {
        Link(m_group, OBJECT_LIST_MAIN, range, nullptr, place == Place::Before);
    } else if (caret->Type() == OBJECT_TYPE_RANGE && caret->Owner() == m_group) {
        Object* before = place == Place::Before ? caret : NextInList(m_group, OBJECT_LIST_MAIN, caret);
        Link(m_group, OBJECT_LIST_MAIN, range, before, false);
    } else {
        delete range;
        ShowRefusal(kEgeNewRangeRefused);
        return;
    }
    FinishInsert(range, nullptr);
}

void CEGETreeView::InsertBankBefore() {
    InsertBank(Place::Before);
}
void CEGETreeView::InsertBankAfter() {
    InsertBank(Place::After);
}
void CEGETreeView::InsertUserBefore() {
    InsertUser(Place::Before);
}
void CEGETreeView::InsertUserAfter() {
    InsertUser(Place::After);
}
void CEGETreeView::InsertChannelBefore() {
    InsertChannel(Place::Before);
}
void CEGETreeView::InsertChannelAfter() {
    InsertChannel(Place::After);
}
void CEGETreeView::InsertRangeBefore() {
    InsertRange(Place::Before);
}
void CEGETreeView::InsertRangeAfter() {
    InsertRange(Place::After);
}

// ---- A bank's channels and user IDs ----

void CEGETreeView::FinishBankChange(Bank* bank) {
    // The same order as in FinishInsert(), but the bank itself is opened and selected, since the
    // command concerned its whole list and not one entry.
    Renumber();
    RebuildTree();
    if (ShowsObject(bank)) GetTreeCtrl().Expand(static_cast<HTREEITEM>(bank->m_treeItem), TVE_EXPAND);
    SelectObjectItem(bank);
    MarkModified();
}

void CEGETreeView::SortChannels(bool byName) {
    auto* bank = dynamic_cast<Bank*>(CaretObject());
    if (!bank) return;
    std::vector<Object*>& channels = bank->Channels();
    std::vector<Object*> sorted;
    // Channels with equal frequencies keep their order; with equal names they come out reversed.
    auto placeBefore = [byName](Object* element, Object* channel) {
        // The comparison ignores case. Names b, a, B come out as a, B, b: the later B is placed
        // ahead of its equal because the test is >= here and > for frequencies.
        if (byName) return strcasecmp(element->m_name.c_str(), channel->m_name.c_str()) >= 0;
        return FrequencyOf(element) > FrequencyOf(channel);
    };
    // An insertion sort: each channel goes in front of the first one that placeBefore() reports.
    // Frequencies 460, 155, 300 grow as 460, then 155, 460, then 155, 300, 460. An empty channel
    // is not compared but appended to the channels sorted so far.
    for (Object* channel : channels) {
        if (sorted.empty() || IsChannelEmpty(channel)) {
            sorted.push_back(channel);
            continue;
        }
        auto at = std::find_if(sorted.begin(), sorted.end(),
                               [&](Object* element) { return placeBefore(element, channel); });
        sorted.insert(at, channel);
    }
    // Only pointers change places, so no channel is copied or freed by the sort.
    channels = sorted;
    FinishBankChange(bank);
}

void CEGETreeView::SortChannelsByFrequency() {
    SortChannels(false);
}

void CEGETreeView::SortChannelsByName() {
    SortChannels(true);
}

void CEGETreeView::RemoveEmptyChannels() {
    auto* bank = dynamic_cast<Bank*>(CaretObject());
    if (!bank) return;
    // The empty channels are collected first because RemoveObject() changes the list, which must
    // not happen while it is being walked.
    std::vector<Object*> empty;
    for (Object* channel : bank->Channels())
        if (IsChannelEmpty(channel)) empty.push_back(channel);
    // The items go before their objects do, so the tree holds no item of a removed channel. The
    // bank was read from the selection above, which no longer exists after this;
    // FinishBankChange() builds the tree again.
    GetTreeCtrl().DeleteAllItems();
    bank->ForgetTreeItems();
    for (Object* channel : empty)
        bank->RemoveObject(channel);
    FinishBankChange(bank);
}

void CEGETreeView::RemoveEmptyUsers() {
    auto* bank = dynamic_cast<Bank*>(CaretObject());
    if (!bank) return;
    // Works like RemoveEmptyChannels(), on the second list and with the user ID's own IsEmpty() as
    // the test.
    std::vector<Object*> empty;
    for (Object* user : bank->Users())
        if (user->IsEmpty()) empty.push_back(user);
    GetTreeCtrl().DeleteAllItems();
    bank->ForgetTreeItems();
    for (Object* user : empty)
        bank->RemoveObject(user);
    FinishBankChange(bank);
}

void CEGETreeView::AddChannels(Bank* bank, int count) {
    if (!bank || bank->Channels().empty()) return;
    for (int i = 0; i < count; ++i) {
        // Read anew on each pass and before AddObject(), or it would be the new channel itself.
        // That way three channels added after C stand as C, first, second, third.
        Object* last = bank->Channels().back();
        auto* channel = new Chan;
        if (m_radio) m_radio->ChannelDefault(channel);
        bank->AddObject(channel, 1);
        // The new items are put in one by one without a rebuild, so the open banks and the
        // selection stay as they are. A last channel that is hidden cannot serve as the neighbour,
        // and null is passed instead.
        if (ShowsObject(bank)) {
            channel->TreeInsert(Adapter(), bank->m_treeItem, ShowsObject(last) ? last->m_treeItem : nullptr,
                                1);
            UpdateItem(channel, 0);
        }
    }
    // Numbering runs once for the whole batch, after the last channel is in.
    Renumber();
    MarkModified();
}

void CEGETreeView::OnResetStatistics() {
    if (!m_group) return;
    m_group->ResetStatistics();
    // The rebuild opens only the group's own item again, and the former selection is not restored
    // here.
    RebuildTree();
    MarkModified();
    // The counts of a group the tree does not show, and a group with none: the word says it.
    ShowNotice("The hits and air time of " +
               (m_group->m_name.empty() ? std::string("the group") : m_group->m_name) + " are reset");
}
