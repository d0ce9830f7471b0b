// The super tactical display's model: one item per cell (the clock, then for every open radio
// window its radio and every scannable object of its scan document), the queue of scan-mode
// reports the radio windows send, and the work done on the display's timers: applying the
// reports, rebuilding and comparing the items, indexing them and choosing the layout. No
// widgets here: the view hands in a cell refresher and a text measurer.
#pragma once

#include "dravik/id_record.h"
#include "engine/scan_records.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Object;

// The display's own kinds beside the data model's type codes.
inline constexpr uint32_t ST_TYPE_CLOCK = 53530001;
inline constexpr uint32_t ST_TYPE_RADIO = 53530020;

struct STITEM {
    IdRecord id{};
    uint32_t frequency = 0;
    uint32_t rangeLow = 0;
    uint32_t rangeHigh = 0;
    uint32_t type = 0;
    uint32_t tag = 0;
    uint32_t parentTag = 0;
    uint32_t ownId = 0;
    uint32_t parentId = 0;
    int32_t row = 0;
    int32_t col = 0;
    int32_t activeIndex = -1;
    uint8_t active = 0;
    uint8_t hit = 0;
    uint8_t lockedOut = 0;
    uint8_t permLockedOut = 0;
    uint8_t color = 0;
    uint8_t systemType = 0;
    uint8_t option1 = 0;
    uint8_t option2 = 0;
    std::string radioName;
    std::string label;
    std::string name;
    std::string info;
    std::string parentName;
};

struct STUPDATE {
    uint32_t tag = 0;
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    uint8_t kind = 0;
    uint8_t squelch = 0;
    std::string rigTitle;
    std::string alphaTag;
};

using STITEMArray = std::vector<STITEM>;
// An object's tag is unique within its radio's scan document only: two radio windows on files
// of their own hand out the same tags, so an object is known by its radio's title and its tag.
using STObjectKey = std::pair<std::string, uint32_t>;
inline STObjectKey SuperTacticalKey(const STITEM& item) {
    return {item.radioName, item.tag};
}
// Radio and tag to the live object an item shows.
using STObjectTable = std::map<STObjectKey, Object*>;

// One open radio window as the builder sees it: its rig's title, the root object of its scan
// document (null when the window has no view or no object document) and the radio's model.
struct SuperTacticalSource {
    std::string rigTitle;
    Object* root = nullptr;
    std::string modelName;
};

// The display's switches and colour as the data model keeps them in an object's second flag
// word: switch A bit 0, switch B bit 1, the colour index in bits 4 to 6. A DMA profile's
// objects keep their lock-out and switches where the scanner's view does (LockoutOf,
// AttenuatorOf, RecordOf); only their colour is here.
uint8_t SuperTacticalSwitchA(const Object& object);
uint8_t SuperTacticalSwitchB(const Object& object);
uint8_t SuperTacticalColour(const Object& object);
// A profile object's state byte (LockoutOf and the rest) as an item shows it: 255 on, 0 off
// (and off where the kind keeps no such byte).
uint8_t SuperTacticalState(const uint8_t* state);
// A channel locked out for good rather than for this scan.
inline constexpr uint32_t kChannelPermanentLockOut = 0x400;

// The cell text the layout is measured with; the clock draws the time itself.
inline constexpr const char* kSuperTacticalClockSample = "12/27/2013 - 23:59:46";

class SuperTacticalModel {
public:
    static constexpr size_t kQueueLimit = 100;

    // The items from the open radio windows, in display order, and the objects they show.
    static void BuildItems(const std::vector<SuperTacticalSource>& sources, STITEMArray& items,
                           STObjectTable& objects);
    // -1 when the two items are different objects, a positive value when the object's shown
    // fields changed, 0 when nothing did.
    static int CompareItems(const STITEM& present, const STITEM& fresh);

    // Queues a report; the oldest goes when more than 100 wait.
    void QueueUpdate(const std::string& rigTitle, uint8_t kind, const device& status, uint32_t value1,
                     uint32_t value2);
    // Applies the queued reports in arrival order; nothing while there are no items.
    void ApplyUpdates();
    // Compares freshly built items with the present ones, refreshing changed cells in place:
    // 0 when the structure is the same, -1 when it differs (or the view was resized).
    int CompareAndRefresh(const STITEMArray& fresh);
    // The tag and name indexes of the present items.
    void IndexItems();
    // The live object an item shows; null when it has none.
    Object* ObjectOf(const STITEM& item) const;
    void ClearIndexes();

    // Rows and columns for `count` items in a view of `width` by `height` pixels: the largest
    // text height from 48 down to 10 at which every label fits its cell; `measure` answers a
    // label's width at a text height.
    struct Layout {
        int rows = 0;
        int cols = 0;
        int textHeight = 0; // 0 when no height fitted
    };
    static Layout SearchLayout(int width, int height, const STITEMArray& items,
                               const std::function<int(const std::string& label, int textHeight)>& measure);

    std::unique_ptr<STITEMArray> m_items;
    std::unique_ptr<STObjectTable> m_objects;
    std::deque<STUPDATE> m_queue;
    std::map<STObjectKey, int> m_keyIndex;
    std::map<std::string, int> m_nameIndex;
    bool m_resized = false;
    bool m_applying = false;
    bool m_indexed = false;
    // Formats and redraws one item's cell; it may throw, which skips that cell.
    std::function<void(int index)> m_refreshCell;

private:
    void RefreshCell(int index);
};
