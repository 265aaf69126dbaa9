// The scanner run over arbitrary STARMAP.BIN, STARMAP2.BIN and STARMAP.TXT
// contents and arguments, in process, with files kept in memory. The box stays
// small: the three range arguments come from a list of texts that all read as at
// most 12 (among them 0, -3, 65546 and "10x"); the origins and the filter words
// are arbitrary. One input byte picks the scene:
//   bits 0-2  which of the three files exist;
//   bit 3     STARMAP2.BIN cannot be opened or created (a folder in the way);
//   bit 4     STARMAP.TXT cannot be opened or created;
//   bit 5     the run is cut off: every write after the first N fails and
//             writes nothing, as when the program is killed between two writes
//             (a run of at most 8 stars is always cut off, after every N from 0
//             to all its writes in turn);
//   bit 6     the files may not grow beyond L bytes, as under a file-size
//             limit: a write that crosses it writes up to it and comes up short;
//   bit 7     the fast engine works in batches of 1 to 4 stars instead of one.
// What must hold, besides the sanitizers: STARMAP.BIN never changes; a run that
// cannot open its files says so and changes nothing (a STARMAP2.BIN it created is
// removed); a finished run prints the four counts, which add up to the star
// records, and leaves a whole slot and a sound line (CR LF at its end, no zero
// byte) for every star; a second run with the same arguments changes nothing; a
// run that was cut off or ran out of room says CANNOT WRITE, and a following run
// then leaves the files exactly as one run without trouble would have.
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "starsift/files/file_services.h"
#include "starsift/run/scanner_run.h"
#include "starsift/search/star_search.h"

using starsift::FileServices;
using starsift::RunScanner;
using starsift::ScannerIo;

namespace {

const char* const MAP = "STARMAP.BIN";
const char* const MAPPED = "STARMAP2.BIN";
const char* const TEXT = "STARMAP.TXT";

struct MemoryFile {
    bool exists = false;
    bool blocked = false;  // neither opened nor created: no regular file (a folder in the way)
    std::string bytes;
};

// The three files in memory, with the two kinds of trouble a run may meet.
class MemoryFiles : public FileServices {
public:
    std::map<std::string, MemoryFile> files;
    int64_t writesLeft = -1;  // -1: no cut-off
    int64_t sizeLimit = -1;   // -1: no limit
    int64_t writes = 0;       // writes asked for

