// Commits values in a loop and prints the number of each step once its commit has
// returned, until it is killed: registry_writer <registry folder> <first step>.
#include "RegistryCrashValues.h"
#include "platform/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace pendrel::platform;

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    Registry registry(QString::fromLocal8Bit(argv[1]));
    const long first = std::atol(argv[2]);
    HKEY keys[2] = {};
    for (int i = 0; i < 2; ++i) {
        if (registry.createKey(pendrel::test::crashRoot(i), pendrel::test::crashKey(), &keys[i]) !=
            ERROR_SUCCESS) {
            std::fprintf(stderr, "cannot create the key\n");
            return 1;
        }
    }
    for (long step = first;; ++step) {
        const LSTATUS status =
            registry.setString(keys[step % 2], pendrel::test::crashValueName(step),
                               pendrel::test::crashValueText(step));
        if (status != ERROR_SUCCESS) {
            std::fprintf(stderr, "step %ld failed with %ld\n", step, status);
            return 1;
        }
        char line[32];
        const int length = std::snprintf(line, sizeof line, "%ld\n", step);
        if (::write(STDOUT_FILENO, line, static_cast<size_t>(length)) != length)
            return 1;
    }
}
