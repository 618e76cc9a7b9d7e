// Plays the N-Plank on the device side of a USB MIDI gadget, on a real kernel, so that the
// kernel's USB MIDI driver takes the gadget for the controller and the editor and nplank-syx reach
// it through the whole Linux MIDI stack (tools/test-kernel-midi.sh):
//
//   nplank-gadget-controller [--bootloader] [--version X.Y.Z] [--firmware FILE] [--restart-ms MS]
//                            GADGET RECORD
//
// GADGET is the gadget's configfs folder: the sound card of its MIDI function is the controller's
// side of the cable, and its UDC file plugs the gadget in and pulls it out. Every byte received is
// appended to RECORD as it arrives. As the controller does, it answers the identity request from
// its application (firmware 1.0.0 unless --version says otherwise) or its bootloader; the
// enter-bootloader message makes it restart into its bootloader, and a whole firmware file makes
// it restart with firmware 1.0.0. A restart pulls the gadget out and plugs it in again, as the
// controller leaves the bus and returns. With --firmware, the firmware must be that file to the
// byte, or it stays in its bootloader. When the gadget is pulled out by someone else, it waits
// for its return. It tells each event in one line on standard output (the words below are what
// the kernel cases wait for), and ends on SIGTERM or SIGINT.

#include "controllerProtocol.h"
#include "testFirmware.h"

#include <alsa/asoundlib.h>
#include <getopt.h>
#include <glob.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

using ControllerProtocol::Bytes;

// The kernel's rawmidi buffer for what arrives is 4 KB by default, and the gadget's driver drops
// what does not fit; the bursts of a firmware file would overflow it.
constexpr size_t kInputBufferBytes = 256 * 1024;
// How often it looks for its sound card while unplugged: far more often than a computer can
// enumerate the gadget and ask it anything.
constexpr int kLookMs = 50;
constexpr int kDefaultRestartMs = 500;

volatile sig_atomic_t stopping = 0;

void stop(int)
{
    stopping = 1;
}

void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void say(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::putchar('\n');
    std::fflush(stdout);
}

std::string readLine(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool writeText(const std::string &path, const std::string &text)
{
    std::ofstream out(path);
    out << text << '\n';
    out.flush();
    return bool(out);
}

bool readFile(const std::string &path, Bytes &bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof();
}

std::string versionText(const ControllerProtocol::Version &version)
{
    return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." + std::to_string(version[2]);
}

class GadgetController
{
public:
    struct Options
    {
        ControllerProtocol::Mode mode = ControllerProtocol::Application;
        ControllerProtocol::Version version = ControllerProtocol::kNewFirmwareVersion;
        Bytes firmware; // empty: any whole firmware file
        int restartMs = kDefaultRestartMs;
        std::string gadget;
        FILE *record = nullptr;
    };

    explicit GadgetController(Options options) : options(std::move(options)) {}
    ~GadgetController()
    {
        closeCard();
        std::fclose(options.record);
    }

    bool findCard();
    void run();

private:
    bool openCard();
    void closeCard();
    void receive();
    void respond(const Bytes &message);
    void takeFirmwareBlock(const Bytes &message);
    void restartAs(ControllerProtocol::Mode mode);
    const char *modeName() const { return options.mode == ControllerProtocol::Bootloader ? "bootloader" : "application"; }

    Options options;
    std::string cardId;
    snd_rawmidi_t *in = nullptr;
    snd_rawmidi_t *out = nullptr;
    ControllerProtocol::MessageReader reader;
    TestFirmware::Receiver firmware;
    long received = 0;
    int identityRequests = 0;
    int restarts = 0;
};

// The MIDI function's id names its sound card.
bool GadgetController::findCard()
{
    glob_t found {};
    const std::string pattern = options.gadget + "/functions/midi.*/id";
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0)
        cardId = readLine(found.gl_pathv[0]);
    globfree(&found);
    return !cardId.empty();
}

bool GadgetController::openCard()
{
    const int card = snd_card_get_index(cardId.c_str());
    if (card < 0)
        return false;
    const std::string device = "hw:" + std::to_string(card) + ",0";
    if (snd_rawmidi_open(&in, &out, device.c_str(), SND_RAWMIDI_NONBLOCK) < 0)
        return false;
    snd_rawmidi_params_t *params = nullptr;
    snd_rawmidi_params_alloca(&params);
    snd_rawmidi_params_current(in, params);
    snd_rawmidi_params_set_buffer_size(in, params, kInputBufferBytes);
    const int error = snd_rawmidi_params(in, params);
    if (error < 0)
        say("cannot give %s an input buffer of %zu bytes: %s", device.c_str(), kInputBufferBytes, snd_strerror(error));
    say("plugged in: %s on %s, %s %s", cardId.c_str(), device.c_str(), modeName(), versionText(options.version).c_str());
    return true;
}

void GadgetController::closeCard()
{
    if (in)
        snd_rawmidi_close(in);
    if (out)
        snd_rawmidi_close(out);
    in = out = nullptr;
}

void GadgetController::run()
{
    say("waiting for %s", cardId.c_str());
    while (!stopping) {
        if (!in && !openCard()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs));
            continue;
        }
        receive();
    }
    closeCard();
    say("stopped: %ld bytes received, %d identity requests, %d restarts", received, identityRequests, restarts);
}