    Handle OpenReadOnly(const std::string& path) override { return Open(path); }
    Handle OpenReadWrite(const std::string& path) override { return Open(path); }
    Handle Create(const std::string& path) override {
        MemoryFile& file = files[path];
        if (file.exists || file.blocked) {
            failure_ = file.blocked ? OpenFailure::NotRegular : OpenFailure::Exists;
            return NO_FILE;
        }
        file.exists = true;
        return HandleOf(path);
    }
    OpenFailure LastOpenFailure() const override { return failure_; }
    int64_t ReadAt(Handle handle, int64_t offset, void* buffer, size_t size) override {
        const std::string& bytes = files[names_.at(size_t(handle))].bytes;
        if (offset < 0) return -1;
        if (offset >= int64_t(bytes.size())) return 0;
        const size_t n = std::min(size, bytes.size() - size_t(offset));
        std::memcpy(buffer, bytes.data() + offset, n);
        return int64_t(n);
    }
    int64_t WriteAt(Handle handle, int64_t offset, const void* buffer, size_t size) override {
        std::string& bytes = files[names_.at(size_t(handle))].bytes;
        if (offset < 0) return -1;
        ++writes;
        if (writesLeft == 0) return -1;
        if (writesLeft > 0) --writesLeft;
        size_t n = size;
        if (sizeLimit >= 0) {
            if (offset >= sizeLimit) return -1;
            n = std::min(n, size_t(sizeLimit - offset));
        }
        if (bytes.size() < size_t(offset) + n) bytes.resize(size_t(offset) + n, '\0');
        std::memcpy(bytes.data() + offset, buffer, n);
        return int64_t(n);
    }
    int64_t FileSizeLimit() override { return sizeLimit; }
    int64_t Length(Handle handle) override { return int64_t(files[names_.at(size_t(handle))].bytes.size()); }
    // A cut back after a failed write; none once the run is cut off.
    bool Truncate(Handle handle, int64_t length) override {
        std::string& bytes = files[names_.at(size_t(handle))].bytes;
        if (writesLeft == 0 || length < 0 || length > int64_t(bytes.size())) return false;
        bytes.resize(size_t(length));
        return true;
    }
    LockState TryLock(Handle) override { return LockState::Held; }
    bool StillAt(Handle, const std::string&) override { return true; }
    bool Close(Handle) override { return true; }
    bool Remove(const std::string& path) override {
        MemoryFile& file = files[path];
        if (!file.exists) return false;
        file = MemoryFile{};
        return true;
    }

private:
    std::vector<std::string> names_;
    OpenFailure failure_ = OpenFailure::None;
    Handle Open(const std::string& path) {
        const MemoryFile& file = files[path];
        if (file.exists && !file.blocked) return HandleOf(path);
        failure_ = file.blocked ? OpenFailure::NotRegular : OpenFailure::Missing;
        return NO_FILE;
    }
    Handle HandleOf(const std::string& path) {
        names_.push_back(path);
        return Handle(names_.size() - 1);
    }
};

// Range texts that all read as at most 12, so a box has at most 12^3 sectors.
const char* const RANGES[] = {"10", "11", "12", "0", "5", "-3", "+10", " 12", "10x", "", "x", "65546", "-65526"};

std::string TakeBytes(fuzzsupport::ByteReader& in, size_t length) {
    std::string bytes;
    for (size_t i = 0; i < length && !in.Empty(); ++i) bytes += in.Take<char>();
    return bytes;
}

// The star records the run walks: until data_end or a short record.
int64_t StarRecords(const std::string& map) {
    if (map.size() < 4) return 0;
    int32_t dataEnd;
    std::memcpy(&dataEnd, map.data(), 4);
    int64_t stars = 0;
    for (int64_t position = 4; position < dataEnd && position + 32 <= int64_t(map.size()); position += 32)
        stars += map[size_t(position) + 29] == 'S';
    return stars;
}

struct Run {
    int status;
    std::string out;
};

Run RunOver(MemoryFiles& files, const std::vector<std::string>& args, int32_t batchStars) {
    std::ostringstream console;
    ScannerIo io{files, console, [] {}, {}};
    io.threads = 1;
    io.batch_stars = batchStars;
    const int status = RunScanner(args, "", io);
    return {status, console.str()};
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::ByteReader in{data, size};
    const uint8_t scene = in.Take<uint8_t>();
    const uint8_t limit = in.Take<uint8_t>();
    const int32_t batchStars = (scene & 0x80) ? 1 + limit % 4 : 0;

    std::vector<std::string> args;
    for (int i = 0; i < 3; ++i) args.push_back(TakeBytes(in, in.Take<uint8_t>() % 16));
    for (int i = 0; i < 3; ++i) args.push_back(RANGES[in.Take<uint8_t>() % std::size(RANGES)]);
    const int filterWords = in.Take<uint8_t>() % 4;
    for (int i = 0; i < filterWords; ++i) args.push_back(TakeBytes(in, in.Take<uint8_t>() % 8));

    MemoryFiles initial;
    const uint16_t mappedSize = in.Take<uint16_t>() % 1024, textSize = in.Take<uint16_t>() % 1024;
    initial.files[MAPPED] = {(scene & 2) != 0, (scene & 8) != 0, TakeBytes(in, mappedSize)};
    initial.files[TEXT] = {(scene & 4) != 0, (scene & 16) != 0, TakeBytes(in, textSize)};
    initial.files[MAP] = {(scene & 1) != 0, false, TakeBytes(in, in.left)};
    for (auto& [name, file] : initial.files)
        if (!file.exists) file.bytes.clear();
    const int64_t stars = StarRecords(initial.files[MAP].bytes);

    // The run without trouble, then once more.
    MemoryFiles files = initial;
    const Run first = RunOver(files, args, batchStars);
    FUZZ_CHECK(files.files[MAP].bytes == initial.files[MAP].bytes, "the star map never changes");
    const bool opened = initial.files[MAP].exists && !initial.files[MAPPED].blocked && !initial.files[TEXT].blocked;
    if (!opened) {
        FUZZ_CHECK(first.status == 1, "a run without its files fails");
        for (const char* name : {MAP, MAPPED, TEXT}) {
            const MemoryFile& before = initial.files[name];
            const MemoryFile& after = files.files[name];
            FUZZ_CHECK(before.exists == after.exists && before.bytes == after.bytes,
                       "a run without its files changes none");
        }
        return 0;
    }
    FUZZ_CHECK(first.status == 0, "a run with its files finishes");
    // The last four lines are the counts, in their order, and add up to the stars.
    std::vector<std::string> lines;
    std::istringstream out(first.out);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    FUZZ_CHECK(lines.size() >= 4 && EndsWith(first.out, "\n"), "the counts end a finished run");
    int64_t sum = 0;
    const char* const labels[] = {" IN RANGE", " OUT OF RANGE", " ALREADY MAPPED", " IGNORED"};
    for (size_t i = 0; i < 4; ++i) {
        const std::string& line = lines[lines.size() - 4 + i];
        FUZZ_CHECK(EndsWith(line, labels[i]), "the four counts in their order");
        const std::string number = line.substr(0, line.size() - std::strlen(labels[i]));
        FUZZ_CHECK(!number.empty() && number.find_first_not_of("0123456789") == std::string::npos, "a count");
        sum += std::stoll(number);
    }
    FUZZ_CHECK(sum == stars, "the counts add up to the star records");
    FUZZ_CHECK(int64_t(files.files[MAPPED].bytes.size()) >= 44 * stars, "a whole slot for every star");
    FUZZ_CHECK(int64_t(files.files[TEXT].bytes.size()) >= 62 * stars, "a whole line for every star");
    for (int64_t k = 0; k < stars; ++k) {
        const char* line = files.files[TEXT].bytes.data() + 62 * k;
        FUZZ_CHECK(line[60] == '\r' && line[61] == '\n' && std::memchr(line, 0, 60) == nullptr,
                   "every star's line ends in CR LF and holds no zero byte");
    }

    MemoryFiles again = files;
    const Run second = RunOver(again, args, batchStars);
    FUZZ_CHECK(second.status == 0, "the second run finishes");
    FUZZ_CHECK(again.files[MAPPED].bytes == files.files[MAPPED].bytes, "a second run leaves STARMAP2.BIN");
    FUZZ_CHECK(again.files[TEXT].bytes == files.files[TEXT].bytes, "a second run leaves STARMAP.TXT");

    // Trouble on the way, then a run that completes the files.
    const bool everyCut = stars <= 8;
    if ((scene & 0x60) == 0 && !everyCut) return 0;
    const int64_t writes = files.writes;
    const int64_t firstCut = everyCut ? 0 : limit % (writes + 1);
    const int64_t lastCut = everyCut ? writes : firstCut;
    for (int64_t n = firstCut; n <= lastCut; ++n) {
        MemoryFiles troubled = initial;
        if ((scene & 0x20) || everyCut) troubled.writesLeft = n;
        if (scene & 0x40) troubled.sizeLimit = int64_t(limit) * 7;
        const Run cut = RunOver(troubled, args, batchStars);
        FUZZ_CHECK(troubled.files[MAP].bytes == initial.files[MAP].bytes, "the star map never changes");
        if (cut.status == 1)
            FUZZ_CHECK(
                EndsWith(cut.out, "CANNOT WRITE STARMAP2.BIN\n") || EndsWith(cut.out, "CANNOT WRITE STARMAP.TXT\n"),
                "a failed write says which file");
        else
            FUZZ_CHECK(cut.out == first.out && troubled.files[MAPPED].bytes == files.files[MAPPED].bytes &&
                           troubled.files[TEXT].bytes == files.files[TEXT].bytes,
                       "a run untouched by its trouble is the run without it");
        troubled.writesLeft = troubled.sizeLimit = -1;
        const Run completion = RunOver(troubled, args, batchStars);
        FUZZ_CHECK(completion.status == 0, "the completing run finishes");
        FUZZ_CHECK(troubled.files[MAPPED].bytes == files.files[MAPPED].bytes,
                   "the completing run leaves STARMAP2.BIN as one run without trouble");
        FUZZ_CHECK(troubled.files[TEXT].bytes == files.files[TEXT].bytes,
                   "the completing run leaves STARMAP.TXT as one run without trouble");
    }
    return 0;
}
