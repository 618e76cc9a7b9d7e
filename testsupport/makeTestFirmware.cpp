// Writes the made-up firmware files into a folder, for the simulated controller only:
//   nplank-test-firmware FOLDER [FIRMWARE_BYTES [MESSAGE_BYTES]]
// writes FOLDER/N-Plank_EnterBootloader.syx and FOLDER/N-Plank.syx.

#include "testFirmware.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// Succeeds only when every byte was handed to the stream and the file then closed without error.
static bool write(const std::string &path, const TestFirmware::Bytes &bytes)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose is checked as well, because buffered bytes are flushed, and a failed write shows,
    // only when the file closes.
    return std::fclose(file) == 0 && written;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [FIRMWARE_BYTES [MESSAGE_BYTES]]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // The defaults give 65536 bytes in 256-byte messages: 256 blocks, each with 242 payload bytes.
    const size_t total = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 64 * 1024;
    const size_t message = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 256;
    // A size at or below kBlockOverhead leaves no room for payload, and image() subtracts the
    // overhead as an unsigned size; an unparsable number reads as 0 and is refused here too.
    if (message <= TestFirmware::kBlockOverhead || total == 0) {
        std::fprintf(stderr, "a message needs more than %zu bytes\n", TestFirmware::kBlockOverhead);
        return 2;
    }
    const bool ok = write(folder + "/N-Plank_EnterBootloader.syx", TestFirmware::enterBootloader())
        && write(folder + "/N-Plank.syx", TestFirmware::image(total, message));
    if (!ok)
        std::perror(folder.c_str());
    return ok ? 0 : 1;
}
