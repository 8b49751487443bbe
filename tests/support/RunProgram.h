// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

struct Ran {
    int exitCode = -1; // -1: killed by a signal or not started
    std::string out;
    std::string err;
    bool timedOut = false; // killed by RunProgramWithin's guard
};

// Runs a program with extra environment entries ("NAME=value") on top of this process's,
// capturing both streams. A program that cannot be started is a test failure.
Ran RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& extraEnv = {});

// The same, killed after timeoutSeconds: a guard that turns a hang into a failure, not a
// measure of speed.
Ran RunProgramWithin(int timeoutSeconds, const std::string& program,
                     const std::vector<std::string>& args,
                     const std::vector<std::string>& extraEnv = {});
