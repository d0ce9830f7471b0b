/*
 * Keeps each module's resources in maps by id and answers lookups by asking the modules in turn
 * until one has the id. Adding an id again replaces the entry in its module, while an id in an
 * earlier module hides the same id in later ones. Icons, bitmaps and cursors given as images are
 * held as such and converted when first looked up. Each added picture is also recorded separately,
 * which lets AfxPictureClashes compare pictures that lookups no longer reach. The chain holds
 * plain pointers, so a module has to be removed before it is destroyed.
 */
#include "mfc/precompiled.h"

#include "mfc/resources.h"

#include <QGuiApplication>

#include <algorithm>
#include <mutex>

namespace {

// Modules join while libraries load, which may happen on any thread.
struct Chain {
    // Guards the list and the current pointer only, not what the modules contain.
    std::mutex mutex;
    std::vector<CResourceModule*> modules;
    CResourceModule* current = nullptr;
};

// Created on first call, so modules can join from static constructors in whatever order these run.
// It is never deleted, so registrations destroyed at program exit still find a chain to leave.
Chain& TheChain() {
    static Chain* chain = new Chain;
    return *chain;
}

// Gives the first result that is not null. The order is a copy and the lock is already released
// when `find` runs, so `find` may itself use the chain. The call with a null module serves only to
// name the return type and is never executed.
template <class Find> auto SearchChain(Find find) -> decltype(find(static_cast<CResourceModule*>(nullptr))) {
    for (CResourceModule* module : AfxResourceSearchOrder())
        if (auto found = find(module)) return found;
    return {};
}

// The pointer leads into the map itself. Adding other ids leaves it valid, but adding the same id
// again changes the value it points to.
template <class Map> auto Lookup(const Map& map, UINT id) -> const typename Map::mapped_type* {
    auto found = map.find(id);
    return found == map.end() ? nullptr : &found->second;
}

} // namespace

namespace menu {

MenuItemResource Popup(std::string text, std::vector<MenuItemResource> items) {
    return MenuItemResource{std::move(text), 0, MF_POPUP, std::move(items)};
}

MenuItemResource Item(std::string text, UINT id, UINT flags) {
    return MenuItemResource{std::move(text), id, flags, {}};
}

MenuItemResource Separator() {
    return MenuItemResource{{}, 0, MF_SEPARATOR, {}};
}

} // namespace menu

CResourceModule::CResourceModule(std::string name) : name_(std::move(name)) {}

void CResourceModule::AddString(UINT id, std::string text) {
    strings_[id] = std::move(text);
}

void CResourceModule::AddMenu(UINT id, MenuResource menu) {
    menus_[id] = std::move(menu);
}

void CResourceModule::AddAccelerators(UINT id, std::vector<ACCEL> table) {
    accelerators_[id] = std::move(table);
}

void CResourceModule::AddDialog(UINT id, DialogTemplate dialog) {
    dialogs_[id] = std::move(dialog);
}

void CResourceModule::AddIcon(UINT id, const QIcon& icon) {
    Record({"icon", id, {}, {}, icon});
    // FindIcon looks in icons_ first and then in iconImages_. Each overload clears the other map,
    // so the icon added last is the one found.
    iconImages_.erase(id);
    icons_[id] = std::make_unique<QIcon>(icon);
}

void CResourceModule::AddIcon(UINT id, const QImage& image) {
    Record({"icon", id, {}, image, {}});
    // Also drops an icon already made from an earlier image, which would otherwise go on being
    // found instead of the new one.
    icons_.erase(id);
    iconImages_[id] = image;
}

void CResourceModule::AddBitmap(UINT id, const QPixmap& bitmap) {
    Record({"bitmap", id, {}, bitmap.toImage(), {}});
    Bitmap& entry = bitmaps_[id];
    // Starts from an empty entry so that no image or pixmap of an earlier bitmap with this id
    // remains.
    entry = Bitmap{};
    entry.pixmap = std::make_unique<QPixmap>(bitmap);
}

void CResourceModule::AddBitmap(UINT id, const QImage& image) {
    Record({"bitmap", id, {}, image, {}});
    Bitmap& entry = bitmaps_[id];
    entry = Bitmap{};
    entry.image = image;
}

void CResourceModule::SetRegistrant(std::string name) {
    registrant_ = std::move(name);
}

void CResourceModule::Record(PictureRecord record) {
    // The name is settled now, so a later SetRegistrant affects only the pictures that follow.
    // Records are appended and not replaced, even when the id is already taken.
    record.registrant = registrant_.empty() ? name_ : registrant_;
    pictures_.push_back(std::move(record));
}

