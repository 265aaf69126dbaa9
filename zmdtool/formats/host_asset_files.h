// The files that the Open Asset Import Library reads for zmdtool (the model, and
// the material, buffer and texture files it names), through the same rules as
// every input: regular files only (a device or FIFO is refused without being
// read), at most LARGEST_INPUT_FILE bytes each, never read past the size they had
// when they were opened. Nothing is ever opened for writing.
#pragma once
#include <assimp/IOSystem.hpp>

#include <string>
#include <vector>

namespace zmdtool {

class CappedAssetFiles : public Assimp::IOSystem {
public:
    bool Exists(const char* path) const override;
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* path, const char* mode = "rb") override;
    void Close(Assimp::IOStream* file) override;

    // The files refused so far, each with its reason.
    const std::vector<std::string>& Refusals() const { return refusals_; }

private:
    std::vector<std::string> refusals_;
};

}  // namespace zmdtool
