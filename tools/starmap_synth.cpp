/*
 * Builds a star map in memory from a seed: stars drawn inside and beyond a box, plus records of
 * other kinds, shuffled and encoded behind a length header. Generator holds the shared state,
 * which is one random stream, the box axes, the sorted identifiers of the box's stars and the
 * sectors already tried. A draw picks a sector, Place gives it a position and identifier, and
 * BoxStarsNear rejects ambiguous ones when the box was small enough to enumerate. Names, draws and
 * the shuffle pull from the same stream, so adding, dropping or reordering a call to Next changes
 * what follows it for a given seed.
 */
#include "tools/starmap_synth.h"

#include <algorithm>
#include <random>
#include <set>
#include <tuple>

#include "starsift/files/star_map_files.h"

using starsift::BoxOrigin;
using starsift::DATA_END_SIZE;
using starsift::EncodeInt32;
using starsift::EncodeStarRecord;
using starsift::KIND_LETTER_INDEX;
using starsift::NameField;
using starsift::STAR_KIND;
using starsift::StarIdentifier;
using starsift::StarPosition;
using starsift::StarRecordBytes;

namespace {

// Half-width of the identifier window BoxStarsNear counts in.
constexpr double CHECK_MARGIN = 2 * ID_SCALE;

const char* const SYLLABLES[] = {"ar",  "ba", "cel", "do", "fen", "ga", "hal", "ir",  "kor",  "lu", "mar", "no",
                                 "quo", "ra", "sel", "ti", "tar", "ve", "lo",  "min", "dras", "sa", "vek", "el"};
constexpr uint32_t SYLLABLE_COUNT = sizeof SYLLABLES / sizeof SYLLABLES[0];

struct Axis {
    uint32_t origin;
    uint32_t count;
    // Unsigned arithmetic wraps, so index 0u - 1u gives the sector one SECTOR_SIZE below the
    // origin once Place converts it back to signed.
    uint32_t Sector(uint32_t index) const { return origin + index * uint32_t(SECTOR_SIZE); }
};

class Generator {
public:
    explicit Generator(const SynthOptions& options)
        : rng_(options.seed),
          axes_{Axis{uint32_t(BoxOrigin(options.box.x_origin, options.box.x_range)), uint16_t(options.box.x_range)},
                Axis{uint32_t(BoxOrigin(options.box.y_origin, options.box.y_range)), uint16_t(options.box.y_range)},
                Axis{uint32_t(BoxOrigin(options.box.z_origin, options.box.z_range)), uint16_t(options.box.z_range)}} {
        // Three 16-bit counts can multiply to nearly 2^48, hence the 64-bit product.
        const uint64_t volume = uint64_t(axes_[0].count) * axes_[1].count * axes_[2].count;
        checked_ = volume <= CHECKED_BOX_SECTORS;
        if (checked_) EnumerateBox();
    }

    // Zero returns early, without a division by zero and without consuming a random number.
    uint32_t Next(uint32_t n) { return n == 0 ? 0 : uint32_t(rng_() % n); }

    std::string MakeName(int32_t number, bool star) {
        std::string name;
        // Three syllables of at most four letters and the separator take 13 characters, which
        // leaves seven digits within the 20 allowed for a name.
        const uint32_t syllables = 2 + Next(2);
        for (uint32_t i = 0; i < syllables; ++i) name += SYLLABLES[Next(SYLLABLE_COUNT)];
        if (Next(4) != 0) name[0] = char(name[0] - 'a' + 'A');  // some names start in lower case
        // The number keeps names distinct within a group, and the separator keeps the two groups
        // apart.
        return name + (star ? " " : "-") + std::to_string(number);
    }

    // A star of a sector of the box that no other star of the box can be taken for.
    bool DrawInside(SynthStar& star) {
        // The limit ends the search when the box is full or nearly so; the caller then goes
        // without this star.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const uint32_t i = Next(axes_[0].count), j = Next(axes_[1].count), k = Next(axes_[2].count);
            // The sector is marked before the other checks, so one that fails them is not tried
            // again.
            if (!used_.insert({i, j, k}).second) continue;
            if (!Place(axes_[0].Sector(i), axes_[1].Sector(j), axes_[2].Sector(k), star)) continue;
            // The star's own identifier is in box_ids_, so a count of 1 means that no other is
            // near.
            if (checked_ && BoxStarsNear(star.star_id) != 1) continue;
            star.inside = true;
            return true;
        }
        return false;
    }

