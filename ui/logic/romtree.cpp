#include <algorithm>
#include <strings.h>

#include "ui/logic/uilogic.h"

namespace {

// A list ends at the first null name, and never past the record's 16 entries.
template <typename visit> void eachrom(const romset &set, visit f) {
    for (const rom &r : set.roms) {
        if (!r.name) break;
        f(r);
    }
}

bool replaces(const romset &set, uint16_t offset) {
    bool found = false;
    eachrom(set, [&](const rom &r) { found = found || r.offset == offset; });
    return found;
}

} // namespace

std::vector<romtreeitem> buildromtree(const romset *const *sets) {
    std::vector<romtreeitem> top;
    for (const romset *const *s = sets; s && *s; s++) {
        const romset &set = **s;
        romtreeitem item{set.name, folderimage, {}};
        eachrom(set, [&](const rom &r) { item.children.push_back({r.name, chipimage, {}}); });
        if (const romset *parent = set.parent) {
            // Only the offsets decide, not the regions: a clone's image at an
            // offset hides the parent's image at that offset in any region.
            romtreeitem inherited{parent->name, folderimage, {}};
            eachrom(*parent, [&](const rom &r) {
                if (!replaces(set, r.offset)) inherited.children.push_back({r.name, chipimage, {}});
            });
            item.children.push_back(inherited);
        }
        top.push_back(item);
    }
    // The tree control's order: alphabetical regardless of case.
    std::stable_sort(top.begin(), top.end(), [](const romtreeitem &a, const romtreeitem &b) {
        return strcasecmp(a.text.c_str(), b.text.c_str()) < 0;
    });
    return top;
}
