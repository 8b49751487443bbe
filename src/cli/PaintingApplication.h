// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

class QGuiApplication;

// Fonts and painting need a GUI application; a command line has no display to offer, so it
// draws on Qt's offscreen platform unless told otherwise. Does nothing where an application
// already exists.
class PaintingApplication {
public:
    PaintingApplication();
    PaintingApplication(const PaintingApplication&) = delete;
    PaintingApplication& operator=(const PaintingApplication&) = delete;
    ~PaintingApplication();

private:
    bool m_handlerInstalled = false;
    char m_name[12] = "termix-cli";
    char* m_argv[2] = {m_name, nullptr};
    int m_argc = 1;
    std::unique_ptr<QGuiApplication> m_app;
};