void CResourceModule::AddToolBar(UINT id, ToolBarResource toolBar) {
    toolBars_[id] = std::move(toolBar);
}

const std::string* CResourceModule::FindString(UINT id) const {
    return Lookup(strings_, id);
}

const MenuResource* CResourceModule::FindMenu(UINT id) const {
    return Lookup(menus_, id);
}

const std::vector<ACCEL>* CResourceModule::FindAccelerators(UINT id) const {
    return Lookup(accelerators_, id);
}

std::vector<UINT> CResourceModule::DialogIds() const {
    std::vector<UINT> ids;
    for (const auto& [id, dialog] : dialogs_)
        ids.push_back(id);
    return ids;
}

const DialogTemplate* CResourceModule::FindDialog(UINT id) const {
    return Lookup(dialogs_, id);
}

HICON CResourceModule::FindIcon(UINT id) const {
    auto found = icons_.find(id);
    if (found != icons_.end()) return HandleFromIcon(found->second.get());
    auto image = iconImages_.find(id);
    // Icons from images need the GUI application; made on first use.
    if (image == iconImages_.end() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    // Kept in the map, so later lookups return from the first branch with the same icon.
    auto& made = icons_[id];
    made = std::make_unique<QIcon>(QPixmap::fromImage(image->second));
    return HandleFromIcon(made.get());
}

void CResourceModule::AddCursor(UINT id, const QImage& image, QPoint hotSpot) {
    Record({"cursor", id, {}, image, {}});
    Cursor& entry = cursors_[id];
    entry = Cursor{};
    entry.image = image;
    entry.hotSpot = hotSpot;
}

HCURSOR CResourceModule::FindCursor(UINT id) const {
    auto found = cursors_.find(id);
    if (found == cursors_.end()) return nullptr;
    const Cursor& entry = found->second;
    if (!entry.cursor)
        entry.cursor =
            std::make_unique<QCursor>(QPixmap::fromImage(entry.image), entry.hotSpot.x(), entry.hotSpot.y());
    return reinterpret_cast<HCURSOR>(entry.cursor.get());
}

const QPixmap* CResourceModule::FindBitmap(UINT id) const {
    auto found = bitmaps_.find(id);
    if (found == bitmaps_.end()) return nullptr;
    // The entry is const here, but its pixmap is mutable, which lets a const lookup fill it in.
    // Without a GUI application it stays null, and a search along the chain goes on to the next
    // module.
    const Bitmap& entry = found->second;
    // Pixmaps need the GUI application; made on first use.
    if (!entry.pixmap && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        entry.pixmap = std::make_unique<QPixmap>(QPixmap::fromImage(entry.image));
    }
    return entry.pixmap.get();
}

const ToolBarResource* CResourceModule::FindToolBar(UINT id) const {
    return Lookup(toolBars_, id);
}

void AfxAddResourceModule(CResourceModule* module) {
    // The chain does not own the module; the caller keeps it alive until it is removed.
    if (!module) return;
    auto& chain = TheChain();
    std::lock_guard lock(chain.mutex);
    if (std::find(chain.modules.begin(), chain.modules.end(), module) == chain.modules.end())
        chain.modules.push_back(module);
}

void AfxRemoveResourceModule(CResourceModule* module) {
    auto& chain = TheChain();
    std::lock_guard lock(chain.mutex);
    std::erase(chain.modules, module);
    // Otherwise the search order would still begin with the removed module.
    if (chain.current == module) chain.current = nullptr;
}

void AfxSetResourceModule(CResourceModule* module) {
    auto& chain = TheChain();
    std::lock_guard lock(chain.mutex);
    // The module need not have joined the chain: the search order puts it first either way.
    chain.current = module;
}

CResourceModule* AfxGetResourceModule() {
    auto& chain = TheChain();
    std::lock_guard lock(chain.mutex);
    return chain.current;
}

// With A, B and C joined in that order and B current, the result is B, A, C. The current module is
// skipped in the loop so that it is not searched twice.
std::vector<CResourceModule*> AfxResourceSearchOrder() {
    auto& chain = TheChain();
    std::lock_guard lock(chain.mutex);
    std::vector<CResourceModule*> order;
    if (chain.current) order.push_back(chain.current);
    for (CResourceModule* module : chain.modules)
        if (module != chain.current) order.push_back(module);
    return order;
}

BOOL AfxLoadString(UINT id, CString& text) {
    const std::string* found = SearchChain([id](CResourceModule* m) { return m->FindString(id); });
    // The text is overwritten on failure too, so no earlier content survives. A string stored as
    // empty still counts as found and gives TRUE.
    text = found ? CString(*found) : CString();
    return found ? TRUE : FALSE;
}

CString AfxLoadString(UINT id) {
    CString text;
    AfxLoadString(id, text);
    return text;
}

BOOL CString::LoadString(UINT id) {
    return AfxLoadString(id, *this);
}

const MenuResource* AfxFindMenu(UINT id) {
    return SearchChain([id](CResourceModule* m) { return m->FindMenu(id); });
}

const std::vector<ACCEL>* AfxFindAccelerators(UINT id) {
    return SearchChain([id](CResourceModule* m) { return m->FindAccelerators(id); });
}

const DialogTemplate* AfxFindDialogTemplate(UINT id) {
    return SearchChain([id](CResourceModule* m) { return m->FindDialog(id); });
}

HICON AfxLoadIcon(UINT id) {
    return SearchChain([id](CResourceModule* m) { return m->FindIcon(id); });
}

HCURSOR AfxLoadCursor(UINT id) {
    if (HCURSOR cursor = SearchChain([id](CResourceModule* m) { return m->FindCursor(id); })) return cursor;
    return LoadStandardCursor(id);
}

const QPixmap* AfxFindBitmap(UINT id) {
    return SearchChain([id](CResourceModule* m) { return m->FindBitmap(id); });
}

const ToolBarResource* AfxFindToolBar(UINT id) {
    return SearchChain([id](CResourceModule* m) { return m->FindToolBar(id); });
}

CResourceModule* AfxFindStringModule(UINT id) {
    return SearchChain([id](CResourceModule* m) { return m->FindString(id) ? m : nullptr; });
}

CResourceModule* AfxFindIconModule(UINT id) {
    // Asking for the icon may create it, as any FindIcon call does.
    return SearchChain([id](CResourceModule* m) { return m->FindIcon(id) ? m : nullptr; });
}

namespace {

// A picture as drawn, so that an image and an icon of the same pixels compare equal.
QImage Drawn(const QImage& image, const QIcon& icon) {
    QImage drawn = image;
    if (drawn.isNull() && !icon.isNull() && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QList<QSize> sizes = icon.availableSizes();
        // An icon that lists no sizes is drawn at 32 by 32, otherwise at the last size it lists.
        drawn = icon.pixmap(sizes.isEmpty() ? QSize(32, 32) : sizes.last()).toImage();
    }
    // One common pixel format, so that the comparison depends on the pixels and not on how each
    // image was stored.
    return drawn.isNull() ? drawn : drawn.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

std::vector<PictureClash> AfxPictureClashes() {
    struct Seen {
        const char* kind;
        std::vector<std::string> registrants;
        std::vector<QImage> pictures;
    };
    // Keyed by the kind's text, not its pointer, so equal kinds from different libraries meet in
    // one entry. Icon 5 added by two registrants with different pixels gives one clash naming
    // both; with the same pixels it gives none.
    std::map<std::pair<std::string, UINT>, Seen> byId;
    for (const CResourceModule* module : AfxResourceSearchOrder())
        for (const CResourceModule::PictureRecord& record : module->pictures_) {
            Seen& seen = byId[{record.kind, record.id}];
            seen.kind = record.kind;
            if (std::find(seen.registrants.begin(), seen.registrants.end(), record.registrant) ==
                seen.registrants.end())
                seen.registrants.push_back(record.registrant);
            seen.pictures.push_back(Drawn(record.image, record.icon));
        }
    std::vector<PictureClash> clashes;
    // Each entry got at least one picture when it was created, so front() and begin() + 1 are
    // valid. A single picture leaves nothing to compare and is no clash.
    for (const auto& [key, seen] : byId)
        if (std::any_of(seen.pictures.begin() + 1, seen.pictures.end(),
                        [&seen](const QImage& picture) { return picture != seen.pictures.front(); }))
            clashes.push_back(PictureClash{seen.kind, key.second, seen.registrants});
    return clashes;
}

ResourceModuleRegistration::ResourceModuleRegistration(const char* name,
                                                       void (*fill)(CResourceModule& module))
    : module_(std::make_unique<CResourceModule>(name ? name : "")) {
    // Filled before it joins, so a lookup from another thread cannot meet a half-filled module.
    if (fill) fill(*module_);
    AfxAddResourceModule(module_.get());
}

ResourceModuleRegistration::~ResourceModuleRegistration() {
    // Runs before module_ is destroyed, so the chain never holds a dead pointer. Pointers that
    // lookups gave out from this module end with it.
    AfxRemoveResourceModule(module_.get());
}
