/*
 * Turns the outcomes of the files/ helpers into zmdtool's error messages, and gathers output files
 * so that they are put in place together. The four input functions share one pattern: a helper
 * fills FileFacts, and on any outcome but READ those facts are worded by ReadFailure. On the
 * output side, Add prepares each file, Commit puts them in place, and the destructor abandons
 * whatever is still listed.
 */
#include "zmdtool/formats/host_files.h"

#include <sys/stat.h>

#include <cstring>

#include "files/host_read_file.h"

using files::AbandonReplacement;
using files::BeginReplacement;
using files::CheckRegularFile;
using files::CommitReplacement;
using files::FileFacts;
using files::FinishReplacement;
using files::LongerFile;
using files::OpenRegularFile;
using files::ReadOutcome;
using files::ReadRegularFile;
using files::Replacement;
using files::WriteReplacement;

namespace zmdtool {

namespace {

// zmdtool's own words for what files/ found: "cannot read PATH: ..." with the path
// as given.
std::string ReadFailure(const std::string& path, ReadOutcome outcome, const FileFacts& facts, uint64_t maxSize) {
    const std::string start = "cannot read " + path + ": ";
    if (outcome == ReadOutcome::NOT_REGULAR)
        return start + (S_ISDIR(facts.mode) ? "it is a folder" : "not a regular file");
    // Tested before tooLong, so growth is the reason given if both are set.
    if (facts.grew) return start + "it grew past " + std::to_string(maxSize) + " bytes while read";
    // With LARGEST_INPUT_FILE as maxSize, a 300000000-byte file reads "it holds 300000000 bytes,
    // more than the 268435456 this tool reads".
    if (facts.tooLong)
        return start + "it holds " + std::to_string(facts.length) + " bytes, more than the " + std::to_string(maxSize) +
               " this tool reads";
    return start + std::strerror(facts.error);
}

}  // namespace

bool CheckInputFile(const std::string& path, std::string& reason) {
    FileFacts facts;
    // Required by the helper but dropped: the caller gets ReadFailure's wording instead.
    std::string plainReason;
    const ReadOutcome outcome = CheckRegularFile(path, LARGEST_INPUT_FILE, facts, plainReason);
    if (outcome == ReadOutcome::READ) return true;
    reason = ReadFailure(path, outcome, facts, LARGEST_INPUT_FILE);
    return false;
}

bool ReadFileBytes(const std::string& path, size_t maxBytes, std::string& bytes, int64_t& length, std::string& reason) {
    FileFacts facts;
    std::string plainReason;
    const ReadOutcome outcome = ReadRegularFile(path, maxBytes, LongerFile::READ_THE_START, bytes, facts, plainReason);
    // Set before the outcome is tested, so length is overwritten on failure too.
    length = static_cast<int64_t>(facts.length);
    if (outcome == ReadOutcome::READ) return true;
    reason = ReadFailure(path, outcome, facts, maxBytes);
    return false;
}

bool ReadInputFile(const std::string& path, std::string& bytes, std::string& reason) {
    FileFacts facts;
    std::string plainReason;
    const ReadOutcome outcome =
        ReadRegularFile(path, LARGEST_INPUT_FILE, LongerFile::REFUSE, bytes, facts, plainReason);
    if (outcome == ReadOutcome::READ) return true;
    reason = ReadFailure(path, outcome, facts, LARGEST_INPUT_FILE);
    return false;
}

bool OpenInputFile(const std::string& path, int& descriptor, uint64_t& size, std::string& reason) {
    FileFacts facts;
    std::string plainReason;
    const ReadOutcome outcome = OpenRegularFile(path, LARGEST_INPUT_FILE, descriptor, facts, plainReason);
    // As with length above, size is assigned even when the open is refused.
    size = facts.length;
    if (outcome == ReadOutcome::READ) return true;
    reason = ReadFailure(path, outcome, facts, LARGEST_INPUT_FILE);
    return false;
}

OutputSet::~OutputSet() {
    for (Replacement& file : files_) AbandonReplacement(file);
}

bool OutputSet::Add(const std::string& target, const void* bytes, size_t size, std::string& reason) {
    // Listed before any work starts, so a file that fails partway is still abandoned by the
    // destructor.
    files_.emplace_back();
    Replacement& file = files_.back();
    return BeginReplacement(target, file, reason) && WriteReplacement(file, bytes, size, reason) &&
           FinishReplacement(file, reason);
}

bool OutputSet::Commit(std::string& reason) {
    for (Replacement& file : files_)
        if (!CommitReplacement(file, reason)) return false;
    // Emptied only after every commit succeeded, which leaves the destructor nothing to abandon;
    // an early return keeps the whole list for it.
    files_.clear();
    return true;
}

}  // namespace zmdtool
