// zelko-skel encode|decode IN OUT: makes and inspects scrambled skeleton files.
// OUT is written under a temporary name and renamed only when complete, so a
// failed run never leaves a half-written skeleton that a build would take as done.
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/skeleton_codec.h"
#include "support/run.h"
#include "support/text_file.h"

namespace {

int usage() {
    zelko::say("usage: zelko-skel encode|decode IN OUT\n");
    return 1;
}

int cannot_open(const std::string& name, const char* purpose) {
    zelko::say("[ZELKO] Error: can not open file %s to %s.\n", name.c_str(), purpose);
    return 1;
}

int convert(bool encode, const std::string& in_name, const std::string& out_name) {
    zelko::file_ptr in = zelko::open_file(in_name, "rb");
    if (!in) return cannot_open(in_name, "read");
    const std::string partial = out_name + ".part";
    zelko::file_ptr out = zelko::open_file(partial, "wb");
    if (!out) return cannot_open(partial, "write");
    bool intact = true;
    if (encode)
        zelko::encode_skeleton(in.get(), out.get());
    else
        intact = zelko::decode_skeleton(in.get(), out.get());
    bool closed = std::fclose(out.release()) == 0;
    bool written = closed && !std::ferror(in.get());
    if (!written || std::rename(partial.c_str(), out_name.c_str()) != 0) {
        std::remove(partial.c_str());
        return cannot_open(out_name, "write");
    }
    // A damaged file is still decoded in full, for inspection, but fails.
    return intact ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return usage();
    bool encode = std::strcmp(argv[1], "encode") == 0;
    if (!encode && std::strcmp(argv[1], "decode") != 0) return usage();
    return convert(encode, argv[2], argv[3]);
}
