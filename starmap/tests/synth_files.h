// The result files a complete scan of a synthetic star map leaves: every star of
// the box found, every other one a placeholder. Built from the generator's own
// list of stars, for tests of what starmap makes of such files.
#pragma once
#include "starmap/map_report.h"
#include "starsift/run/scanner_settings.h"
#include "tools/starmap_synth.h"

namespace synth_files {

inline starmap::MapFiles ScannedFiles(const SynthMap& map) {
    starmap::MapFiles files;
    files.map = map.bytes;
    files.slots.emplace();
    files.lines.emplace();
    for (const SynthStar& s : map.stars) {
        starsift::NameField name{};
        std::copy(s.name.begin(), s.name.end(), name.begin());
        name[starsift::KIND_LETTER_INDEX] = starsift::STAR_KIND;
        starsift::SlotBytes slot = starsift::PlaceholderSlot();
        starsift::LineBytes line = starsift::PlaceholderLine(name);
        if (s.inside) {
            MappedRecord m;
            m.pos_x = s.position.px, m.pos_y = s.position.py, m.pos_z = s.position.pz;
            m.name_field = name;
            slot = starsift::EncodeMappedRecord(m);
            line = starsift::FoundLine(name, m.pos_x, m.pos_y, m.pos_z);
        }
        files.slots->insert(files.slots->end(), slot.begin(), slot.end());
        files.lines->insert(files.lines->end(), line.begin(), line.end());
    }
    return files;
}

inline SynthOptions TryOutOptions(int32_t inside = 100, int32_t outside = 100) {
    SynthOptions o;
    o.box = starsift::RunSettings{}.box;
    o.inside = inside;
    o.outside = outside;
    return o;
}

}  // namespace synth_files
