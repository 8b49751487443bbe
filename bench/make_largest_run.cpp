// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the benchmarks' largest run as PREFIX.rec0 and, for other plotting programs, as
// PREFIX.dat: one line per sample, its number and its value in degrees.
#include "LargestRecording.h"
#include "recording/RecordingFile.h"

#include <cstdio>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_largest_run PREFIX\n";
        return 2;
    }
    const std::string prefix = argv[1];
    const Recording recording{LargestRunConfig(), LargestRunSamples()};
    const std::string path = prefix + ".rec0";
    if (const FileWriteResult written = WriteRecordingFile(path, recording); !written.Ok()) {
        std::cerr << FileWriteMessage(written, path) << '\n';
        return 1;
    }
    std::ofstream data(prefix + ".dat");
    for (std::size_t k = 0; k < recording.samples.size(); ++k) {
        char line[48];
        std::snprintf(line, sizeof line, "%zu %.1f\n", k + 1, recording.samples[k] / 10.0);
        data << line;
    }
    return data ? 0 : 1;
}
