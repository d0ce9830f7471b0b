/*
 * Notes each profile key that is read as text and that ProfileKeyKindOf calls unlisted, then
 * passes the read on to the store. ReadString here stands before the library's function of the
 * same name, which StoresReadString finds through the dynamic loader. The names gather in one set
 * for the whole process, so the two reporting functions tell only of reads made before they are
 * called.
 */
#include "testing/profile_keys_listed.h"

#include "dravik/profile_store.h"
#include "dravik/profile_trust.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include <dlfcn.h>

namespace {

std::set<std::string>& UnlistedKeys() {
    // The set is never deleted, so reads while the program exits still find it. It keeps a
    // repeated key once and holds the keys in order.
    static auto* keys = new std::set<std::string>;
    return *keys;
}

using ReadStringCall = std::string (*)(const std::string&, const std::string&, const char*, const char*,
                                       const char*);

// The store's own text read, in the core library: the next definition of this one's name.
ReadStringCall StoresReadString() {
    // The lookup runs once. dladdr gives the linker's name of this program's ReadString, and
    // RTLD_NEXT finds the definition after it.
    static const ReadStringCall store = [] {
        Dl_info own{};
        const ReadStringCall ours = &profile_store::ReadString;
        void* next = nullptr;
        if (dladdr(reinterpret_cast<void*>(ours), &own) && own.dli_sname)
            next = dlsym(RTLD_NEXT, own.dli_sname);
        // Finding this same function again would make each read call itself without end, so the
        // program stops instead.
        if (!next || next == reinterpret_cast<void*>(ours)) {
            std::fprintf(stderr, "The profile store's text read cannot be found behind the test's own.\n");
            std::abort();
        }
        return reinterpret_cast<ReadStringCall>(next);
    }();
    return store;
}

// A slash within a part would blur the "Section/Key" name. Such reads are not noted but still
// reach the store.
bool UsableProfileName(const char* name) {
    return name && *name && !std::strchr(name, '/') && !std::strchr(name, '\\');
}

} // namespace

// Every text read of a profile, by CScanApp's calls in the core library too, comes here first.
std::string profile_store::ReadString(const std::string& company, const std::string& product,
                                      const char* section, const char* key, const char* defaultValue) {
    if (UsableProfileName(section) && UsableProfileName(key)) {
        const std::string name = std::string(section) + "/" + key;
        if (ProfileKeyKindOf(QString::fromStdString(name)) == ProfileKeyKind::Unlisted)
            UnlistedKeys().insert(name);
    }
    return StoresReadString()(company, product, section, key, defaultValue);
}

std::vector<std::string> UnlistedProfileKeysRead() {
    return {UnlistedKeys().begin(), UnlistedKeys().end()};
}

bool EveryProfileKeyReadIsListed() {
    const auto keys = UnlistedProfileKeysRead();
    for (const std::string& key : keys)
        std::fprintf(
            stderr,
            "The profile key \"%s\" is read as text but not listed in platform/dravik/profile_trust.cpp: "
            "list it as naming a place or naming nothing.\n",
            key.c_str());
    return keys.empty();
}
