// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the example logger image: make_examples PATH
#include "ColdRoom.h"
#include "link/SimulatedLogger.h"

#include <iostream>

// Exits with 2 on a wrong argument count, 1 when the image cannot be written and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "Использование: make_examples ОБРАЗ\n";
        return 2;
    }
    const LoggerImage image = MakeColdRoomImage();
    // The block goes out in its encoded byte form; WriteLoggerImage reports a failure as a
    // non-empty message, and an empty one means success.
    if (const std::string error = WriteLoggerImage(argv[1], EncodeConfig(image.block), image.data);
        !error.empty()) {
        std::cerr << error << '\n';
        return 1;
    }
    return 0;
}
