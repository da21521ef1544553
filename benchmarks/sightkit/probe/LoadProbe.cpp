// Prints the seconds that loading a library takes in a process that has none of its dependencies.
#include "platform/SharedLibrary.h"

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    const auto start = std::chrono::steady_clock::now();
    if (argc != 2 || !platform::SharedLibrary::load(argv[1]))
        return 1;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%f\n", elapsed.count());
}
