// The ROM viewer's tree of the games library's three sets.
#include <gtest/gtest.h>

#include "games/games.h"
#include "ui/logic/uilogic.h"

namespace {

// A tree as text: one item per line, children indented, "+" a folder.
void print(const std::vector<romtreeitem> &items, const std::string &indent, std::string &out) {
    // Each level passes its indent on with two more spaces, so a file inside a parent's folder
    // inside a clone prints after four spaces. The plus sign depends on the image alone, not on
    // whether the item has children.
    for (const romtreeitem &item : items) {
        out += indent + (item.image == folderimage ? "+" : "") + item.text + "\n";
        print(item.children, indent + "  ", out);
    }
}

std::string print(const std::vector<romtreeitem> &items) {
    std::string out;
    print(items, "", out);
    return out;
}

// btime2 has one file of its own, so 14 of btime's 15 stay in the nested folder; btimem has five
// and 10 stay. The nested folder follows the set's own files.
TEST(romtree, ShowsEachSetWithItsFilesAndWhatItTakesFromItsParent) {
    EXPECT_EQ(print(buildromtree(getromsets())),
              "+btime\n"
              "  aa04.9b\n  aa06.13b\n  aa05.10b\n  aa07.15b\n  ab14.12h\n"
              "  aa12.7k\n  ab13.9k\n  ab10.10k\n  ab11.12k\n  aa8.13k\n  ab9.15k\n"
              "  ab00.1b\n  ab01.3b\n  ab02.4b\n  ab03.6b\n"
              "+btime2\n"
              "  aa04.9b2\n"
              "  +btime\n"
              "    aa06.13b\n    aa05.10b\n    aa07.15b\n    ab14.12h\n"
              "    aa12.7k\n    ab13.9k\n    ab10.10k\n    ab11.12k\n    aa8.13k\n    ab9.15k\n"
              "    ab00.1b\n    ab01.3b\n    ab02.4b\n    ab03.6b\n"
              "+btimem\n"
              "  ab05a1.12b\n  ab04.9b\n  ab06.13b\n  ab05.10b\n  ab07.15b\n"
              "  +btime\n"
              // offsets 0xB000 to 0xF000 are btimem's, the sound ROM's 0xF000 too
              "    aa12.7k\n    ab13.9k\n    ab10.10k\n    ab11.12k\n    aa8.13k\n    ab9.15k\n"
              "    ab00.1b\n    ab01.3b\n    ab02.4b\n    ab03.6b\n");
}

// Zero-filling the record first leaves the entries after the last file empty. The parent is kept
// as a pointer, so it must outlive the returned set.
romset makeset(const char *name, const romset *parent, std::vector<rom> roms) {
    romset set{};
    snprintf(set.name, sizeof set.name, "%s", name);
    set.parent = parent;
    for (size_t i = 0; i < roms.size() && i < 16; i++)
        set.roms[i] = roms[i];
    return set;
}

TEST(romtree, SortsTheTopLevelAndGivesAnEmptyCloneAllOfItsParent) {
    romset base = makeset("Zeta", nullptr, {{0x0000, 1, 1, "z1"}, {0x1000, 1, 3, "z2"}});
    romset clone = makeset("alpha", &base, {});
    // A list that fills all 16 entries ends at the record's end.
    std::vector<rom> sixteen;
    for (int i = 0; i < 16; i++)
        sixteen.push_back({(uint16_t)(0x100 * i), 1, 1, "m"});
    romset full = makeset("Mid", nullptr, sixteen);
    // The null pointer ends the list.
    const romset *sets[] = {&base, &clone, &full, nullptr};

    std::vector<romtreeitem> tree = buildromtree(sets);
    // In plain byte order "Zeta" comes before "alpha", because Z is 0x5A and a is 0x61. The
    // expected order alpha, Mid, Zeta therefore needs a sort that ignores case.
    EXPECT_EQ(print({tree[0]}), "+alpha\n  +Zeta\n    z1\n    z2\n");
    EXPECT_EQ(tree[1].text, "Mid");
    EXPECT_EQ(tree[1].children.size(), 16u);
    EXPECT_EQ(tree[2].text, "Zeta");
    EXPECT_TRUE(buildromtree(nullptr).empty());
}

} // namespace
