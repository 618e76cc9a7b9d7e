// Prints the accessible tree of a running program as a screen reader gets it: through the
// accessibility bus (AT-SPI), one line per object, indented by depth:
//
//     atspi_tree PID
//
//     role | name | description
//
// Objects that are not showing end in " [hidden]". Line breaks inside a text print as spaces.
// Waits up to ten seconds for the program to appear on the bus; exits 1 if it does not.

#include <atspi/atspi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kTries = 100;
constexpr useconds_t kPauseUs = 100000;

std::string oneLine(gchar *text)
{
    std::string line = text ? text : "";
    g_free(text);
    for (char &c : line) {
        if (c == '\n')
            c = ' ';
    }
    return line;
}

void print(AtspiAccessible *object, int depth)
{
    AtspiStateSet *states = atspi_accessible_get_state_set(object);
    const bool showing = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    g_object_unref(states);
    const std::string role = oneLine(atspi_accessible_get_role_name(object, nullptr));
    const std::string name = oneLine(atspi_accessible_get_name(object, nullptr));
    const std::string description = oneLine(atspi_accessible_get_description(object, nullptr));
    std::printf("%*s%s | %s | %s%s\n", depth * 2, "", role.c_str(), name.c_str(), description.c_str(),
                showing ? "" : " [hidden]");
    const int children = atspi_accessible_get_child_count(object, nullptr);
    for (int i = 0; i < children; ++i) {
        if (AtspiAccessible *child = atspi_accessible_get_child_at_index(object, i, nullptr)) {
            print(child, depth + 1);
            g_object_unref(child);
        }
    }
}

}

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: atspi_tree PID\n");
        return 2;
    }
    const int pid = std::atoi(argv[1]);
    if (atspi_init() > 1)
        return 1;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        AtspiAccessible *desktop = atspi_get_desktop(0);
        const int programs = atspi_accessible_get_child_count(desktop, nullptr);
        for (int i = 0; i < programs; ++i) {
            AtspiAccessible *program = atspi_accessible_get_child_at_index(desktop, i, nullptr);
            if (!program)
                continue;
            const bool found = int(atspi_accessible_get_process_id(program, nullptr)) == pid;
            if (found)
                print(program, 0);
            g_object_unref(program);
            if (found)
                return 0;
        }
        g_object_unref(desktop);
        usleep(kPauseUs);
    }
    std::fprintf(stderr, "atspi_tree: no program %d on the accessibility bus\n", pid);
    return 1;
}