// Waits for bytes and reads what there is; a card that went away is closed until it returns.
void GadgetController::receive()
{
    pollfd descriptors[4];
    const int count = snd_rawmidi_poll_descriptors(in, descriptors, 4);
    if (poll(descriptors, count, kLookMs) <= 0)
        return;
    unsigned short events = 0;
    snd_rawmidi_poll_descriptors_revents(in, descriptors, count, &events);
    if (!(events & (POLLIN | POLLERR | POLLHUP | POLLNVAL)))
        return;
    uint8_t bytes[4096];
    const ssize_t size = (events & POLLIN) ? snd_rawmidi_read(in, bytes, sizeof bytes) : -ENODEV;
    if (size == -EAGAIN)
        return;
    if (size < 0) {
        closeCard();
        say("unplugged");
        return;
    }
    received += size;
    std::fwrite(bytes, 1, size_t(size), options.record);
    std::fflush(options.record);
    reader.read(bytes, size_t(size), [this](const Bytes &message) { respond(message); });
}

void GadgetController::respond(const Bytes &message)
{
    // Restarted partway through what was read: the rest went with the old connection, as it does
    // on a controller that leaves the bus.
    if (!out) {
        say("lost in the restart: a message of %zu bytes", message.size());
        return;
    }
    const bool inBootloader = options.mode == ControllerProtocol::Bootloader;
    if (message == ControllerProtocol::identityRequest()) {
        const Bytes reply = ControllerProtocol::identityReply(options.mode, options.version);
        const ssize_t written = snd_rawmidi_write(out, reply.data(), reply.size());
        say("identity request %d answered: %s %s%s", ++identityRequests, modeName(),
            versionText(options.version).c_str(), written == ssize_t(reply.size()) ? "" : " (the answer was not taken)");
    } else if (ControllerProtocol::isPreset(message)) {
        say("preset message of %zu bytes", message.size());
    } else if (!inBootloader && TestFirmware::hasCommand(message, TestFirmware::kEnterBootloaderCommand)) {
        say("enter-bootloader message");
        restartAs(ControllerProtocol::Bootloader);
    } else if (inBootloader && TestFirmware::hasCommand(message, TestFirmware::kBlockCommand)) {
        takeFirmwareBlock(message);
    } else {
        say("other message of %zu bytes", message.size());
    }
}

void GadgetController::takeFirmwareBlock(const Bytes &message)
{
    const TestFirmware::Block block = TestFirmware::readBlock(message);
    switch (firmware.take(message)) {
    case TestFirmware::Receiver::Result::Taken:
        return;
    case TestFirmware::Receiver::Result::Rejected:
        say("firmware block %d of %d rejected: %s", block.index, block.count, block.intact ? "out of order" : "damaged");
        return;
    case TestFirmware::Receiver::Result::Complete:
        break;
    }
    const Bytes &file = firmware.taken();
    if (!options.firmware.empty() && file != options.firmware) {
        const auto differs = std::mismatch(file.begin(), file.end(), options.firmware.begin(), options.firmware.end());
        say("firmware of %zu bytes differs from the file at byte %ld: it stays in its bootloader", file.size(),
            long(differs.first - file.begin()));
        return;
    }
    say("firmware of %zu bytes complete%s", file.size(), options.firmware.empty() ? "" : ", the file to the byte");
    options.version = ControllerProtocol::kNewFirmwareVersion;
    restartAs(ControllerProtocol::Application);
}

// Leaves the bus and returns, as the controller does when it restarts.
void GadgetController::restartAs(ControllerProtocol::Mode mode)
{
    const std::string udc = options.gadget + "/UDC";
    const std::string controller = readLine(udc);
    closeCard();
    options.mode = mode;
    ++restarts;
    say("restarting into its %s", modeName());
    if (!writeText(udc, "")) {
        say("cannot pull the gadget out through %s", udc.c_str());
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(options.restartMs));
    if (!writeText(udc, controller))
        say("cannot plug the gadget into %s", controller.c_str());
}

int usage(const char *program)
{
    std::fprintf(stderr,
                 "usage: %s [--bootloader] [--version X.Y.Z] [--firmware FILE] [--restart-ms MS] GADGET RECORD\n",
                 program);
    return 2;
}

}

int main(int argc, char **argv)
{
    GadgetController::Options options;
    const option known[] = {
        {"bootloader", no_argument, nullptr, 'b'},
        {"version", required_argument, nullptr, 'v'},
        {"firmware", required_argument, nullptr, 'f'},
        {"restart-ms", required_argument, nullptr, 'r'},
        {nullptr, 0, nullptr, 0},
    };
    for (int choice; (choice = getopt_long(argc, argv, "", known, nullptr)) != -1;) {
        unsigned major = 0, minor = 0, patch = 0;
        switch (choice) {
        case 'b':
            options.mode = ControllerProtocol::Bootloader;
            break;
        case 'v':
            if (std::sscanf(optarg, "%u.%u.%u", &major, &minor, &patch) != 3)
                return usage(argv[0]);
            options.version = {uint8_t(major), uint8_t(minor), uint8_t(patch)};
            break;
        case 'f':
            if (!readFile(optarg, options.firmware) || options.firmware.empty()) {
                std::fprintf(stderr, "%s: cannot read the firmware file %s\n", argv[0], optarg);
                return 1;
            }
            break;
        case 'r':
            options.restartMs = std::atoi(optarg);
            break;
        default:
            return usage(argv[0]);
        }
    }
    if (argc - optind != 2)
        return usage(argv[0]);
    options.gadget = argv[optind];
    options.record = std::fopen(argv[optind + 1], "wb");
    if (!options.record) {
        std::perror(argv[optind + 1]);
        return 1;
    }

    struct sigaction action {};
    action.sa_handler = stop; // without SA_RESTART, so that a wait ends at once
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    GadgetController controller(std::move(options));
    if (!controller.findCard()) {
        std::fprintf(stderr, "%s: %s has no MIDI function\n", argv[0], argv[optind]);
        return 1;
    }
    controller.run();
    return 0;
}