    // A star of a sector beyond the box on one axis whose identifier no star of
    // the box matches.
    bool DrawOutside(SynthStar& star) {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            // Braced initialisers are evaluated left to right, which fixes the order of the draws.
            uint32_t index[3] = {Next(axes_[0].count), Next(axes_[1].count), Next(axes_[2].count)};
            const uint32_t axis = Next(3);
            const uint32_t n = axes_[axis].count;
            // Picks n to 2n - 1 past the far end or -1 to -n before the near end: with n = 10, 10
            // to 19 or -1 to -10. The other two axes stay within the box.
            index[axis] = Next(2) ? n + Next(n) : 0u - 1u - Next(n);
            if (!Place(axes_[0].Sector(index[0]), axes_[1].Sector(index[1]), axes_[2].Sector(index[2]), star)) continue;
            if (checked_ && BoxStarsNear(star.star_id) != 0) continue;
            star.inside = false;
            return true;
        }
        return false;
    }

    template <typename T>
    void Shuffle(std::vector<T>& items) {
        // Fisher-Yates through Next; std::shuffle may order items differently from one standard
        // library to another.
        for (size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[Next(uint32_t(i))]);
    }

private:
    static bool Place(uint32_t x, uint32_t y, uint32_t z, SynthStar& star) {
        star.sector_x = int32_t(x);
        star.sector_y = int32_t(y);
        star.sector_z = int32_t(z);
        // On failure the sector fields keep the rejected values, so a star is valid only after a
        // draw returns true.
        if (!PlaceStar(star.sector_x, star.sector_y, star.sector_z, star.position)) return false;
        star.star_id = StarIdentifier(star.position.px, star.position.py, star.position.pz);
        return true;
    }

    void EnumerateBox() {
        for (uint32_t i = 0; i < axes_[0].count; ++i)
            for (uint32_t j = 0; j < axes_[1].count; ++j)
                for (uint32_t k = 0; k < axes_[2].count; ++k) {
                    StarPosition s;
                    if (PlaceStar(int32_t(axes_[0].Sector(i)), int32_t(axes_[1].Sector(j)), int32_t(axes_[2].Sector(k)),
                                  s))
                        box_ids_.push_back(StarIdentifier(s.px, s.py, s.pz));
                }
        // BoxStarsNear does binary searches, which need sorted identifiers.
        std::sort(box_ids_.begin(), box_ids_.end());
    }

    size_t BoxStarsNear(double id) const {
        const auto low = std::lower_bound(box_ids_.begin(), box_ids_.end(), id - CHECK_MARGIN);
        const auto high = std::upper_bound(box_ids_.begin(), box_ids_.end(), id + CHECK_MARGIN);
        return size_t(high - low);
    }

    std::mt19937 rng_;
    Axis axes_[3];
    bool checked_ = false;
    // Stays empty when the box is not enumerated, so BoxStarsNear means something only while
    // checked_ is true.
    std::vector<double> box_ids_;
    // Box indices, not sector coordinates, of the inside draws.
    std::set<std::tuple<uint32_t, uint32_t, uint32_t>> used_;
};

// The copy has no bounds check: the name must fit before KIND_LETTER_INDEX, or the kind overwrites
// one of its characters. Bytes left over stay 0.
NameField MakeNameField(const std::string& name, uint8_t kind) {
    NameField field{};
    std::copy(name.begin(), name.end(), field.begin());
    field[KIND_LETTER_INDEX] = kind;
    return field;
}

}  // namespace

SynthMap MakeSyntheticStarMap(const SynthOptions& options) {
    Generator generator(options);

    struct Entry {
        bool star;
        SynthStar synth;
        StarRecord record;
    };
    std::vector<Entry> entries;
    for (int32_t n = 0; n < options.inside + options.outside; ++n) {
        Entry entry{true, {}, {}};
        const bool made = n < options.inside ? generator.DrawInside(entry.synth) : generator.DrawOutside(entry.synth);
        // A failed draw leaves a gap in the numbering, and the later stars are still tried.
        if (!made) continue;
        entry.synth.name = generator.MakeName(n + 1, true);
        entry.record.star_id = entry.synth.star_id;
        entry.record.name_field = MakeNameField(entry.synth.name, STAR_KIND);
        entries.push_back(entry);
    }
    const uint8_t other_kinds[] = {'P', 'M', 'B', 0};
    for (int32_t n = 0; n < options.others; ++n) {
        Entry entry{false, {}, {}};
        entry.record.star_id = double(n + 1) * 0.5;
        entry.record.name_field = MakeNameField(generator.MakeName(n + 1, false), other_kinds[n % 4]);
        entries.push_back(entry);
    }
    generator.Shuffle(entries);

    SynthMap map;
    // Reserves the header, which can be filled in only once the final size is known.
    map.bytes.resize(size_t(DATA_END_SIZE));
    for (const Entry& entry : entries) {
        const StarRecordBytes bytes = EncodeStarRecord(entry.record);
        map.bytes.insert(map.bytes.end(), bytes.begin(), bytes.end());
        // Appending here, after the shuffle, keeps map.stars in the order of the star records.
        if (entry.star) map.stars.push_back(entry.synth);
    }
    EncodeInt32(int32_t(map.bytes.size()), map.bytes.data());
    return map;
}
